// Defaults files: finding and reading them, tags and conditional blocks, matching qualified
// names against the running program, and the per-resource environment variables.
#pragma once

#include <cstddef>

/// A resource name returned by DEF_get holds at most 49 characters.
constexpr size_t DEF_NAME_LEN = 50;
/// A value returned by DEF_get or DEF_env holds at most 199 characters.
constexpr size_t DEF_VALUE_LEN = 200;
/// A defaults-file line holds at most 249 characters.
constexpr int DEF_LINE_LEN = 249;

/// Open a defaults file (".vekdef" when none; a directory is searched). The default file and
/// files found in a relative directory are read only when the user or root owns them and
/// their directory (or "veksafe" lists it). Returns 0 or -1.
int DEF_open(const char* filename);
/// DEF_open for a name the user gave on the command line: no ownership check.
int DEF_open_named(const char* filename);
/// Close the open file, if any. Returns 0.
int DEF_close();
/// Take the program name from the recorded command line. Returns 0.
int DEF_prog();
/// Set the program title. Returns 0.
int DEF_name(const char* name);
/// Forget all tags. Returns 0.
int DEF_clr_tag();
/// Define a tag. Returns 0, or -1 when 10 are defined already.
int DEF_tag(const char* str);
/// Next assignment of the open file into resrc (50 bytes) and value (200 bytes).
/// Returns 1, or -1 at the end, with no file open or with a null `resrc`.
int DEF_get(char* resrc, char* value);
/// 1 when the file name `string` matches the qualified name of `resrc`, else 0.
int DEF_cmp(const char* resrc, const char* string);
/// 1 when `string` addresses the running program, else 0.
int DEF_valid(const char* string);
/// Copy the part of `str` after its last '.' or '*' into `ostr` (50 bytes). Returns 1.
int DEF_parse_name(const char* str, char* ostr);
/// Look the resource up in the environment into `value` (200 bytes). Returns 1 or 0.
int DEF_env(const char* resrc, const char* env, char* value);
/// Back to the start-up state (no file, no tags, no open blocks, default names). For tests.
void DEF_reset();
