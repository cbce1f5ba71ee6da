// Selection and the walk of a series: the first file (from "filename", "current", batch
// mode or a prompt, where "list" shows the files of the type in ls -x columns), then one
// name per step of the series ("num_hour" span and skip) or the names of "filename" in turn.
#include "files_walk.h"

#include <glob.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files_state.h"
#include "files_template.h"
#include "owners.h"
#include "remote.h"
#include "vek/date.h"
#include "vek/files.h"
#include "vek/flag.h"
#include "vek/mess.h"
#include "vek/resrc.h"
#include "vek/string.h"
#include "vek/system.h"

using naming::state;

namespace {

// A prompt reply holds at most 79 characters.
constexpr int kReplyLen = 80;
// ls lays its columns out for a line of this width when the output is not a terminal,
// and never makes a column narrower than the minimum.
constexpr size_t kListWidth = 80;
constexpr size_t kMinColumnWidth = 3;

// Lay the names out across in columns as ls -x does: each column as wide as its widest name
// plus two blanks (the last without them), as many columns as keep a line under 80.
void print_columns(const std::vector<std::string>& names) {
  if (names.empty()) return;
  size_t max_cols = std::min(names.size(), kListWidth / kMinColumnWidth);
  size_t cols = 1;
  std::vector<size_t> widths;
  for (size_t c = max_cols; c >= 1; --c) {
    std::vector<size_t> w(c, kMinColumnWidth);
    for (size_t i = 0; i < names.size(); ++i) {
      size_t col = i % c;
      w[col] = std::max(w[col], names[i].size() + (col == c - 1 ? 0 : 2));
    }
    size_t line = 0;
    for (size_t x : w) line += x;
    if (line < kListWidth || c == 1) {
      cols = c;
      widths = w;
      break;
    }
  }
  for (size_t row = 0; row < names.size(); row += cols) {
    std::string line;
    size_t start = 0;  // where the current column begins
    for (size_t col = 0; col < cols && row + col < names.size(); ++col) {
      if (col > 0) {
        start += widths[col - 1];
        line.resize(start, ' ');
      }
      line += names[row + col];
    }
    MESS_print(MESS_PRINT, "%s\n", line.c_str());
  }
}

// Settle the first file from the user's answer at the prompt.
void settle_from_answer(const char* answer) {
  if (stricmp(answer, "exit") == 0) VEK_exit(0);
  // A word that is no request (labels.txt) is a file name like any other.
  const bool request = FILE_is_request(answer) != 0;
  if (request && strnicmp(answer, "cu", 2) == 0) {
    naming::settle_current(answer + 2, state.filename);
  } else if (request) {
    naming::settle_current(answer, state.filename);
  } else if (FILE_set_file(answer, state.filename) != 0) {
    state.filename[0] = '\0';
  }
}

// Whether the settled file is there; a refused name (left empty) is no file.
// A remote name not probed yet is not asked for here: the walk probes it with the names that
// follow it, and a run that only prints names sends nothing.
int settled_exists() {
  if (state.filename[0] == '\0') return 0;
  if (REMOTE_is_url(state.filename) && !REMOTE_known(state.filename)) return 0;
  return FILE_exist(state.filename) ? 1 : 0;
}

// Ask at the prompt until a name (or "exit", or the end of input) is given.
void ask(const char* prompt, char (&answer)[kReplyLen]) {
  for (;;) {
    answer[0] = '\0';
    VEK_prompts(prompt ? prompt : "", answer, kReplyLen);
    if (answer[0] == '\0') {
      // Input has ended with nothing chosen: no answer can come any more, so the program
      // ends as after "exit". An empty answer on open input asks again.
      if (feof(stdin) || ferror(stdin)) VEK_exit(0);
      continue;
    }
    // "list" shows the files again and chooses nothing: the question is asked again.
    if (stricmp(answer, "list") == 0) {
      FILE_list_file();
      continue;
    }
    return;
  }
}

// "H", "H:M" or ":M" as hours and minutes, in seconds; `negative_minutes` makes "-0:30"
// negative as a whole.
long read_span(const char* value, bool negative_minutes) {
  const std::string_view text = value;
  size_t pos = 0;
  long hours = 0, mins = 0;
  if (naming::scan_int(text, pos, hours)) {
    if (pos < text.size() && text[pos] == ':') naming::scan_int(text, ++pos, mins);
  } else if (!text.empty() && text[0] == ':') {
    pos = 1;
    naming::scan_int(text, pos, mins);
  }
  if (negative_minutes && ((hours == 0 && !text.empty() && text[0] == '-') || hours < 0))
    mins = -mins;
  return hours * 3600 + mins * 60;
}

}  // namespace

