// The word lists the shell completion offers. Each list is read from the table the program
// itself uses (resource rows, output keywords, parameter words, message levels, the
// name-convention file), so a word added there is completed without touching the script.
#include "complete.h"

#include <cstdio>

#include "params.h"
#include "vek/driver.h"
#include "vek/files.h"
#include "vek/mess.h"
#include "vek/resrc.h"
#include "vek/string.h"

namespace {

// The lists go to standard output directly rather than through the message layer: they
// answer the shell, whatever message levels or message file the settings ask for.
void print_word(const char* prefix, const char* word, const char* suffix) {
  std::fputs(prefix, stdout);
  std::fputs(word, stdout);
  std::fputs(suffix, stdout);
  std::fputc('\n', stdout);
}

void print_options() {
  for (const res_type* key = VEKFILE_keys(); *key != RES_null; ++key) {
    RES_defobj row{};
    RES_enter(&row, *key);
    if (!row.cmd || !row.def || !row.def[0]) continue;
    print_word("-", row.cmd, "");
    print_word("-", row.def, "");
  }
}

void print_type(const char* type, void*) { print_word("", type, ""); }

void print_output() {
  for (int i = 0; const char* word = VEKFILE_output_word(i); ++i) print_word("", word, "");
}

void print_parameter() {
  // "tz" is matched by its first two letters before the table is searched, so it has no row.
  print_word("", "tz", "=");
  for (const ParamWord* w = PARAM_words(); w->name; ++w)
    if (!w->hidden) print_word("", w->name, w->has_value ? "=" : "");
}

void print_message() {
  for (int i = 0; const char* word = MESS_level_word(i); ++i) print_word("", word, "");
}

struct List {
  const char* name;
  void (*print)();
};
constexpr List kLists[] = {
    {"options", print_options}, {"types", [] { FILE_conv_types(print_type, nullptr); }},
    {"output", print_output},   {"parameter", print_parameter},
    {"message", print_message},
};

}  // namespace

int COMPLETE_print(const char* list) {
  for (const List& l : kLists) {
    if (stricmp(list, l.name) != 0) continue;
    l.print();
    std::fflush(stdout);
    return 0;
  }
  return -1;
}
