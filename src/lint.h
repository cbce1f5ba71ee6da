// Checks of a name-convention file, line by line: lines the reader skips, types that an
// earlier line always matches first, templates whose names do not read back to their dates
// or whose fields run together, header templates of another date, and names without a
// full year.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

/// What a finding is about.
enum class LintKind {
  kSkipped,       ///< the reader skips the line or part of it (length, type name, size)
  kUnreachable,   ///< an earlier line matches the type first
  kReadBack,      ///< a built name decodes to another date
  kApart,         ///< fields whose limits cannot be found in a name
  kHeader,        ///< header date fields differ from the data template's
  kTwoDigitYear,  ///< note: %y reads only 1950-2049
  kNoYear,        ///< note: dates without a year
};

/// One finding of a convention line.
struct LintFinding {
  int line;          ///< 1-based line number
  std::string type;  ///< the line's type name (its first word)
  LintKind kind;
  bool note;  ///< severity "note" rather than "error"
  std::string message;
};

/// Check every line read from `in`. Builds and decodes names through the file-naming
/// module, whose state (template, keys, extension, preset time) is reset on the way, with
/// the ten directory resources set to a sample full path.
std::vector<LintFinding> LINT_check(FILE* in);

/// Check the convention file the settings select, print one finding a line (JSON objects
/// when `json`) and a summary on standard error. Returns 0 without findings, 1 with some,
/// 2 when the file cannot be read.
int LINT_run(bool json);
