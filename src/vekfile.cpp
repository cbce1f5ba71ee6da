// vekfile: works out the names of the package's data files. It reads its settings, selects
// the name convention and keys, settles the first file, walks the series and prints one line
// of the requested items (name, labels, existence, size, neighbours, ages...) per file.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "vek/vek.h"

namespace {

// The order of the keyed list is the order of the definition table, which decides which
// resource an abbreviated option selects.
constexpr res_type kKeys[] = {
    RES_help,     RES_batch,      RES_message,    RES_file_path,  RES_data_path,
    RES_con_path, RES_grid_path,  RES_raw_path,   RES_image_path, RES_watch_path,
    RES_text_path, RES_model_path, RES_sat_path,  RES_name_conv,  RES_in_file,
    RES_out_file, RES_file_param, RES_output,     RES_current,    RES_hour,
    RES_num_hour, RES_time,       RES_variable,   RES_level,      RES_model,
    RES_parameter, RES_null};
constexpr res_type kPositional[] = {RES_filenames, RES_null};

// The value of one output keyword: a full file name, any label, or a user template's result
// (cut to this size, never overrun).
constexpr size_t kTextLen = 1024;

constexpr M_type kPrint = 0x0000000F;
constexpr M_type kWarn = 0x000000C0;
constexpr M_type kOut2 = 0x000F0000;

struct Settings {
  bool exist_only = false;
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

void apply_parameters(Settings& s) {
  ValueList params("parameter");
  for (int i = 0; i < params.count; i++) {
    const char* p = params.values[i];
    if (stricmp(p, "exist") == 0)
      s.exist_only = true;
    else if (strnicmp(p, "tz", 2) == 0)
      DATE_set_TZ(strlen(p) >= 3 ? p + 3 : "");  // the third character is the separator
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
    MESS_print(kWarn, "vekfile: %s is a standard stream, not removed\n", file);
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
  MESS_print(kWarn, "vekfile: unable to remove %s: %s\n", file, strerror(err));
  copy_string(text, kTextLen, "not removed");
}

/// Seconds between now and the file's date (normalising the date in place).
long file_age(Date* date) {
  long fsecs = DATE_num_sec(date);
  long csecs = 0;
  DATE_get_time(&csecs);
  return csecs - fsecs;
}

/// Produce the value of one output keyword into `text`; a keyword that writes nothing
/// leaves the previous value.
void produce(const char* word, const char* file, Date* date, const Settings& s, char* text) {
  const int fhour = static_cast<int>(s.fhour);
  if (stricmp(word, "file") == 0) {
    copy_string(text, kTextLen, file);
  } else if (stricmp(word, "hdrfile") == 0) {
    FILE_hdr_set_date(date, text);
  } else if (stricmp(word, "date") == 0) {
    DATE_make_label(date, text, kTextLen);
  } else if (stricmp(word, "valid") == 0) {
    DATE_make_label_valid_time(fhour, date, text, kTextLen);
  } else if (stricmp(word, "year") == 0) {
    snprintf(text, kTextLen, "%d", date->year);
  } else if (stricmp(word, "mon") == 0) {
    snprintf(text, kTextLen, "%d", date->month);
  } else if (stricmp(word, "month") == 0) {
    const char* name = DATE_month_upper(date->month);
    if (*name)
      snprintf(text, kTextLen, "%3s", name);
    else
      text[0] = '\0';
  } else if (stricmp(word, "day") == 0) {
    snprintf(text, kTextLen, "%2.2d", date->day);
  } else if (stricmp(word, "hour") == 0) {
    snprintf(text, kTextLen, "%2.2d", date->hour);
  } else if (strnicmp(word, "seq", 3) == 0) {
    DATE_make_seq(date, text);
  } else if (stricmp(word, "rm") == 0 || strnicmp(word, "del", 3) == 0) {
    remove_file(file, text);
  } else if (strnicmp(word, "ex", 2) == 0) {
    copy_string(text, kTextLen, FILE_exist(file) ? "exist" : "not found");
  } else if (stricmp(word, "size") == 0) {
    snprintf(text, kTextLen, "%ld", FILE_size(file));
  } else if (stricmp(word, "prev") == 0) {
    FILE_prev_file(text);
  } else if (stricmp(word, "next") == 0) {
    FILE_next_file(text);
  } else if (stricmp(word, "label") == 0) {
    DATE_make_label_for_time_mod(fhour, s.mod_str, date, text, kTextLen);
  } else if (stricmp(word, "time") == 0) {
    snprintf(text, kTextLen, "%ld", DATE_num_sec(date));
  } else if (stricmp(word, "diff") == 0) {
    snprintf(text, kTextLen, "%.0f", static_cast<double>(file_age(date)) / 3600.0);
  } else if (stricmp(word, "sdiff") == 0) {
    snprintf(text, kTextLen, "%ld", file_age(date));
  } else if (stricmp(word, "mdiff") == 0) {
    snprintf(text, kTextLen, "%.1f", static_cast<double>(file_age(date)) / 60.0);
  } else if (stricmp(word, "hdiff") == 0) {
    snprintf(text, kTextLen, "%.1f", static_cast<double>(file_age(date)) / 3600.0);
  } else if (stricmp(word, "ddiff") == 0) {
    snprintf(text, kTextLen, "%.1f", static_cast<double>(file_age(date)) / 86400.0);
  } else {
    DATE_format_label(text, word, fhour, s.mod_str, date, kTextLen);
  }
}

}  // namespace

int main(int argc, char** argv) {
  MESS_set(0, 0xC0);
  RES_init(argc, argv, kKeys, kPositional);

  if (FLAG_help()) {
    char prog[RES_PROG_LEN];
    RES_get_progname(prog, sizeof prog);
    MESS_print(kPrint, "%s: This program determines a VEK file name\n", prog);
    RES_help_print(prog, kKeys, kPositional);
    VEK_exit(0);
  }

  char dat[] = "dat";
  FILE_set_name(dat);
  apply_in_file();

  Settings settings;
  apply_parameters(settings);

  ValueList output("output");
  char file_word[] = "file";
  char* default_words[] = {file_word};
  int word_count = output.count > 0 ? output.count : 1;
  char** words = output.count > 0 ? output.values : default_words;

  apply_keys(settings);
  MESS_print_prog("VEK FILE DETERMINATION");

  char file[FILE_NAME_LEN] = "";
  FILE_get_file_only("Enter the filename: ", file);

  Date date;
  DATE_init(&date);
  FILE_get_date(&date);
  FILE_first(&date);

  static char text[kTextLen];
  while (FILE_get_next(file)) {
    FILE_reset_time();
    FILE_get_date(&date);
    if (settings.exist_only && !FILE_exist(file)) continue;

    MESS_print(kOut2, "%s: ", file);
    copy_string(text, sizeof text, file);
    for (int i = 0; i < word_count; i++) {
      if (i > 0) MESS_print(kPrint, " ");
      produce(words[i], file, &date, settings, text);
      MESS_print(kPrint, "%s", text);
    }
    MESS_print(kPrint, "\n");
  }
  return 0;
}
