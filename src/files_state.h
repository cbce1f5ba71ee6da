// The file-naming state of the process, shared by the files_*.cpp sources (conventions and
// keys, names, the current file, the walk), and what each of them offers the others.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "files_template.h"
#include "owners.h"
#include "vek/date.h"
#include "vek/files.h"

namespace naming {

constexpr Date kPresetStart = {VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING,
                               VEK_MISSING, VEK_MISSING, VEK_MISSING, 0};

/// `built_len` before a name is made.
constexpr size_t kUnknownLength = SIZE_MAX;

struct FilesState {
  // Name convention and keys.
  char conv[FILE_NAME_LEN] = "";      // template in force; empty: names used as given
  char hconv[FILE_NAME_LEN] = "";     // header template; empty: none
  Template tpl;                       // `conv` parsed
  Template htpl;                      // `hconv` parsed
  bool conv_is_stdio = false;         // the template names a standard stream
  bool templates_stale = false;       // `conv` or `hconv` changed since they were parsed
  char ext[FILE_EXT_LEN] = "";        // extension inserted by %e
  int min_size = 0;                   // smallest plausible file of the type
  int match = 0;                      // how the last type matched: 0 none, 1 whole, 2 partial
  char keys[256][FILE_KEY_LEN] = {};  // key values by key character
  bool keys_cleared = false;
  bool key_refused = false;  // a type's key setting did not fit: names would lack the key
  // The last given name its template could not read; empty when read or taken as it stands.
  char unread[FILE_NAME_LEN] = "";
  // Reasons (errno) and paths already reported as not examinable, each reported once.
  std::vector<std::pair<int, std::string>>
      unexaminable;            // the first selection clears keys set before it
  Date preset = kPresetStart;  // preset time of day
  // The last name and its date.
  char filename[FILE_NAME_LEN] = "";   // last name taken from the user or built
  bool filename_given = false;         // `filename` was taken as it stands
  size_t built_len = 0;                // length of the last name a template made
  char walk_name[FILE_NAME_LEN] = "";  // a name of the walk not built from the template
  long late_off = 3600;                // interval of the template in seconds; -9999: none
  Date file_date = {};                 // date of the last name decoded or built
  // The series walk; spans, steps and offsets are seconds held in 64 bits.
  WordList files;   // the "filename" values
  int numfile = 0;  // names to walk; 0 for a series around the current file
  int file_ind = 0;
  Date first_date = {};
  bool first_secs_known = false;  // `first_secs` holds the seconds of `first_date`
  long first_secs = 0;
  long num_hour = 0;
  long skip = 0;
  long offset = 0;
  long secs = 0;
  long nsecs = 0;
  long def_hours = 0;
  // The day last broken down for the walk: names of the same day need no new breakdown.
  NameBuffer name;  // the last name built from `tpl`, whose day's part `memo` keeps
  BuildMemo memo;
  bool day_known = false;
  long day_start = 0;
  Date day = {};
};
extern FilesState state;

/// Expand a leading ~ or ~user into `out` (the name as it is for an unknown account).
void expand_tilde(const char* file, std::string& out);

/// Parse the templates in force when `conv` or `hconv` changed since: templates are parsed
/// when first used, so a type selected and replaced at start-up costs nothing.
void parse_stale_templates();
inline void parse_templates() {
  if (state.templates_stale) parse_stale_templates();
}

/// Warn that a name does not fit a 160-byte buffer; such names are refused, never cut.
void warn_too_long(const char* where, const std::string& name);

/// Names are made for the years FILE_FIRST_YEAR to FILE_LAST_YEAR only.
inline bool outside_years(int year) { return year < FILE_FIRST_YEAR || year > FILE_LAST_YEAR; }

/// Which template a name is built from.
enum class Which { kName, kHeader };

/// What building a name gave.
enum class Built {
  kTemplate = 0,   // built from the template
  kElsewhere = 1,  // taken as it stands (no template, a standard stream, the user's name)
  kRefused = -1,   // would not fit: the name is left empty
};

/// Build the name for `datim` (null: the date of the last name) into `out_file`, the
/// interval and date going to the state as the public calls report them.
Built build(Which which, Date* datim, char* out_file);
/// A date outside the years has no name: `out_file` and the last name are left empty.
Built refuse_outside_years(char* out_file);
/// build() for a date broken down from seconds, refusing one outside the years.
Built build_in_years(Date& date, char* out_file);
/// Build the name `offset` seconds after the time `start` into `out_file`; `trace`: the
/// debugging traces are on.
Built build_at(long start, long offset, char* out_file, bool trace);
/// The interval in seconds, or FILE_NO_INTERVAL_STEP when the template has none.
long interval_or_default();

/// Whether `text` (after any "cu") reads wholly as a current-file request.
bool reads_as_request(const std::string& text);

/// FILE_set_current, then the name found reported as the current filename.
void settle_current(const char* request, char* filename);

/// Read the date groups YYYY MM DD HH NN from `pos` into `date`, each group only when a digit
/// follows. Returns the position after them.
size_t read_date_digits(const std::string& text, size_t pos, Date& date);

}  // namespace naming
