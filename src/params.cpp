// The parameter words: one row per word, kept in one table so that the help, the shell
// completion and strict checking all see the same list.
#include "params.h"

#include <cstring>

#include "vek/date.h"
#include "vek/resrc.h"
#include "vek/string.h"
#include "vek/tools.h"

namespace {

// ---- The specified words

int apply_exist(Params& p, const char*) {
  p.exist_only = true;
  return 0;
}

// ---- Checking the name-convention file

int apply_lint(Params& p, const char*) {
  p.lint = true;
  return 0;
}

int apply_json(Params& p, const char*) {
  p.json = true;
  return 0;
}

// clang-format off
// "tz" is matched by its first two letters and takes its zone from the fourth character on
// (the third is the separator), so it is handled before the table is searched.
constexpr ParamWord kWords[] = {
    {"exist", false, false, "print only the files that exist", apply_exist},
    // Checking the name-convention file.
    {"lint", false, false, "check the name-convention file instead of walking", apply_lint},
    {"json", false, false, "write each finding as a JSON object", apply_json},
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

int PARAM_apply(Params& params) {
  int count = 0;
  char** values = nullptr;
  RES_getvals("parameter", &count, &values);
  int result = 0;
  for (int i = 0; i < count; i++) {
    const char* word = values[i];
    if (strnicmp(word, "tz", 2) == 0) {
      DATE_set_TZ(strlen(word) >= 3 ? word + 3 : "");  // the third character is the separator
      continue;
    }
    const ParamWord* w = PARAM_find(word);
    if (!w) continue;  // words the program does not know are ignored
    const char* eq = strchr(word, '=');
    if (w->apply(params, eq ? eq + 1 : "") != 0) result = -1;
  }
  free_parsed_array(count, values);
  return result;
}
