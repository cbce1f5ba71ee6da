// Strict checks of a run's input: options, parameter words, output words, name-convention
// types, dates that the calendar would silently correct, defaults files the user named and
// message settings. Each problem is one line on standard error.
#include "strict.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "owners.h"
#include "params.h"
#include "vek/vek.h"

namespace {

// A problem line names a word and its suggestion; longer texts are cut in the message only.
constexpr size_t kWordShown = 200;

struct Report {
  char prog[RES_PROG_LEN] = "";
  int problems = 0;
};

void problem(Report& r, const char* what, std::string_view word, const char* prefix,
             const char* nearest) {
  const std::string shown(word.substr(0, kWordShown));
  if (nearest)
    fprintf(stderr, "%s: %s %s%s (did you mean %s%s?)\n", r.prog, what, prefix, shown.c_str(),
            prefix, nearest);
  else
    fprintf(stderr, "%s: %s %s%s\n", r.prog, what, prefix, shown.c_str());
  r.problems++;
}

int lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

/// Edit distance ignoring case, where swapping two neighbouring letters is one edit.
size_t distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); i++) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); j++) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); i++) {
    for (size_t j = 1; j <= b.size(); j++) {
      const size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
          lower(a[i - 2]) == lower(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// ---- Dates

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A date without a year may be any year: 29 February is then a real day.
  const bool leap = year == VEK_MISSING || DATE_is_leap(year);
  return month == 2 && leap ? 29 : kDays[month - 1];
}

/// Why a date would not be kept as written, or null when every field it has is a real one.
const char* calendar_problem(const Date& d) {
  if (d.month != VEK_MISSING && (d.month < 1 || d.month > 12)) return "month out of range";
  if (d.day != VEK_MISSING) {
    const int last = d.month != VEK_MISSING ? days_in_month(d.year, d.month) : 31;
    if (d.day < 1 || d.day > last) return "day out of range";
  }
  if (d.hour != VEK_MISSING && (d.hour < 0 || d.hour > 23)) return "hour out of range";
  if (d.min != VEK_MISSING && (d.min < 0 || d.min > 59)) return "minute out of range";
  return nullptr;
}

/// A date written as digits (year, then month, day, hour and minute of two each, as far as
/// they go): null when it reads completely into real calendar fields, else why not.
const char* digits_problem(std::string_view text) {
  static constexpr size_t kLengths[] = {4, 6, 8, 10, 12};
  const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
  if (!digits ||
      std::find(std::begin(kLengths), std::end(kLengths), text.size()) == std::end(kLengths))
    return "cannot be read as YYYY[MM[DD[HH[MM]]]]";
  Date d;
  DATE_init(&d);
  int* fields[] = {&d.month, &d.day, &d.hour, &d.min};
  d.year = std::atoi(std::string(text.substr(0, 4)).c_str());
  for (size_t i = 0; 4 + 2 * i < text.size(); i++)
    *fields[i] = std::atoi(std::string(text.substr(4 + 2 * i, 2)).c_str());
  return calendar_problem(d);
}

void check_date_text(Report& r, const char* where, std::string_view text) {
  if (const char* why = digits_problem(text)) {
    char what[120];
    snprintf(what, sizeof what, "%s (%s):", where, why);
    problem(r, what, text, "", nullptr);
  }
}

bool begins_nocase(const char* text, const char* word) {
  return strnicmp(text, word, static_cast<int>(strlen(word))) == 0;
}

/// The dates of the given names: a #date suffix, a #date request, and the date the template
/// reads out of the name. Decoding a name sets the preset time of day, so it is put back.
void check_given_names(Report& r) {
  WordList names = WordList::values("filename");
  const bool have_template = FILE_get_conv()[0] != '\0';
  const Date preset = FILE_get_time();
  for (int i = 0; i < names.count(); i++) {
    const char* name = names[i];
    if (stricmp(name, "exit") == 0 || stricmp(name, "list") == 0) continue;
    const bool request =
        have_template && (name[0] == '#' || begins_nocase(name, "cu") || begins_nocase(name, "la"));
    if (request) {
      if (name[0] == '#') check_date_text(r, "date of the given name", name + 1);
      continue;
    }
    const char* hash = name[0] ? std::strchr(name + 1, '#') : nullptr;
    if (hash) check_date_text(r, "date suffix", hash + 1);
    if (!have_template || name[0] == '@') continue;
    char scratch[FILE_NAME_LEN];
    if (FILE_set_file(name, scratch) == 0) {
      Date d;
      FILE_get_date(&d);
      if (const char* why = calendar_problem(d)) {
        char what[120];
        snprintf(what, sizeof what, "date read from the given name (%s):", why);
        problem(r, what, name, "", nullptr);
      }
    }
    FILE_set_time(&preset);
  }
}

void check_reference_times(Report& r) {
  const char* current = RES_get("current");
  if (current && current[0] == '#') check_date_text(r, "current time", current + 1);
  if (const char* env = getenv("vekcurtime"))
    check_date_text(r, "vekcurtime", env + (env[0] == '#' ? 1 : 0));
}

// ---- Words

/// A %{name} field of a template in force reads resource `name` from the command line.
bool template_field(const char* name, const StrictInput& input) {
  const std::string field = std::string("%{") + name + "}";
  if (strstr(FILE_get_conv(), field.c_str()) || strstr(FILE_get_hconv(), field.c_str()))
    return true;
  for (const char* t : input.templates)
    if (strstr(t, field.c_str())) return true;
  return false;
}

void check_options(Report& r, const StrictInput& input) {
  std::vector<std::string> names;
  for (const RES_defobj* row = RES_get_table(); row->def; row++) {
    if (!row->def[0] || !row->cmd) continue;
    names.push_back(row->cmd);
    names.push_back(row->def);
  }
  std::vector<const char*> candidates;
  for (const std::string& n : names) candidates.push_back(n.c_str());
  for (int i = 0; const char* name = RES_unknown_option(i); i++) {
    if (template_field(name, input)) continue;
    problem(r, "unknown option", name, "-", strict_nearest(name, candidates));
  }
}

void check_parameter_words(Report& r) {
  std::vector<const char*> candidates;
  for (const ParamWord* w = PARAM_words(); w->name; w++) candidates.push_back(w->name);
  WordList values = WordList::values("parameter");
  for (int i = 0; i < values.count(); i++) {
    const char* word = values[i];
    if (strnicmp(word, "tz", 2) == 0 || PARAM_find(word)) continue;
    problem(r, "unknown parameter word", word, "", strict_nearest(word, candidates));
  }
}

void check_output_words(Report& r, const StrictInput& input) {
  for (const char* word : input.templates) {
    if (std::strchr(word, '%')) continue;  // a label template
    problem(r, "unknown output word", word, "", strict_nearest(word, input.keywords));
  }
}

/// The type names of the convention file, for suggestions.
std::vector<std::string> convention_types() {
  std::vector<std::string> types;
  const char* conv_name = RES_get("name_conv");
  char path[FILE_NAME_LEN] = "";
  if (!FILE_add_path(RES_get("file_path"), conv_name ? conv_name : "name_conv", path)) return types;
  FILE* f = FILE_open(path, "r");
  if (!f) return types;
  char line[FILE_NAME_LEN];
  while (fgets(line, sizeof line, f)) {
    char type[FILE_NAME_LEN];
    if (line[0] != '#' && sscanf(line, "%159s", type) == 1) types.push_back(type);
  }
  FILE_close(f);
  return types;
}

void check_types(Report& r, const StrictInput& input) {
  std::vector<std::string> names;
  bool read = false;
  std::vector<const char*> candidates;
  for (const TypeChoice& t : input.types) {
    if (!t.no_template && !t.partial) continue;
    if (!read) {
      names = convention_types();
      for (const std::string& n : names) candidates.push_back(n.c_str());
      read = true;
    }
    const char* what = t.partial ? "in_file type matches a convention type only partly:"
                                 : "in_file type matches no line of the convention file:";
    problem(r, what, t.type, "", strict_nearest(t.type.c_str(), candidates));
  }
}

/// Elements of the defaults search list that the user named; the built-in list is quiet.
void check_defaults(Report& r) {
  const char* list = RES_get("default");
  if (!list || !list[0]) return;
  WordList elements = WordList::split(list, ':');
  for (int i = 0; i < elements.count(); i++) {
    const char* e = elements[i];
    if (!e[0] || e[0] == '+' || e[0] == '#') continue;
    if (DEF_open(e) != 0) problem(r, "cannot read defaults file", e, "", nullptr);
    DEF_close();
  }
}

void check_message_words(Report& r) {
  const char* setting = RES_get("message");
  if (!setting) return;
  std::vector<const char*> candidates = {"page", "nopage"};
  for (int i = 0; const char* w = MESS_level_word(i); i++) candidates.push_back(w);
  WordList items = WordList::split(setting, ',');
  for (int i = 0; i < items.count(); i++) {
    if (MESS_known_item(items[i])) continue;
    const char* word = items[i] + (items[i][0] == '+' || items[i][0] == '-' ? 1 : 0);
    problem(r, "unknown message setting", items[i], "", strict_nearest(word, candidates));
  }
}

}  // namespace

const char* strict_nearest(const char* word, const std::vector<const char*>& candidates) {
  const size_t len = strlen(word);
  // Short words are close to everything: one edit in three letters at most, and never more
  // than two.
  const size_t limit = std::max<size_t>(1, std::min<size_t>(2, len / 3));
  const char* best = nullptr;
  size_t best_distance = limit + 1;
  for (const char* c : candidates) {
    const size_t d = distance(word, c);
    if (d < best_distance) {
      best = c;
      best_distance = d;
    }
  }
  return best;
}

int strict_check(const StrictInput& input) {
  Report r;
  RES_get_progname(r.prog, sizeof r.prog);
  check_options(r, input);
  check_parameter_words(r);
  check_output_words(r, input);
  check_types(r, input);
  check_given_names(r);
  check_reference_times(r);
  check_defaults(r);
  check_message_words(r);
  return r.problems;
}