int FILE_get_file_only(const char* prompt, char* outfile) {
  {
    WordList given = WordList::values("filename");
    if (given.count() > 0) {
      if (stricmp(given[0], "list") == 0) {
        FILE_list_file();
        given.clear();
        VEK_exit(0);
      }
      if (FILE_set_file(given[0], state.filename) != 0) state.filename[0] = '\0';
      if (outfile) copy_string(outfile, FILE_NAME_LEN, state.filename);
      return settled_exists();
    }
  }

  const char* current = RES_get("current");
  if (current || FLAG_batch()) {
    FILE_set_current(current ? current : "la", state.filename);
    if (outfile) copy_string(outfile, FILE_NAME_LEN, state.filename);
    if (!settled_exists()) return 0;
    MESS_print(MESS_MESS, "Current filename: %s\n", state.filename);
    return 1;
  }

  MESS_print(MESS_PRINT, "List of available files:\n");
  FILE_list_file();
  MESS_print(MESS_PRINT, "\n");
  char answer[kReplyLen];
  ask(prompt, answer);
  state.filename_given = true;
  settle_from_answer(answer);
  if (outfile) copy_string(outfile, FILE_NAME_LEN, state.filename);
  return settled_exists();
}

int FILE_list_file() {
  // An empty template lists the current directory, as ls -x does without a pattern.
  const naming::NameInputs in{state.keys, state.ext, &state.preset, nullptr};
  naming::parse_templates();
  std::string pattern = state.conv[0] ? naming::listing_pattern(state.tpl, in) : "*";
  std::string command = "ls -x " + (state.conv[0] ? pattern : std::string());
  MESS_print(MESS_DEBUG, "SEARCH: %s\n", command.c_str());
  // The pattern is expanded here, never by a shell: names, keys and paths are only matched.
  // A leading ~ names a home directory, as it would for ls.
  glob_t found{};
  std::vector<std::string> names;
  if (glob(pattern.c_str(), GLOB_NOSORT | GLOB_TILDE, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; ++i) names.emplace_back(found.gl_pathv[i]);
  }
  globfree(&found);
  // ls sorts in the C locale: byte order.
  std::sort(names.begin(), names.end());
  print_columns(names);
  return 0;
}

int FILE_first(Date* datim) {
  state.files = WordList::values("filename");
  state.numfile = state.files.count();
  // A first name that asks for the current or latest file makes the walk a series around it
  // ('#' names are not counted here: a #date is a name of the list).
  if (state.numfile > 0 && state.files[0][0] != '#' && FILE_is_request(state.files[0]))
    state.numfile = 0;
  state.file_ind = 0;
  if (datim) state.first_date = *datim;
  state.first_secs_known = false;
  state.num_hour = FILE_num_hour();
  state.skip = FILE_get_skip();
  state.offset = FILE_get_offset();
  if (state.skip > 0 && state.skip >= state.offset)
    state.offset = state.skip / state.offset * state.offset;
  state.secs =
      state.num_hour < 0 ? (state.num_hour - state.offset + 1) / state.offset * state.offset : 0;
  state.nsecs = state.secs;
  // A span is refused rather than walked for hours (or clamped) when it holds more names
  // than any real series; a list of names is not a series.
  const bool series = state.numfile == 0 || (state.numfile == 1 && state.num_hour != 0);
  const long names = (state.num_hour < 0 ? -state.secs : state.num_hour) / state.offset + 1;
  if (series && names > FILE_MAX_SERIES_NAMES) {
    MESS_print(MESS_WARN, "vekfile: a span of %ld names refused: at most %ld names are walked\n",
               names, FILE_MAX_SERIES_NAMES);
    state.numfile = 0;
    state.num_hour = 0;
    state.filename[0] = '\0';  // nothing to hand out
    return -1;
  }
  return 0;
}

