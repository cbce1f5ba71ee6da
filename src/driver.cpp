// The vekfile program: reads its settings, selects the name convention and keys, settles the
// first file, walks the series and prints one line of the requested items (name, labels,
// existence, size, neighbours, ages...) per file.
#include "vek/driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lint.h"
#include "params.h"
#include "vek/vek.h"

namespace {

// The order of the keyed list is the order of the definition table, which decides which
// resource an abbreviated option selects.
constexpr res_type kKeys[] = {
    RES_help,      RES_batch,     RES_message,    RES_file_path,  RES_data_path,  RES_con_path,
    RES_grid_path, RES_raw_path,  RES_image_path, RES_watch_path, RES_text_path,  RES_model_path,
    RES_sat_path,  RES_name_conv, RES_in_file,    RES_out_file,   RES_file_param, RES_output,
    RES_current,   RES_hour,      RES_num_hour,   RES_time,       RES_variable,   RES_level,
    RES_model,     RES_parameter, RES_null};
constexpr res_type kPositional[] = {RES_filenames, RES_null};

// The value of one output keyword: a full file name, any label, or a user template's result
// (cut to this size, never overrun).
constexpr size_t kTextLen = 1024;

struct Settings {
  Params params;
  long fhour = VEK_MISSING;
  char* mod_str = nullptr;
};

/// A parsed resource list that frees itself.
struct ValueList {
  int count = 0;
  char** values = nullptr;
  explicit ValueList(const char* name) { RES_getvals(name, &count, &values); }
  ~ValueList() { free_parsed_array(count, values); }
  ValueList(const ValueList&) = delete;
  ValueList& operator=(const ValueList&) = delete;
};

void apply_in_file() {
  ValueList types("in_file");
  for (int i = 0; i < types.count; i++) {
    char* type = types.values[i];
    if (stricmp(type, "vek") == 0)
      FLAG_set(17, 1);
    else if (stricmp(type, "cdf") == 0)
      FLAG_set(17, 11);
    else if (stricmp(type, "cdf2") == 0)
      FLAG_set(17, 12);
    FILE_set_name(type);
  }
}

void apply_keys(Settings& s) {
  if (char* model = RES_get("model")) {
    FILE_set_key('x', model);
    up_string(model);  // labels and templates show the model in upper case
    s.mod_str = model;
  }
  if (const char* time = RES_get("time")) {
    int code = static_cast<int>(s.fhour);
    VAR_dec_time(time, &code);
    s.fhour = code;
    FILE_set_key('f', time);
  }
  if (const char* level = RES_get("level")) FILE_set_key('l', level);
  if (const char* var = RES_get("variable")) FILE_set_key('v', var);
}

/// "rm"/"del": report what really happened. A standard-stream name is never a disk file to
/// remove, so it is refused rather than unlinking a file that happens to carry that name.
void remove_file(const char* file, char* text) {
  if (FILE_is_stdio(file)) {
    MESS_print(MESS_WARN, "vekfile: %s is a standard stream, not removed\n", file);
    copy_string(text, kTextLen, "not removed");
    return;
  }
  if (FILE_delete(file) == 0) {
    copy_string(text, kTextLen, "removed");
    return;
  }
  int err = errno;
  if (err == ENOENT || err == ENOTDIR) {
    copy_string(text, kTextLen, "not found");
    return;
  }
  MESS_print(MESS_WARN, "vekfile: unable to remove %s: %s\n", file, strerror(err));
  copy_string(text, kTextLen, "not removed");
}

/// Seconds between now and the file's date (normalising the date in place).
long file_age(Date* date) {
  long fsecs = DATE_num_sec(date);
  long csecs = 0;
  DATE_get_time(&csecs);
  return csecs - fsecs;
}

// clang-format off
/// The output keywords, in the order they are tested.
enum class Item {
  kFile, kHdrFile, kDate, kValid, kYear, kMon, kMonth, kDay, kHour, kSeq, kRemove, kExist,
  kSize, kPrev, kNext, kLabel, kTime, kDiff, kSdiff, kMdiff, kHdiff, kDdiff, kTemplate
};
// clang-format on

/// The output keywords, tested in this order: whole words ignoring case, "seq" and "del" by
/// their first three letters, "ex" by its first two.
struct OutputRow {
  const char* name;
  int prefix;  // 0: the whole word
  Item item;
};
constexpr OutputRow kOutputRows[] = {
    {"file", 0, Item::kFile},   {"hdrfile", 0, Item::kHdrFile}, {"date", 0, Item::kDate},
    {"valid", 0, Item::kValid}, {"year", 0, Item::kYear},       {"mon", 0, Item::kMon},
    {"month", 0, Item::kMonth}, {"day", 0, Item::kDay},         {"hour", 0, Item::kHour},
    {"seq", 3, Item::kSeq},     {"rm", 0, Item::kRemove},       {"del", 3, Item::kRemove},
    {"ex", 2, Item::kExist},    {"size", 0, Item::kSize},       {"prev", 0, Item::kPrev},
    {"next", 0, Item::kNext},   {"label", 0, Item::kLabel},     {"time", 0, Item::kTime},
    {"diff", 0, Item::kDiff},   {"sdiff", 0, Item::kSdiff},     {"mdiff", 0, Item::kMdiff},
    {"hdiff", 0, Item::kHdiff}, {"ddiff", 0, Item::kDdiff},
};

/// Which keyword a word of the "output" list selects; any other word is a label template.
/// Decided once, before the walk, rather than for every file.
Item classify(const char* word) {
  for (const OutputRow& row : kOutputRows) {
    bool match =
        row.prefix ? strnicmp(word, row.name, row.prefix) == 0 : stricmp(word, row.name) == 0;
    if (match) return row.item;
  }
  return Item::kTemplate;
}

/// Produce the value of one output item into `text`; an item that writes nothing leaves
/// the previous value.
void produce(Item item, const char* word, const char* file, Date* date, const Settings& s,
             char* text) {
  const int fhour = static_cast<int>(s.fhour);
  switch (item) {
    case Item::kFile:
      copy_string(text, kTextLen, file);
      break;
    case Item::kHdrFile:
      FILE_hdr_set_date(date, text);
      break;
    case Item::kDate:
      DATE_make_label(date, text, kTextLen);
      break;
    case Item::kValid:
      DATE_make_label_valid_time(fhour, date, text, kTextLen);
      break;
    case Item::kYear:
      snprintf(text, kTextLen, "%d", date->year);
      break;
    case Item::kMon:
      snprintf(text, kTextLen, "%d", date->month);
      break;
    case Item::kMonth: {
      const char* name = DATE_month_upper(date->month);
      if (*name)
        snprintf(text, kTextLen, "%3s", name);
      else
        text[0] = '\0';
      break;
    }
    case Item::kDay:
      snprintf(text, kTextLen, "%2.2d", date->day);
      break;
    case Item::kHour:
      snprintf(text, kTextLen, "%2.2d", date->hour);
      break;
    case Item::kSeq:
      DATE_make_seq(date, text);
      break;
    case Item::kRemove:
      remove_file(file, text);
      break;
    case Item::kExist:
      copy_string(text, kTextLen, FILE_exist(file) ? "exist" : "not found");
      break;
    case Item::kSize:
      snprintf(text, kTextLen, "%ld", FILE_size(file));
      break;
    case Item::kPrev:
      FILE_prev_file(text);
      break;
    case Item::kNext:
      FILE_next_file(text);
      break;
    case Item::kLabel:
      DATE_make_label_for_time_mod(fhour, s.mod_str, date, text, kTextLen);
      break;
    case Item::kTime:
      snprintf(text, kTextLen, "%ld", DATE_num_sec(date));
      break;
    case Item::kDiff:
      snprintf(text, kTextLen, "%.0f", static_cast<double>(file_age(date)) / 3600.0);
      break;
    case Item::kSdiff:
      snprintf(text, kTextLen, "%ld", file_age(date));
      break;
    case Item::kMdiff:
      snprintf(text, kTextLen, "%.1f", static_cast<double>(file_age(date)) / 60.0);
      break;
    case Item::kHdiff:
      snprintf(text, kTextLen, "%.1f", static_cast<double>(file_age(date)) / 3600.0);
      break;
    case Item::kDdiff:
      snprintf(text, kTextLen, "%.1f", static_cast<double>(file_age(date)) / 86400.0);
      break;
    case Item::kTemplate:
      DATE_format_label(text, word, fhour, s.mod_str, date, kTextLen);
      break;
  }
}

}  // namespace

