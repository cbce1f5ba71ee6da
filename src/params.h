// The words of the "parameter" resource (-pa): one table of every word the program knows,
// and the settings they give. Words are compared ignoring case; a word with a value is
// written NAME=VALUE.
#pragma once

#include <cstddef>

#include "leads.h"
#include "remote.h"
#include "report.h"

/// The settings the parameter words give. Each group of words keeps its fields together.
struct Params {
  // The original words: "exist" prints only files that exist; "tz" sets the time zone.
  bool exist_only = false;

  // Remote archives: "conns=N" probes at a time (1..64), "timeout=S" seconds per request.
  int conns = REMOTE_CONNS_DEFAULT;
  double timeout = REMOTE_TIMEOUT_DEFAULT;

  // Operations: forecast-lead walks, completeness reports and charts, waiting for files,
  // settle times and the latest run that covers a valid time.
  bool has_leads = false;
  LeadList leads;         ///< "leads=LIST"
  bool report = false;    ///< "report": summary on standard error
  bool chart = false;     ///< "chart": availability grid on standard error
  bool has_need = false;  ///< "need=P": summary, and status 3 below P percent
  Need need;
  long long settle_ms = -1;   ///< "settle=D": files count once unmodified this long
  long long wait_ms = -1;     ///< "wait=D": wait at most this long for the files
  long long poll_ms = 30000;  ///< "poll=D": look at every file this often while waiting
  bool has_valid = false;     ///< "valid=YYYYMMDDHH[NN]": the latest run covering it
  long valid_secs = 0;

  // Scripting words: "status" gives the exit status of the table in vek/status.h; "strict"
  // refuses doubtful input before the walk; "json" and "csv" choose the record form of the
  // output (the later word wins); "missing" prints only files that do not exist; "dry"
  // makes "rm"/"del" report what they would do without deleting.
  enum class Format { kPlain, kJson, kCsv };
  bool status = false;
  bool strict = false;
  Format format = Format::kPlain;
  bool missing_only = false;
  bool dry = false;

  // Checking the name-convention file: "lint" runs the checks instead of the walk (with
  // "json", each finding is a JSON object).
  bool lint = false;
};

/// One parameter word.
struct ParamWord {
  const char* name;  ///< the word, lower case
  bool has_value;    ///< written NAME=VALUE
  bool hidden;       ///< for programs (completion), not listed in the help
  const char* help;  ///< one line for the manual and listings
  /// Apply the word; `value` is the text after '=' ("" when none). Returns 0, or -1 after
  /// printing why the word cannot be used.
  int (*apply)(Params& params, const char* value);
};

/// The table of parameter words, ending with a row whose name is null.
const ParamWord* PARAM_words();
/// The row of `word` (the part before '=', ignoring case), or null for a word not known.
const ParamWord* PARAM_find(const char* word);
/// Carry out the words of the "parameter" resource that answer about the program (its
/// version, the completion lists). Returns 1 when there was such a word, with `status` set to
/// 2 when one failed (left as it was otherwise); 0 when there was none.
int PARAM_answer(int* status);
/// Read the "parameter" resource into `params`. Returns 0, or -1 when a word could not be
/// applied (the reason was printed). Words answered by PARAM_answer are passed over.
int PARAM_apply(Params& params);