namespace {

// The name `offset` seconds from the start of the series into `file`.
naming::Built build_from_first(long offset, char* file, bool trace) {
  if (trace) DATE_print(MESS_DEBUG, &state.first_date);
  // The start is normalised and counted once: every name of the series steps from it.
  if (!state.first_secs_known) {
    state.first_secs = DATE_num_sec(&state.first_date);
    state.first_secs_known = true;
  }
  return naming::build_at(state.first_secs, offset, file, trace);
}

}  // namespace

namespace {

// Whether the series has handed out all its names.
bool series_ended() { return state.num_hour < 0 ? state.nsecs > 0 : state.nsecs > state.num_hour; }

// The next name of a series (a "num_hour" span) into `file`; 0 when it cannot be made.
int next_in_series(char* file) {
  // The traces are tested for once: this runs for every name of a series.
  const bool trace = MESS_check(MESS_DEBUG) != 0;
  if (trace) MESS_print(MESS_DEBUG, " in: ");
  naming::Built built = build_from_first(state.nsecs, file, trace);
  if (trace) {
    MESS_print(MESS_DEBUG, "out: ");
    DATE_print(MESS_DEBUG, &state.first_date);
    MESS_print(MESS_DEBUG_C, "NEXT: %ld %ld %ld %ld %ld %s\n", state.nsecs, state.offset,
               state.skip, state.num_hour, state.nsecs / naming::interval_or_default(), file);
  }
  // The names of a series all have the length of the template: one that cannot be made
  // ends the walk.
  if (built == naming::Built::kRefused) return 0;
  state.nsecs += state.offset;
  return 1;
}

}  // namespace

int FILE_get_next(char* file) {
  if (!file) return 0;
  if (state.numfile > 0 && !(state.numfile == 1 && state.num_hour != 0)) {
    // A name that is refused is skipped: no action is taken on a cut name.
    while (state.file_ind < state.numfile) {
      if (FILE_set_file(state.files[state.file_ind++], file) == 0) return 1;
    }
    return 0;
  }
  if (series_ended()) return 0;
  // Without a template and without a name there is nothing to walk over: building would
  // only give the "filename" placeholder.
  if (state.conv[0] == '\0' && state.filename[0] == '\0') return 0;
  if (state.num_hour != 0) return next_in_series(file);
  // The settled file was refused: there is nothing to hand out.
  if (state.filename[0] == '\0') return 0;
  copy_string(file, FILE_NAME_LEN, state.filename);
  state.nsecs += state.offset;
  return 1;
}

namespace naming {

const char* walk_next(size_t& len) {
  // A series of names built from a template is built straight into the last name's buffer
  // (as FILE_get_next would build it); anything else goes through a buffer of its own.
  const bool built = state.num_hour != 0 && (state.numfile == 0 || state.numfile == 1) &&
                     state.conv[0] != '\0' && !state.conv_is_stdio;
  if (!built) {
    if (!FILE_get_next(state.walk_name)) return nullptr;
    len = std::strlen(state.walk_name);
    return state.walk_name;
  }
  if (series_ended()) return nullptr;
  state.built_len = kUnknownLength;
  if (!next_in_series(state.filename)) return nullptr;
  len = state.built_len != kUnknownLength ? state.built_len : std::strlen(state.filename);
  return state.filename;
}

}  // namespace naming

int FILE_next_file(char* file) {
  if (!file) return 0;
  build_from_first(state.secs + state.offset, file, MESS_check(MESS_DEBUG) != 0);
  return 1;
}

int FILE_prev_file(char* file) {
  if (!file) return 0;
  build_from_first(state.secs - state.offset, file, MESS_check(MESS_DEBUG) != 0);
  return 1;
}

long FILE_num_hour() {
  const char* value = RES_get("num_hour");
  if (!value) return state.def_hours;
  return read_span(value, true);
}

long FILE_get_skip() {
  const char* value = RES_get("num_hour");
  const char* comma = value ? std::strchr(value, ',') : nullptr;
  if (!comma) return state.late_off;
  return read_span(comma + 1, false);
}

void FILE_reset() { state = naming::FilesState{}; }
