// Names from dates and dates from names, over the convention in force: FILE_set_date and
// its header and offset forms build a name from the parsed template, FILE_set_file turns
// a name as typed into the concrete name and reads its date. The template language itself
// is in files_template.cpp; this file keeps the module state up to date around it.
#include <cstring>
#include <string>

#include "files_state.h"
#include "files_template.h"
#include "vek/date.h"
#include "vek/files.h"
#include "vek/mess.h"
#include "vek/string.h"
#include "vek/system.h"

namespace naming {
namespace {

constexpr long kSecondsPerDay = 86400;

// The directory part of the user's own full name, when new names take their directories
// from it. False when there is none; a name in / gives an empty path.
bool extracted_path(std::string& path) {
  path.clear();
  if (!state.filename_given || !FILE_fullpath(state.filename)) return false;
  int n = 0;
  for (const char* p = state.conv; *p; ++p)
    if (*p == '/' || *p == ':') ++n;
  long remembered = -1;
  for (long i = static_cast<long>(std::strlen(state.filename)) - 1; i >= 0 && n > 0; --i) {
    if (state.filename[i] == '/' || (i == 1 && state.filename[i] == ':')) {
      --n;
      remembered = i;
    }
  }
  if (remembered < 0) return false;
  path.assign(state.filename, static_cast<size_t>(remembered));
  MESS_print(MESS_DEBUG_C, "Extracted path: %s\n", path.c_str());
  return true;
}

// A name taken as it stands rather than built: the last name, or "filename" when none.
Built take_last_name(char* out_file, bool always) {
  if (out_file != state.filename)
    copy_string(out_file, FILE_NAME_LEN,
                always && state.filename[0] == '\0' ? "filename" : state.filename);
  else if (always && state.filename[0] == '\0')
    copy_string(out_file, FILE_NAME_LEN, "filename");
  state.filename_given = true;
  return Built::kElsewhere;
}

// The date of time `t`, broken down once per day: the names of a walk mostly share a day.
void break_down(long t, Date& date) {
  if (state.day_known && t >= state.day_start && t - state.day_start < kSecondsPerDay) {
    const int rest = static_cast<int>(t - state.day_start);
    const int hour = rest / 3600;
    const int min = (rest - hour * 3600) / 60;
    date = state.day;
    date.hour = hour;
    date.min = min;
    date.sec = rest - hour * 3600 - min * 60;
    return;
  }
  DATE_get_gmdate(&t, &date);
  state.day_known = date.year != VEK_MISSING;
  state.day = date;
  state.day_start = t - (date.hour * 3600L + date.min * 60L + date.sec);
}

}  // namespace

// Names are made for the years 1 to 9999 only: %Y has four digits, so year 20260 would be
// written as 2026, and a year below 1 as the "0000" of an unknown year. Nothing is made, and
// a walk ends there.
Built refuse_outside_years(char* out_file) {
  MESS_print(MESS_WARN, "vekfile: a date outside the years %d to %d has no name\n", FILE_FIRST_YEAR,
             FILE_LAST_YEAR);
  out_file[0] = '\0';
  state.filename[0] = '\0';
  return Built::kRefused;
}

Built build_in_years(Date& date, char* out_file) {
  // A missing year here is what a time beyond any date breaks down to.
  return outside_years(date.year) ? refuse_outside_years(out_file)
                                  : build(Which::kName, &date, out_file);
}

// Names shorter than this are copied as a block of this size.
constexpr size_t kShortName = 32;

// Hand out a name made in `name`: its interval is kept for the latest-file search, and the
// name is both the caller's and the last name.
Built hand_out(NameBuffer& name, long interval, char* out_file) {
  state.late_off = interval;
  if (name.size() > FILE_NAME_LEN - 1) {
    out_file[0] = '\0';
    state.filename[0] = '\0';
    warn_too_long("FILE_set_date", std::string(name.c_str()) + (name.overflow() ? "..." : ""));
    return Built::kRefused;
  }
  const char* text = name.c_str();
  const size_t len = name.size();
  state.built_len = len;
  // A short name goes into the module's own buffer as one block of fixed size, cheaper
  // than a copy of measured length; both buffers are larger than the block.
  static_assert(kShortName <= FILE_NAME_LEN);
  if (len < kShortName)
    std::memcpy(state.filename, text, kShortName);
  else
    std::memcpy(state.filename, text, len + 1);
  if (out_file != state.filename) std::memcpy(out_file, text, len + 1);
  return Built::kTemplate;
}

// A name built token by token; `walkable`: into the walk's buffer, keeping the memo. Kept
// apart from build() so that a name that is only patched pays for none of this.
[[gnu::noinline]] Built build_afresh(const Template& tpl, const Date& date, bool walkable,
                                     char* out_file) {
  std::string path;
  const bool have_path = extracted_path(path);
  NameBuffer header;
  NameBuffer& name = walkable ? state.name : header;
  const NameInputs in{state.keys, state.ext, &state.preset, have_path ? &path : nullptr};
  const long interval =
      build_name(tpl, date, state.file_date, in, name, walkable ? &state.memo : nullptr);
  return hand_out(name, interval, out_file);
}

Built build(Which which, Date* datim, char* out_file) {
  if (state.conv[0] == '\0') return take_last_name(out_file, true);
  if (state.conv_is_stdio) {
    copy_string(out_file, FILE_NAME_LEN, "-");
    state.filename_given = false;
    return Built::kElsewhere;
  }
  state.late_off = VEK_MISSING;
  Date* date = datim ? datim : &state.file_date;
  if (datim) {
    Date& fd = state.file_date;
    fd.year = fd.month = fd.day = fd.hour = fd.min = VEK_MISSING;
  }
  if (date->year == VEK_MISSING && state.filename[0] != '\0')
    return take_last_name(out_file, false);
  // The year the name would stand for; an unknown one keeps its "0000" placeholder.
  const int year = state.preset.year != VEK_MISSING ? state.preset.year : date->year;
  if (year != VEK_MISSING && outside_years(year)) return refuse_outside_years(out_file);
  parse_templates();
  // The names of a walk come here; a header name, or one built over the last date itself,
  // goes by without the memo. A name of the same day as the last is only patched.
  const bool walkable = which == Which::kName && datim;
  long interval = VEK_MISSING;
  if (walkable &&
      step_name(state.tpl, *date, state.file_date, state.preset, state.memo, state.name, interval))
    return hand_out(state.name, interval, out_file);
  return build_afresh(which == Which::kHeader ? state.htpl : state.tpl, *date, walkable, out_file);
}

Built build_at(long start, long offset, char* out_file, bool trace) {
  const long t = start + offset;
  Date date;
  break_down(t, date);
  if (trace)
    MESS_print(MESS_DEBUG, "%ld %ld = %d %d %d %d\n", start, t, date.year, date.day, date.hour,
               date.min);
  return build_in_years(date, out_file);
}

long interval_or_default() { return state.late_off > 0 ? state.late_off : FILE_NO_INTERVAL_STEP; }

}  // namespace naming

