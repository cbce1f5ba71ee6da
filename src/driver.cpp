// The vekfile program: reads its settings, selects the name convention and keys, settles the
// first file, walks the series and prints one line of the requested items (name, labels,
// existence, size, neighbours, ages...) per file.
#include "vek/driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "lint.h"
#include "mess_route.h"
#include "operations.h"
#include "owners.h"
#include "params.h"
#include "presence.h"
#include "record.h"
#include "remote.h"
#include "strict.h"
#include "vek/status.h"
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
  int exists = -1;                      // whether the file of the line exists, when already known
  std::set<std::string> unread_warned;  // given names already reported as unreadable
  const char* unread = nullptr;         // the unread given name behind the current file, or null
};

/// Whether a type the user named gave no template: it is no template itself (no % field)
/// and the convention file is missing or has no line for it. "none", @names and the
/// standard-stream names ask for names used as given.
bool type_without_template(const char* type, int found) {
  if (found || stricmp(type, "none") == 0 || type[0] == '@' || FILE_is_stdio(type)) return false;
  return std::strchr(FILE_get_conv(), '%') == nullptr;
}

void apply_in_file(std::vector<TypeChoice>& choices) {
  const WordList types = WordList::values("in_file");
  for (int i = 0; i < types.count(); i++) {
    char* type = types[i];
    if (stricmp(type, "vek") == 0)
      FLAG_set(FLAG_IN_FILE, FLAG_IN_FILE_VEK);
    else if (stricmp(type, "cdf") == 0)
      FLAG_set(FLAG_IN_FILE, FLAG_IN_FILE_CDF);
    else if (stricmp(type, "cdf2") == 0)
      FLAG_set(FLAG_IN_FILE, FLAG_IN_FILE_CDF2);
    const int found = FILE_set_name(type);  // cuts the key settings off `type`
    const bool no_template = type_without_template(type, found);
    if (no_template) STATUS_note(STATUS_CONFIG);
    choices.push_back({type, no_template, FILE_get_match() == 2 && FILE_get_ext()[0] == '\0'});
  }
}