const res_type* VEKFILE_keys() { return kKeys; }

const char* VEKFILE_output_word(int index) {
  constexpr int count = static_cast<int>(sizeof kOutputRows / sizeof kOutputRows[0]);
  return index >= 0 && index < count ? kOutputRows[index].name : nullptr;
}

int VEKFILE_run(int argc, char** argv) {
  MESS_set(0, 0xC0);
  RES_init(argc, argv, kKeys, kPositional);

  if (FLAG_help()) {
    char prog[RES_PROG_LEN];
    RES_get_progname(prog, sizeof prog);
    MESS_print(MESS_PRINT, "%s: This program determines a VEK file name\n", prog);
    RES_help_print(prog, kKeys, kPositional);
    VEK_exit(0);
  }

  // Questions about the program itself (its version, the words the shell completes) are
  // answered before any file is looked at, and end the run.
  if (int status = 0; PARAM_answer(&status)) return status;

  Settings settings;
  PARAM_apply(settings.params);
  // The check reads the whole convention file itself, so no type is selected first.
  if (settings.params.lint) return LINT_run(settings.params.json);

  char dat[] = "dat";
  FILE_set_name(dat);
  apply_in_file();

  ValueList output("output");
  char file_word[] = "file";
  char* default_words[] = {file_word};
  int word_count = output.count > 0 ? output.count : 1;
  char** words = output.count > 0 ? output.values : default_words;
  std::vector<Item> items;
  for (int i = 0; i < word_count; i++) items.push_back(classify(words[i]));

  apply_keys(settings);
  MESS_print_prog("VEK FILE DETERMINATION");

  char file[FILE_NAME_LEN] = "";
  FILE_get_file_only("Enter the filename: ", file);

  Date date;
  DATE_init(&date);
  FILE_get_date(&date);
  FILE_first(&date);

  static char text[kTextLen];
  const bool show_prefix = MESS_check(MESS_OUT2) != 0;
  while (FILE_get_next(file)) {
    FILE_reset_time();
    FILE_get_date(&date);
    if (settings.params.exist_only && !FILE_exist(file)) continue;

    if (show_prefix) MESS_print(MESS_OUT2, "%s: ", file);
    copy_string(text, sizeof text, file);
    for (int i = 0; i < word_count; i++) {
      if (i > 0) MESS_print(MESS_PRINT, " ");
      produce(items[i], words[i], file, &date, settings, text);
      MESS_print(MESS_PRINT, "%s", text);
    }
    MESS_print(MESS_PRINT, "\n");
  }
  return 0;
}
