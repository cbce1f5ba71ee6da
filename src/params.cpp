// The parameter words: one row per word, kept in one table so that the help, the shell
// completion and strict checking all see the same list.
#include "params.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "complete.h"
#include "owners.h"
#include "presence.h"
#include "vek/date.h"
#include "vek/mess.h"
#include "vek/resrc.h"
#include "vek/status.h"
#include "vek/string.h"
#include "vek/system.h"
#include "vek/tools.h"

namespace {

// ---- The original words

int apply_exist(Params& p, const char*) {
  p.exist_only = true;
  return 0;
}

// ---- Remote archives

int apply_conns(Params& p, const char* value) {
  char* end = nullptr;
  const long n = strtol(value, &end, 10);
  if (end == value || *end != '\0' || n < 1 || n > REMOTE_CONNS_MAX) {
    MESS_print(MESS_WARN, "vekfile: conns=%s: a whole number from 1 to %d is needed\n", value,
               REMOTE_CONNS_MAX);
    return -1;
  }
  p.conns = static_cast<int>(n);
  return 0;
}

int apply_timeout(Params& p, const char* value) {
  char* end = nullptr;
  const double s = strtod(value, &end);
  if (end == value || *end != '\0' || !(s > 0) || s > REMOTE_TIMEOUT_MAX) {
    MESS_print(MESS_WARN, "vekfile: timeout=%s: seconds above 0 and at most %.0f are needed\n",
               value, REMOTE_TIMEOUT_MAX);
    return -1;
  }
  p.timeout = s;
  return 0;
}

// ---- Operations: lead walks, reports, waiting, settle times, the run covering a valid time

// Print why a word's value cannot be used; the run then ends with the usage status.
int refuse(const char* word, const char* value, const std::string& why) {
  MESS_print(MESS_WARN, "vekfile: %s=%s: %s\n", word, value, why.c_str());
  return -1;
}

int apply_leads(Params& p, const char* value) {
  std::string error;
  if (!LEADS_parse(value, p.leads, error)) return refuse("leads", value, error);
  p.has_leads = true;
  return 0;
}

int apply_report(Params& p, const char*) {
  p.report = true;
  return 0;
}

int apply_chart(Params& p, const char*) {
  p.chart = true;
  return 0;
}

int apply_need(Params& p, const char* value) {
  if (!REPORT_parse_need(value, p.need))
    return refuse("need", value, "not a percentage from 0 to 100");
  p.has_need = true;
  return 0;
}

// A duration word: `ms` gets it; `positive` refuses zero.
int apply_duration(const char* word, const char* value, long long& ms, bool positive) {
  long long read = 0;
  if (!PRESENCE_parse_duration(value, read) || (positive && read <= 0))
    return refuse(word, value,
                  positive ? "not a duration above zero (a number with s, m, h or d)"
                           : "not a duration (a number with s, m, h or d)");
  ms = read;
  return 0;
}

int apply_settle(Params& p, const char* value) {
  return apply_duration("settle", value, p.settle_ms, false);
}
int apply_wait(Params& p, const char* value) {
  return apply_duration("wait", value, p.wait_ms, false);
}
int apply_poll(Params& p, const char* value) {
  return apply_duration("poll", value, p.poll_ms, true);
}

int apply_valid(Params& p, const char* value) {
  const std::string text = value;
  bool digits = text.size() == 10 || text.size() == 12;
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  Date d;
  DATE_init(&d);
  if (digits) {
    d.year = std::stoi(text.substr(0, 4));
    d.month = std::stoi(text.substr(4, 2));
    d.day = std::stoi(text.substr(6, 2));
    d.hour = std::stoi(text.substr(8, 2));
    d.min = text.size() == 12 ? std::stoi(text.substr(10, 2)) : 0;
    d.sec = 0;
  }
  if (!digits || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour > 23 ||
      d.min > 59)
    return refuse("valid", value, "not a time YYYYMMDDHH or YYYYMMDDHHNN");
  p.valid_secs = DATE_num_sec(&d);
  p.has_valid = true;
  return 0;
}

// ---- Scripting words

int apply_status(Params& p, const char*) {
  p.status = true;
  return 0;
}
int apply_strict(Params& p, const char*) {
  p.strict = true;
  return 0;
}
int apply_json(Params& p, const char*) {
  p.format = Params::Format::kJson;
  return 0;
}
int apply_csv(Params& p, const char*) {
  p.format = Params::Format::kCsv;
  return 0;
}
int apply_missing(Params& p, const char*) {
  p.missing_only = true;
  return 0;
}
int apply_dry(Params& p, const char*) {
  p.dry = true;
  return 0;
}

// ---- Words that answer about the program itself: its version, and the lists the shell
// completion reads. PARAM_answer carries them out before any file is looked at.

int answer_version(Params&, const char*) {
  // Standard output directly: scripts read this line whatever the message settings are.
  std::printf("vekfile %s\n", VEK_version());
  std::fflush(stdout);
  return 0;
}

int answer_complete(Params&, const char* list) {
  if (COMPLETE_print(list) == 0) return 0;
  MESS_print(MESS_WARN, "vekfile: complete: no word list named %s\n", list);
  return -1;
}

bool is_answer(const ParamWord& w) {
  return w.apply == answer_version || w.apply == answer_complete;
}

// ---- Checking the name-convention file

int apply_lint(Params& p, const char*) {
  p.lint = true;
  return 0;
}

// clang-format off
// "tz" is matched by its first two letters and takes its zone from the fourth character on
// (the third is the separator), so it is handled before the table is searched.
constexpr ParamWord kWords[] = {
    {"exist", false, false, "print only the files that exist", apply_exist},
    // Remote archives
    {"conns", true, false, "remote files probed at a time, 1 to 64 (8)", apply_conns},
    {"timeout", true, false, "seconds a request to a remote archive may take (30)",
     apply_timeout},
    // Operations.
    {"leads", true, false, "expand every date into runs of forecast leads FIRST:LAST:STEP+...", apply_leads},
    {"report", false, false, "after the walk, summarise the files found on standard error", apply_report},
    {"need", true, false, "report, and exit with status 3 when fewer than P percent are found", apply_need},
    {"chart", false, false, "after the walk, draw which files are there on standard error", apply_chart},
    {"settle", true, false, "a file counts as there once unmodified for this long", apply_settle},
    {"wait", true, false, "wait at most this long for every file before printing", apply_wait},
    {"poll", true, false, "while waiting, look at every file this often (default 30s)", apply_poll},
    {"valid", true, false, "print the latest run whose lead reaches YYYYMMDDHH[NN]", apply_valid},
    // Scripting words.
    {"status", false, false, "exit status tells what happened (see EXIT STATUS)", apply_status},
    {"strict", false, false, "refuse doubtful input before doing anything (status 2)", apply_strict},
    {"json", false, false, "one JSON object per file (JSON Lines)", apply_json},
    {"csv", false, false, "a CSV header row, then one row per file (RFC 4180)", apply_csv},
    {"missing", false, false, "print only the files that do not exist", apply_missing},
    {"dry", false, false, "rm and del delete nothing and say what they would do", apply_dry},
    // Answers about the program.
    {"version", false, false, "print \"vekfile VERSION\" and stop", answer_version},
    {"complete", true, true, "print the words the shell completes for a list, one a line",
     answer_complete},
    // Checking the name-convention file.
    {"lint", false, false, "check the name-convention file instead of walking", apply_lint},
    {nullptr, false, false, nullptr, nullptr},
};
// clang-format on

/// Length of the name part of a word (up to '=').
size_t name_length(const char* word) {
  const char* eq = strchr(word, '=');
  return eq ? static_cast<size_t>(eq - word) : strlen(word);
}

}  // namespace