// A key value longer than a key holds would be cut, and the cut value names another file
// (member 12 becomes member 1), so such a value stops the run before anything is walked.
bool keys_fit() {
  struct Key {
    const char* resource;
    char letter;
  };
  static constexpr Key kKeyResources[] = {
      {"model", 'x'}, {"time", 'f'}, {"level", 'l'}, {"variable", 'v'}};
  bool fit = true;
  for (const Key& k : kKeyResources) {
    const char* value = RES_get(k.resource);
    if (value && strlen(value) > FILE_KEY_LEN - 1) {
      MESS_print(MESS_WARN, "vekfile: %s (key %c) longer than %d characters refused: %s\n",
                 k.resource, k.letter, static_cast<int>(FILE_KEY_LEN - 1), value);
      fit = false;
    }
  }
  return fit;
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

/// "rm"/"del" on a name that stands for a date the program does not have (one made from a
/// given name its template could not read) is refused, with one warning for each such name.
/// Returns whether it was refused.
bool refuse_unread(char* text, Settings& s) {
  const char* unread = s.unread;
  if (!unread) return false;
  if (s.unread_warned.insert(unread).second)
    MESS_print(MESS_WARN, "vekfile: %s cannot be read by the template %s: nothing removed\n",
               unread, FILE_get_conv());
  copy_string(text, kTextLen, "not removed");
  STATUS_note(STATUS_FAILURE);
  return true;
}

/// "rm"/"del" of a remote file: nothing is ever sent to remove one. Returns false for a
/// local name.
bool refuse_remote(const char* file, char* text) {
  if (!REMOTE_is_url(file)) return false;
  REMOTE_refuse_remove(file);
  STATUS_note(STATUS_FAILURE);
  copy_string(text, kTextLen, "not removed");
  return true;
}

/// "rm"/"del": report what really happened. A standard-stream name is never a disk file to
/// remove, so it is refused rather than unlinking a file that happens to carry that name.
void remove_file(const char* file, char* text) {
  if (refuse_remote(file, text)) return;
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
  STATUS_note(STATUS_FAILURE);
}

/// Seconds between now and the file's date (normalising the date in place).
long file_age(Date* date) {
  long fsecs = DATE_num_sec(date);
  long csecs = 0;
  DATE_get_time(&csecs);
  return csecs - fsecs;
}

// ---- Dates in ISO 8601

/// How much of a date is known: 0 no year, 1 the year, 2 the month, 3 the day, 4 the hour.
int date_precision(const Date& d) {
  if (d.year == VEK_MISSING) return 0;
  if (d.month == VEK_MISSING) return 1;
  if (d.day == VEK_MISSING) return 2;
  return d.hour == VEK_MISSING ? 3 : 4;
}

/// Seconds of the start of the date's period: the fields it lacks at their first value.
/// Works on a copy, so later items of the line see the date as it was.
long period_start(const Date& d, int precision) {
  Date c = d;
  if (precision < 2) c.month = 1;
  if (precision < 3) c.day = 1;
  if (precision < 4) c.hour = 0;
  if (c.min == VEK_MISSING) c.min = 0;
  if (c.sec == VEK_MISSING) c.sec = 0;
  return DATE_num_sec(&c);
}

char* put_digits(char* p, int value, int width) {
  for (int i = width - 1; i >= 0; i--, value /= 10) p[i] = static_cast<char>('0' + value % 10);
  return p + width;
}

/// `secs` in UTC as 2026-12-07T12:00:00Z, or cut to the precision: 2026-12-07, 2026-12,
/// 2026. Returns false (text empty) when the time cannot be broken down.
bool iso_text(long secs, int precision, char* text) {
  Date d;
  DATE_get_gmdate(&secs, &d);
  if (d.year < 0 || d.year > 9999) {
    text[0] = '\0';
    return false;
  }
  char* p = put_digits(text, d.year, 4);
  if (precision >= 2) *p++ = '-', p = put_digits(p, d.month, 2);
  if (precision >= 3) *p++ = '-', p = put_digits(p, d.day, 2);
  if (precision >= 4) {
    *p++ = 'T';
    p = put_digits(p, d.hour, 2);
    *p++ = ':';
    p = put_digits(p, d.min, 2);
    *p++ = ':';
    p = put_digits(p, d.sec, 2);
    *p++ = 'Z';
  }
  *p = '\0';
  return true;
}

/// The forecast hour of a time code (its last three digits; 800 and 900 stand for 0, and
/// no time at all counts as 0).
long forecast_hours(long code) {
  if (code == VEK_MISSING) return 0;
  long b = code % 1000;
  return b == 800 || b == 900 ? 0 : b;
}

/// The file's modification time, or false when it cannot be examined.
bool modified_at(const char* file, long& secs) {
  if (REMOTE_is_url(file)) {
    secs = REMOTE_stat(file).mtime;
    return secs != -1;
  }
  struct stat sb;
  if (FILE_is_stdio(file) || stat(file, &sb) != 0) return false;
  secs = static_cast<long>(sb.st_mtime);
  return true;
}

// clang-format off
/// The output keywords, in the order they are tested.
enum class Item {
  kFile, kHdrFile, kDate, kValid, kYear, kMon, kMonth, kDay, kHour, kSeq, kRemove, kExist,
  kSize, kPrev, kNext, kLabel, kTime, kDiff, kSdiff, kMdiff, kHdiff, kDdiff,
  kIso, kValidIso, kMtime, kLag, kTemplate
};
// clang-format on

/// The output keywords, tested in this order: whole words ignoring case, "seq" and "del" by
/// their first three letters, "ex" by its first two.
struct OutputRow {
  const char* name;
  int prefix;  // 0: the whole word
  Item item;
};

// The original output keywords come first; "iso", "valid_iso", "mtime" and "lag"
// are whole words that were label templates before, and none begins like a prefix row.
// clang-format off
constexpr OutputRow kOutputRows[] = {
    {"file", 0, Item::kFile},   {"hdrfile", 0, Item::kHdrFile}, {"date", 0, Item::kDate},
    {"valid", 0, Item::kValid}, {"year", 0, Item::kYear},       {"mon", 0, Item::kMon},
    {"month", 0, Item::kMonth}, {"day", 0, Item::kDay},         {"hour", 0, Item::kHour},
    {"seq", 3, Item::kSeq},     {"rm", 0, Item::kRemove},       {"del", 3, Item::kRemove},
    {"ex", 2, Item::kExist},    {"size", 0, Item::kSize},       {"prev", 0, Item::kPrev},
    {"next", 0, Item::kNext},   {"label", 0, Item::kLabel},     {"time", 0, Item::kTime},
    {"diff", 0, Item::kDiff},   {"sdiff", 0, Item::kSdiff},     {"mdiff", 0, Item::kMdiff},
    {"hdiff", 0, Item::kHdiff}, {"ddiff", 0, Item::kDdiff},     {"iso", 0, Item::kIso},
    {"valid_iso", 0, Item::kValidIso}, {"mtime", 0, Item::kMtime}, {"lag", 0, Item::kLag},
};
// clang-format on

/// Which keyword a word of the "output" list selects; any other word is a label template.
/// Decided once, before the walk, rather than for every file.
Item classify(const char* word) {
  // A word with a '%' field is a label template even when it begins with "del" (Delayed-%H):
  // a label must never delete a file.
  if (strnicmp(word, "del", 3) == 0 && strchr(word, '%')) return Item::kTemplate;
  for (const OutputRow& row : kOutputRows) {
    bool match =
        row.prefix ? strnicmp(word, row.name, row.prefix) == 0 : stricmp(word, row.name) == 0;
    if (match) return row.item;
  }
  return Item::kTemplate;
}

ItemValue number_value(long n) { return {ValueKind::kNumber, n, false}; }
/// A date field: a number, or no value when it is not set.
ItemValue field_value(int n) {
  return n == VEK_MISSING ? ItemValue{ValueKind::kNull, 0, false} : number_value(n);
}
constexpr ItemValue kText{ValueKind::kText, 0, false};
constexpr ItemValue kNull{ValueKind::kNull, 0, false};
constexpr ItemValue kNumberText{ValueKind::kNumberText, 0, false};

/// The value of "iso" or "valid_iso", `hours` after the file's date.
ItemValue iso_value(const Date* date, long hours, char* text) {
  const int precision = date_precision(*date);
  if (precision == 0) {
    text[0] = '\0';
    return kNull;
  }
  return iso_text(period_start(*date, precision) + hours * 3600, precision, text) ? kText : kNull;
}

/// "rm"/"del" with the "dry" word: nothing is deleted; the line says what would happen.
void dry_remove(const char* file, char* text) {
  if (refuse_remote(file, text)) return;
  const char* what = FILE_is_stdio(file) ? "not removed"
                     : FILE_exist(file)  ? "would remove"
                                         : "not found";
  copy_string(text, kTextLen, what);
}

/// One step of the walk: a name, its date and lead, and the unread given name behind it ("" for
/// none).
struct Step {
  std::string file;
  Date date;
  int lead;
  std::string unread;
};

/// Hands out the steps of the walk. A walk of remote files is read ahead a batch at a time and
/// the batch probed at once, so each line finds its answers ready; a local walk is read one
/// step at a time, exactly as the lines are made.
class Walk {
 public:
  Walk(OpsWalk& walk, bool probe_ahead) : walk_(walk), probe_ahead_(probe_ahead) {}
  bool next(char* file, Date& date, int& lead) {
    if (!probe_ahead_) return walk_.next(file, date, lead);
    if (ahead_.empty() && !fill()) return false;
    current_ = std::move(ahead_.front());
    ahead_.pop_front();
    copy_string(file, FILE_NAME_LEN, current_.file.c_str());
    date = current_.date;
    lead = current_.lead;
    return true;
  }
  /// The unread given name behind the file last handed out, or null.
  const char* unread() const {
    if (!probe_ahead_) return FILE_unread_name();
    return current_.unread.empty() ? nullptr : current_.unread.c_str();
  }

 private:
  bool fill() {
    const size_t batch = static_cast<size_t>(REMOTE_conns()) * 8;
    char name[FILE_NAME_LEN];
    while (!ended_ && ahead_.size() < batch) {
      Step step{"", {}, -1, ""};
      if (!walk_.next(name, step.date, step.lead)) {
        ended_ = true;
        break;
      }
      step.file = name;
      if (const char* unread = FILE_unread_name()) step.unread = unread;
      ahead_.push_back(std::move(step));
    }
    std::vector<std::string> remote;
    for (const Step& step : ahead_)
      if (REMOTE_is_url(step.file.c_str())) remote.push_back(step.file);
    REMOTE_prefetch(remote);
    return !ahead_.empty();
  }
  OpsWalk& walk_;
  bool probe_ahead_;
  bool ended_ = false;
  std::deque<Step> ahead_;
  Step current_{"", {}, -1, ""};
};

// What went wrong writing standard output: the first error's errno, 0 while none.
int output_error = 0;

/// The lines of a walk that prints only names, gathered in one block and written in large
/// pieces: nothing of the message layer comes between them (see mess_plain_stdout).
class NameLines {
 public:
  /// Lines of at most this many names take the block.
  static constexpr int kMaxNames = 16;
  /// Add the line of `copies` times `name` (of `len` bytes, at the start of a buffer of
  /// FILE_NAME_LEN bytes), blank-separated. True when the block was written out first, so
  /// that a write error can be looked for.
  bool add(const char* name, size_t len, int copies) {
    bool wrote = false;
    if (used_ + (len + 1) * static_cast<size_t>(copies) + kShortName > kBlockLen) {
      flush();
      wrote = true;
    }
    char* at = block_ + used_;
    for (int i = 0; i < copies; i++) {
      if (i > 0) *at++ = ' ';
      // A short name moves as one block of fixed size, cheaper than a copy of measured
      // length: the bytes after it are overwritten by what follows.
      if (len < kShortName)
        std::memcpy(at, name, kShortName);
      else
        std::memcpy(at, name, len);
      at += len;
    }
    *at++ = '\n';
    used_ = static_cast<size_t>(at - block_);
    return wrote;
  }
  /// Write the block out. A block that does not go out keeps its reason: nothing is left
  /// buffered that a later flush could fail on again.
  void flush() {
    errno = 0;
    if (used_ > 0 && fwrite_unlocked(block_, 1, used_, stdout) != used_ && output_error == 0)
      output_error = errno != 0 ? errno : EIO;
    used_ = 0;
  }

 private:
  static constexpr size_t kBlockLen = 1 << 16;
  static constexpr size_t kShortName = 32;
  static_assert(kShortName <= FILE_NAME_LEN);
  static_assert(kBlockLen >= kMaxNames * FILE_NAME_LEN + kShortName);
  static char block_[kBlockLen];
  size_t used_ = 0;
};
char NameLines::block_[NameLines::kBlockLen];

/// Whether the line looks at the files themselves (existence, size, time).
bool looks_at_files(const std::vector<Item>& items) {
  for (Item item : items)
    if (item == Item::kExist || item == Item::kSize || item == Item::kMtime || item == Item::kLag)
      return true;
  return false;
}

/// Produce the value of one output item into `text` and say how records carry it; an item
/// that writes nothing leaves the previous text.
ItemValue produce(Item item, const char* word, const char* file, Date* date, Settings& s,
                  char* text) {
  const int fhour = static_cast<int>(s.fhour);
  switch (item) {
    case Item::kFile:
      copy_string(text, kTextLen, file);
      return kText;
    case Item::kHdrFile:
      return FILE_hdr_set_date(date, text) ? kText : kNull;
    case Item::kDate:
      DATE_make_label(date, text, kTextLen);
      return kText;
    case Item::kValid:
      DATE_make_label_valid_time(fhour, date, text, kTextLen);
      return kText;
    case Item::kYear:
      snprintf(text, kTextLen, "%d", date->year);
      return field_value(date->year);
    case Item::kMon:
      snprintf(text, kTextLen, "%d", date->month);
      return field_value(date->month);
    case Item::kMonth: {
      const char* name = DATE_month_upper(date->month);
      if (*name)
        snprintf(text, kTextLen, "%3s", name);
      else
        text[0] = '\0';
      return kText;
    }
    case Item::kDay:
      snprintf(text, kTextLen, "%2.2d", date->day);
      return field_value(date->day);
    case Item::kHour:
      snprintf(text, kTextLen, "%2.2d", date->hour);
      return field_value(date->hour);
    case Item::kSeq:
      DATE_make_seq(date, text);
      return kText;
    case Item::kRemove:
      if (refuse_unread(text, s)) return kText;
      if (s.params.dry)
        dry_remove(file, text);
      else
        remove_file(file, text);
      return kText;
    case Item::kExist: {
      const bool there = (s.exists >= 0 ? s.exists : PRESENCE_exists(file)) != 0;
      copy_string(text, kTextLen, there ? "exist" : "not found");
      return {ValueKind::kBool, 0, there};
    }
    case Item::kSize: {
      const long size = FILE_size(file);
      snprintf(text, kTextLen, "%ld", size);
      return size < 0 ? kNull : number_value(size);
    }
    case Item::kPrev:
      FILE_prev_file(text);
      return text[0] ? kText : kNull;
    case Item::kNext:
      FILE_next_file(text);
      return text[0] ? kText : kNull;
    case Item::kLabel:
      DATE_make_label_for_time_mod(fhour, s.mod_str, date, text, kTextLen);
      return kText;
    case Item::kTime: {
      const long secs = DATE_num_sec(date);
      snprintf(text, kTextLen, "%ld", secs);
      return number_value(secs);
    }
    case Item::kDiff:
      snprintf(text, kTextLen, "%.0f", static_cast<double>(file_age(date)) / 3600.0);
      return kNumberText;
    case Item::kSdiff: {
      const long age = file_age(date);
      snprintf(text, kTextLen, "%ld", age);
      return number_value(age);
    }
    case Item::kMdiff:
      snprintf(text, kTextLen, "%.1f", static_cast<double>(file_age(date)) / 60.0);
      return kNumberText;
    case Item::kHdiff:
      snprintf(text, kTextLen, "%.1f", static_cast<double>(file_age(date)) / 3600.0);
      return kNumberText;
    case Item::kDdiff:
      snprintf(text, kTextLen, "%.1f", static_cast<double>(file_age(date)) / 86400.0);
      return kNumberText;
    case Item::kIso:
      return iso_value(date, 0, text);
    case Item::kValidIso:
      return iso_value(date, forecast_hours(s.fhour), text);
    case Item::kMtime: {
      long secs = 0;
      if (modified_at(file, secs) && iso_text(secs, 4, text)) return kText;
      text[0] = '\0';
      return kNull;
    }
    case Item::kLag: {
      long secs = 0;
      const int precision = date_precision(*date);
      text[0] = '\0';
      if (precision == 0 || !modified_at(file, secs)) return kNull;
      const long lag = secs - period_start(*date, precision);
      snprintf(text, kTextLen, "%ld", lag);
      return number_value(lag);
    }
    case Item::kTemplate:
      DATE_format_label(text, word, fhour, s.mod_str, date, kTextLen);
      return kText;
  }
  return kText;
}

// ---- Standard output

/// A standard descriptor that is closed would be taken by the next file opened, and the
/// results written into it. It gets /dev/null instead: read-only for standard output, so
/// that writing the results still fails (EBADF) and is reported as a write error.
void guard_standard_descriptors() {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int made = open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
    if (made >= 0 && made != fd) {
      dup2(made, fd);
      close(made);
    }
  }
}