using naming::Built;
using naming::state;
using naming::Which;

// ---- Building names from a date

int FILE_set_date(Date* datim, char* out_file) {
  if (!out_file) return -1;
  return static_cast<int>(naming::build(Which::kName, datim, out_file));
}

int FILE_hdr_set_date(Date* datim, char* out_file) {
  if (!out_file) return 0;
  Date copy = datim ? *datim : state.file_date;
  if (copy.year == VEK_MISSING) return 0;
  naming::build(Which::kHeader, &copy, out_file);
  return out_file[0] != '\0' ? 1 : 0;
}

long FILE_set_date_off(Date* datim, long offset, char* out_file) {
  if (!datim || !out_file) return 0;
  if (MESS_check(MESS_DEBUG)) DATE_print(MESS_DEBUG, datim);
  naming::build_at(DATE_num_sec(datim), offset, out_file, MESS_check(MESS_DEBUG) != 0);
  return offset / naming::interval_or_default();
}

long FILE_get_offset() { return naming::interval_or_default(); }

int FILE_get_date(Date* datim) {
  if (datim) *datim = state.file_date;
  return 0;
}

// ---- Decoding a given name

namespace {

// Write a decoded name, refusing one that would not fit.
int put_name(const std::string& name, char* out_file) {
  if (copy_string(out_file, FILE_NAME_LEN, name.c_str())) return 0;
  out_file[0] = '\0';
  naming::warn_too_long("FILE_set_file", name);
  return -1;
}

bool begins_with(const std::string& text, const char* word) {
  return strnicmp(text.c_str(), word, static_cast<int>(std::strlen(word))) == 0;
}

// Match a name against the template, taking its date, interval and extension.
// `fields_read` counts the date fields that the name really gave.
std::string match_name(const std::string& name, int& fields_read) {
  const naming::NameInputs in{state.keys, state.ext, &state.preset, nullptr};
  naming::parse_templates();
  naming::Decoded got = naming::decode_name(state.tpl, name, in);
  state.file_date = got.date;
  state.late_off = got.interval;
  copy_string(state.ext, sizeof state.ext, got.ext.c_str());
  fields_read = got.fields_read;
  return got.name;
}

}  // namespace

int FILE_set_file(const char* file, char* out_file) {
  if (!out_file) return -1;
  std::string name = file ? file : "";
  Date& fd = state.file_date;
  fd.year = fd.month = fd.day = fd.hour = fd.min = VEK_MISSING;

  state.unread[0] = '\0';
  // A current-file request keeps its '#' (a reference time or a search limit such as la#24);
  // on any other name a '#' after the first character starts a date suffix.
  const bool request = state.conv[0] != '\0' && FILE_is_request(name.c_str());
  size_t hash = request ? std::string::npos : name.find('#', 1);
  if (hash != std::string::npos) {
    naming::read_date_digits(name, hash + 1, state.preset);
    name.resize(hash);
  }
  // A name longer than a file name is refused before anything is made of it.
  if (name.size() > FILE_NAME_LEN - 1) return put_name(name, out_file);
  fd = state.preset;

  if (stricmp(name.c_str(), "exit") == 0) VEK_exit(0);
  if (!name.empty() && name[0] == '@') {
    state.filename_given = true;
    return put_name(name.substr(1), out_file);
  }
  if (FILE_is_stdio(name.c_str()) || (state.conv[0] != '\0' && state.conv_is_stdio))
    return put_name("-", out_file);
  if (state.conv[0] == '\0') {
    copy_string(state.filename, sizeof state.filename, name.c_str());
    state.filename_given = true;
    return put_name(name, out_file);
  }
  if (request) {
    naming::settle_current(begins_with(name, "cu") ? name.c_str() + 2 : name.c_str(), out_file);
    return out_file[0] != '\0' ? 0 : -1;
  }
  // From here on a template is in force and the date comes from the name: a name that does
  // not give every date field of the template is remembered, so that no file is deleted on
  // a date the program only made up.
  int fields_read = 0;
  std::string matched = name;
  if (stricmp(name.c_str(), "none") != 0 &&
      !(FILE_fullpath(state.conv) && FILE_fullpath(name.c_str())))
    matched = match_name(name, fields_read);
  naming::parse_templates();
  if (fields_read < naming::date_field_count(state.tpl))
    copy_string(state.unread, sizeof state.unread, name.c_str());
  return put_name(matched, out_file);
}

const char* FILE_unread_name() { return state.unread[0] != '\0' ? state.unread : nullptr; }