const ParamWord* PARAM_words() { return kWords; }

const ParamWord* PARAM_find(const char* word) {
  const size_t n = name_length(word);
  const bool has_value = word[n] == '=';
  for (const ParamWord* w = kWords; w->name; w++)
    if (strlen(w->name) == n && strnicmp(word, w->name, static_cast<int>(n)) == 0)
      return w->has_value == has_value ? w : nullptr;
  return nullptr;
}

int PARAM_answer(int* status) {
  WordList values = WordList::values("parameter");
  int answered = 0;
  for (int i = 0; i < values.count(); i++) {
    const ParamWord* w = PARAM_find(values[i]);
    if (!w || !is_answer(*w)) continue;
    const char* eq = strchr(values[i], '=');
    Params unused;
    if (w->apply(unused, eq ? eq + 1 : "") != 0 && status) *status = VEK_STATUS_USAGE;
    answered = 1;
  }
  return answered;
}

int PARAM_apply(Params& params) {
  WordList values = WordList::values("parameter");
  int result = 0;
  for (int i = 0; i < values.count(); i++) {
    const char* word = values[i];
    if (strnicmp(word, "tz", 2) == 0) {
      DATE_set_TZ(strlen(word) >= 3 ? word + 3 : "");  // the third character is the separator
      continue;
    }
    const ParamWord* w = PARAM_find(word);
    if (!w) continue;             // words the program does not know are ignored
    if (is_answer(*w)) continue;  // answered by PARAM_answer before the run
    const char* eq = strchr(word, '=');
    if (w->apply(params, eq ? eq + 1 : "") != 0) result = -1;
  }
  return result;
}