/// True once standard output has failed; the reason is kept. errno may have been changed
/// since the failed write (a stat, for example), so the reason is asked again by a flush of
/// what is still buffered.
bool output_failed() {
  if (output_error != 0) return true;
  if (!ferror(stdout)) return false;
  clearerr(stdout);
  errno = 0;
  if (fflush(stdout) == 0 || errno == 0) errno = EIO;
  output_error = errno;
  return true;
}

/// At exit, as the core utilities do: results that could not be written are a failure.
/// A closed pipe ends the program as the signal would have, quietly.
void check_output_at_exit() {
  if (!output_failed()) {
    errno = 0;
    if (fflush(stdout) == 0) return;
    output_error = errno ? errno : EIO;
  }
  if (output_error == EPIPE) {
    signal(SIGPIPE, SIG_DFL);
    raise(SIGPIPE);
  }
  char prog[RES_PROG_LEN];
  RES_get_progname(prog, sizeof prog);
  fprintf(stderr, "%s: write error: %s\n", prog, strerror(output_error));
  _exit(VEK_STATUS_FAILED);
}

// ---- Ending a walk that deletes files

// The signal that asked a deleting walk to stop; 0 while none has.
volatile sig_atomic_t stop_signal = 0;

void note_stop(int sig) { stop_signal = sig; }

/// While a walk deletes files, SIGINT and SIGTERM only ask it to stop: the walk ends between
/// two files, once the line of the last file deleted is out, so no deletion goes unrecorded.
/// The former handlers come back at the end of the scope.
class StopBetweenFiles {
 public:
  explicit StopBetweenFiles(bool active) : active_(active) {
    if (!active_) return;
    stop_signal = 0;
    struct sigaction sa {};
    sa.sa_handler = note_stop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // an interrupted write of a line goes on to its end
    sigaction(SIGINT, &sa, &old_int_);
    sigaction(SIGTERM, &sa, &old_term_);
  }
  ~StopBetweenFiles() {
    if (!active_) return;
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
  }
  StopBetweenFiles(const StopBetweenFiles&) = delete;
  StopBetweenFiles& operator=(const StopBetweenFiles&) = delete;
  /// The exit status of a walk that was asked to stop (128 + the signal), or 0.
  int stopped() const { return active_ && stop_signal ? 128 + stop_signal : 0; }

 private:
  bool active_;
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
};

/// The rest of a walk of names only, from `name` (of `len` bytes) on, a block at a time;
/// each line is `copies` times the name.
void write_name_lines(OpsWalk& walk, const StopBetweenFiles& stop, int copies, const char* name,
                      size_t len) {
  NameLines lines;
  do {
    if (lines.add(name, len, copies) && output_failed()) break;
  } while (!stop.stopped() && (name = walk.next_name(len)));
  lines.flush();
}

/// Print a whole record line through the message layer, so that levels and routing apply
/// as to the plain line. Records hold no NUL: JSON escapes it and names cannot hold one.
void print_record_line(const std::string& line) { MESS_print(MESS_PRINT, "%s", line.c_str()); }

}  // namespace

const res_type* VEKFILE_keys() { return kKeys; }

const char* VEKFILE_output_word(int index) {
  constexpr int count = static_cast<int>(sizeof kOutputRows / sizeof kOutputRows[0]);
  return index >= 0 && index < count ? kOutputRows[index].name : nullptr;
}

int VEKFILE_run(int argc, char** argv) {
  guard_standard_descriptors();
  atexit(check_output_at_exit);
  MESS_set(MESS_SET_FILLED, MESS_WARN);  // print, errors and warnings until set otherwise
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
  if (PARAM_apply(settings.params) != 0) return VEK_STATUS_USAGE;
  REMOTE_configure(settings.params.conns, settings.params.timeout);
  // The check reads the whole convention file itself, so no type is selected first.
  if (settings.params.lint) return LINT_run(settings.params.format == Params::Format::kJson);

  char dat[] = "dat";
  FILE_set_name(dat);
  std::vector<TypeChoice> types;
  apply_in_file(types);
  // Refusals that stop the run before it starts: nothing is walked, nothing deleted.
  if (FILE_key_refused() || !keys_fit()) return VEK_STATUS_USAGE;

  const Params& params = settings.params;
  if (params.has_valid && !params.has_leads) {
    MESS_print(MESS_WARN, "vekfile: valid= needs leads= (the leads a run has)\n");
    return VEK_STATUS_USAGE;
  }
  OPS_prepare(params);

  const WordList output = WordList::values("output");
  char file_word[] = "file";
  char* default_words[] = {file_word};
  int word_count = output.count() > 0 ? output.count() : 1;
  char** words = output.count() > 0 ? output.words() : default_words;
  std::vector<Item> items;
  bool has_remove = false;
  for (int i = 0; i < word_count; i++) {
    items.push_back(classify(words[i]));
    has_remove = has_remove || items.back() == Item::kRemove;
  }

  apply_keys(settings);
  // A lead list takes the forecast key's place; "la" looks for the first lead.
  if (params.has_leads) FILE_set_key('f', params.leads.texts[0].c_str());

  if (params.strict) {
    StrictInput input;
    input.types = types;
    for (const OutputRow& row : kOutputRows) input.keywords.push_back(row.name);
    for (int i = 0; i < word_count; i++)
      if (items[i] == Item::kTemplate) input.templates.push_back(words[i]);
    if (strict_check(input) > 0) return VEK_STATUS_USAGE;
  }

  MESS_print_prog("VEK FILE DETERMINATION");

  char file[FILE_NAME_LEN] = "";
  FILE_get_file_only("Enter the filename: ", file);

  Date date;
  DATE_init(&date);
  FILE_get_date(&date);
  const Date start = date;
  if (FILE_first(&date) != 0) return VEK_STATUS_USAGE;  // a span too long to walk
  OpsWalk walk(params, start);
  if (params.wait_ms >= 0)
    if (int status = OPS_wait(params, walk)) return status;

  const bool records = params.format != Params::Format::kPlain;
  RecordWriter writer;
  if (records) {
    record_init(writer,
                params.format == Params::Format::kCsv ? RecordForm::kCsv : RecordForm::kJson, words,
                word_count);
    const std::string header = record_header(writer);
    if (!header.empty()) print_record_line(header);
  }
  // Whether each file exists is asked once, and only when something depends on it: a
  // deletion decides for itself, so with "rm" a file that was not there is no failure.
  const bool note_missing = params.status && !has_remove;
  const bool tallies = OPS_tallies(params);
  const bool need_exist =
      params.exist_only || params.missing_only || note_missing || tallies || params.settle_ms >= 0;

  static char text[kTextLen];
  // Plain lines: one text per item, each starting from the one before, as an item that
  // writes nothing shows the previous value (the file name for the first). The name itself
  // is shown as it stands, and the line goes out in one call.
  std::vector<std::array<char, kTextLen>> texts(word_count);
  std::vector<const char*> shown(word_count);
  const bool show_prefix = !records && MESS_check(MESS_OUT2) != 0;
  // One output line (or record) for a file of the walk.
  auto print_line = [&](const char* name, Date* line_date, int lead) {
    if (lead >= 0) settings.fhour = params.leads.hours[static_cast<size_t>(lead)];
    if (records) {
      record_begin(writer);
      for (int i = 0; i < word_count; i++) {
        text[0] = '\0';  // an item that writes nothing has no value in a record
        const ItemValue value = produce(items[i], words[i], name, line_date, settings, text);
        if (items[i] == Item::kRemove) settings.exists = -1;  // it may be gone now
        record_add(writer, i, text, value);
      }
      print_record_line(record_end(writer));
    } else {
      if (show_prefix) MESS_print(MESS_OUT2, "%s: ", name);
      const char* previous = name;
      for (int i = 0; i < word_count; i++) {
        if (items[i] == Item::kFile) {
          shown[i] = name;
        } else {
          char* item_text = texts[i].data();
          copy_string(item_text, kTextLen, previous);
          produce(items[i], words[i], name, line_date, settings, item_text);
          shown[i] = item_text;
        }
        if (items[i] == Item::kRemove) settings.exists = -1;  // it may be gone now
        previous = shown[i];
      }
      MESS_print_line(MESS_PRINT, shown.data(), word_count);
    }
  };

  Tally tally;
  StopBetweenFiles stop(has_remove);
  if (params.has_valid) {
    std::vector<OpsItem> found;
    int pick = OPS_pick_valid(params, walk, found, tallies ? &tally : nullptr);
    if (pick >= 0) {
      OpsItem& item = found[static_cast<size_t>(pick)];
      settings.unread = FILE_unread_name();
      print_line(item.file.c_str(), &item.date, item.lead);
    } else if (params.status) {
      STATUS_note(STATUS_MISSING);
    }
  } else {
    int lead = -1;
    const bool probe_ahead = REMOTE_is_url(file) && (need_exist || looks_at_files(items));
    Walk ahead(walk, probe_ahead);
    // Lines of names only, to a standard output that is no terminal and that nothing else
    // writes on meanwhile, skip the message layer and go out a block at a time.
    const bool names_only =
        !records && !show_prefix && !need_exist && !has_remove && !probe_ahead &&
        word_count <= NameLines::kMaxNames &&
        std::all_of(items.begin(), items.end(), [](Item i) { return i == Item::kFile; }) &&
        mess_plain_stdout(MESS_PRINT);
    if (names_only) {
      // The first line goes out as any other. From the second on, the lines go out a block
      // at a time, unless a terminal shows them as they come: a run of one name asks nothing
      // more of the system than before.
      const char* name = nullptr;
      size_t len = 0;
      for (long n = 0; !stop.stopped() && (name = walk.next_name(len)); n++) {
        // A given name its template could not read is the same for the whole walk: noted
        // once, with the first name, rather than for every name.
        if (n == 0 && FILE_unread_name()) STATUS_note(STATUS_FAILURE);
        if (n == 1 && !isatty(STDOUT_FILENO)) {
          write_name_lines(walk, stop, word_count, name, len);
          break;
        }
        print_line(name, &date, -1);
        if (output_failed()) break;
      }
    }
    while (!names_only && !stop.stopped() && ahead.next(file, date, lead)) {
      settings.unread = ahead.unread();
      // A name its template could not read is printed as before, but the run did not get
      // what it was asked for.
      if (settings.unread) STATUS_note(STATUS_FAILURE);
      settings.exists = -1;
      if (need_exist) {
        // One stat a file for the record and for "ex" and "exist" alike.
        const Probe probe = OPS_probe(file);
        settings.exists = probe.exists;
        if (tallies) OPS_tally(tally, params, date, lead, file, probe.found);
        if (!probe.exists && note_missing) STATUS_note(STATUS_MISSING);
        if (params.exist_only && !probe.exists) continue;
        if (params.missing_only && probe.exists) continue;
      }
      print_line(file, &date, lead);
      // With deletions, each line is out before the next file is deleted: a walk cut short
      // by a signal or a crash leaves the record of every file it removed.
      if (has_remove) fflush(nullptr);
      if (output_failed()) break;  // nobody receives the rest
    }
  }
  if (int status = stop.stopped()) return status;
  if (tallies) OPS_finish(params, tally, records && params.format == Params::Format::kJson);
  if (!params.status) {
    // Without "status" only the operations' own statuses (need, wait) reach the exit.
    STATUS_clear(STATUS_MISSING);
    STATUS_clear(STATUS_FAILURE);
    STATUS_clear(STATUS_CONFIG);
  }
  return STATUS_result();
}
