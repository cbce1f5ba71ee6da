// Dates of the package: the Date record and its calendar arithmetic in UTC, the time zone
// used for labels, the month and weekday names, and the date labels the tool prints (plain,
// valid-time, forecast wording, user templates and sequence keys).
#include "vek/date.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "vek/string.h"

namespace {

// Room for the zone name: a blank and up to four characters.
constexpr size_t kZoneLen = 7;

struct DateState {
  char tz_str[kZoneLen] = "Z";  // written after the hour in labels
  int tz_off = 0;               // seconds added to UTC for labels
  int tz_pm = 0;                // 0: 24-hour; 1: 12-hour AM/PM; -1: 12-hour and UTC in brackets
};
DateState state;

constexpr const char* kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr const char* kMonthsLc[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr const char* kDayOfWeek[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
constexpr int kNumDay[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int kNumDayLeap[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

const int* day_table(int year) { return DATE_is_leap(year) ? kNumDayLeap : kNumDay; }

const char* weekday_name(int wday) { return wday >= 0 && wday <= 6 ? kDayOfWeek[wday] : ""; }

// Leap years from year 1 up to and including `year` (year >= 0).
long long leap_years_through(long long year) { return year / 4 - year / 100 + year / 400; }

__attribute__((format(printf, 1, 2))) std::string formatted(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  va_copy(ap2, ap);
  int n = vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    vsnprintf(out.data(), out.size(), fmt, ap2);
    out.resize(static_cast<size_t>(n));
  }
  va_end(ap2);
  return out;
}

// A label into the caller's buffer, cut to fit.
void store(char* str, size_t size, const std::string& text) {
  copy_string(str, size, text.c_str());
}

// A time code taken apart: K the kind of period, A its start, B the forecast hour.
struct TimeCode {
  int k;
  int a;
  int b;
};

TimeCode split_code(int code) {
  if (code == VEK_MISSING) return {0, 0, VEK_MISSING};
  TimeCode t{code / 1000000, (code % 1000000) / 1000, code % 1000};
  if (t.a == 800 || t.a == 900) t.a = 0;
  if (t.b == 800 || t.b == 900) t.b = 0;
  return t;
}

// The hour the forecast wording shows.
int label_hour(const TimeCode& t) { return t.k > 5 ? t.a : t.b; }

// The 12-hour forms; `minute` below 0 leaves the minutes out.
std::string twelve_hour(int hour, int minute, const char* zone) {
  const char* half = hour >= 12 ? "PM" : "AM";
  int shown = hour % 12 == 0 ? 12 : hour % 12;
  if (minute < 0) return formatted("%d %s%s", shown, half, zone);
  return formatted("%d:%2.2d %s%s", shown, minute, half, zone);
}

// The hour text of a label. `minute` below 0: hour only. `padded` picks the two-digit
// 24-hour form of the date label over the plain one of the valid-time labels.
std::string hour_text(int hour, int minute, int utc_hour, int utc_minute, bool padded) {
  if (state.tz_pm == 0) {
    if (minute >= 0) return formatted("%2.2d%2.2d%s", hour, minute, state.tz_str);
    return formatted(padded ? "%2.2d%s" : "%d%s", hour, state.tz_str);
  }
  std::string text = twelve_hour(hour, minute, state.tz_str);
  if (state.tz_pm < 0) {
    text += minute >= 0 ? formatted(" [%2.2d%2.2dZ]", utc_hour, utc_minute)
                        : formatted(" [%2.2dZ]", utc_hour);
  }
  return text;
}

// The first two characters of a "%2.2d" form, so an escape always yields two characters.
std::string two_digits(int value) { return formatted("%2.2d", value).substr(0, 2); }

// The date label; with a zone offset the caller's record is normalised in place.
std::string date_label(Date* date) {
  Date copy = *date;
  Date utc = *date;
  if (state.tz_off != 0) {
    long secs = DATE_num_sec(date);
    DATE_get_gmdate(&secs, &utc);
    long local = secs + state.tz_off;
    DATE_get_gmdate(&local, &copy);
  }
  int year = copy.year < 0 ? 1980 : copy.year;
  if (copy.month == VEK_MISSING) return formatted("%2.2d", year % 100);
  int month = copy.month < 1 || copy.month > 12 ? 1 : copy.month;
  const char* name = kMonths[month - 1];
  if (copy.day == VEK_MISSING) return formatted("%3s %2.2d", name, year % 100);
  int day = copy.day < 0 || copy.day > 31 ? 1 : copy.day;
  if (copy.hour == VEK_MISSING) return formatted("%2d %3s %2.2d", day, name, year % 100);
  int hour = copy.hour < 0 || copy.hour > 23 ? 0 : copy.hour;
  int utc_hour = state.tz_off != 0 ? utc.hour : hour;
  if (copy.min == VEK_MISSING) {
    return formatted("%s %2d %3s %2.2d", hour_text(hour, -1, utc_hour, 0, true).c_str(), day, name,
                     year % 100);
  }
  int minute = copy.min < 0 || copy.min > 59 ? 0 : copy.min;
  int utc_minute = state.tz_off != 0 ? utc.min : minute;
  return formatted("%s %2d %3s %2.2d", hour_text(hour, minute, utc_hour, utc_minute, true).c_str(),
                   day, name, year % 100);
}

// Clamp the fields a valid-time label needs, in a copy of the caller's date.
Date clamped_copy(const Date* date) {
  Date copy = *date;
  if (copy.hour != VEK_MISSING && (copy.hour < 0 || copy.hour > 23)) copy.hour = 0;
  if (copy.day < 1 || copy.day > 31) copy.day = 1;
  if (copy.month < 1 || copy.month > 12) copy.month = 1;
  if (copy.year < 0) copy.year = 1980;
  return copy;
}

// The valid time `hours` after `copy`: the UTC date and the local (labelled) date.
void valid_dates(Date copy, int hours, Date* utc, Date* local) {
  if (copy.min == VEK_MISSING) copy.min = 0;
  if (copy.hour == VEK_MISSING) copy.hour = 0;
  long secs = DATE_num_sec(&copy) + 3600L * hours;
  DATE_get_gmdate(&secs, utc);
  if (state.tz_off != 0) {
    long shifted = secs + state.tz_off;
    DATE_get_gmdate(&shifted, local);
  } else {
    *local = *utc;
  }
}

std::string fhour_words(int h, bool daily) {
  if (h > 900) return formatted("%d month", h - 900);
  if (h > 800) return formatted("%d day", h - 800);
  if (daily) {
    switch (h) {
      case 12:
        return "0.5 day";
      case 24:
        return "1 day";
      case 36:
        return "1.5 day";
      case 48:
        return "2 day";
      case 60:
        return "2.5 day";
      default:
        break;
    }
  }
  if (h > 60 && h % 24 == 0) return formatted("%d day", h / 24);
  if (h > 60 && h % 24 == 12) return formatted("%d.5 day", h / 24);
  if (h != 0 && h != VEK_MISSING) return formatted("%d hour", h);
  return "";
}

// One template escape appended to `text`; false for a character that is no escape.
bool append_escape(std::string& text, char escape, int fhour, const char* model, const Date& date) {
  switch (escape) {
    case 'y':
      text += two_digits(date.year % 100);
      return true;
    case 'm':
      text += two_digits(date.month);
      return true;
    case 'M':
      text += formatted("%3.3s", DATE_month_upper(date.month));
      return true;
    case 'd':
      text += two_digits(date.day);
      return true;
    case 'h':
      if (date.hour != VEK_MISSING) text += two_digits(date.hour);
      return true;
    case 'n':
      if (date.min != VEK_MISSING) text += two_digits(date.min);
      return true;
    case 'f':
      text += formatted("%d", fhour);
      return true;
    case 'F':
      text += fhour_words(label_hour(split_code(fhour)), date.hour == VEK_MISSING);
      return true;
    case 'x':
      if (model) text += model;
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- Calendar

int DATE_init(Date* date) {
  if (!date) return 0;
  *date = Date{VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING,
               VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING};
  return 0;
}

long DATE_num_sec(Date* date) {
  if (!date) return 0;
  if (date->year < 0) date->year = 1980;
  if (date->year < 50) date->year += 2000;
  if (date->year < 200) date->year += 1900;
  if (date->month < 1 || date->month > 12) date->month = 1;
  if (date->day < 0 || date->day > 31) date->day = 1;
  if (date->hour < 0 || date->hour > 23) date->hour = 0;
  if (date->min < 0 || date->min > 59) date->min = 0;
  if (date->sec < 0 || date->sec > 59) date->sec = 0;

  // Whole Gregorian calendar (the same rule as DATE_is_leap), so the seconds agree with
  // DATE_get_gmdate before 1901 and after February 2100 too.
  long long year = date->year;
  long long days = 365 * (year - 1970) + leap_years_through(year - 1) - leap_years_through(1969) +
                   day_table(date->year)[date->month - 1] + (date->day - 1);
  long long secs = days * 86400 + date->hour * 3600LL + date->min * 60LL + date->sec;
  return static_cast<long>(secs);
}

int DATE_get_gmdate(long* secs, Date* date) {
  if (!date) return 0;
  const long long t = secs ? *secs : static_cast<long long>(time(nullptr));
  // The same breakdown as the C library's gmtime, done in plain arithmetic: a walk breaks
  // down one time per file, and gmtime's locking and zone checks were a large part of it.
  long long days = t / 86400;
  long long rest = t % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days to year, month and day of the Gregorian calendar (eras of 400 years).
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  if (year > INT_MAX || year < static_cast<long long>(INT_MIN) + 1900) {
    // A time beyond what a broken-down time can hold: every field not set.
    DATE_init(date);
    return 0;
  }
  date->year = static_cast<int>(year);
  date->month = static_cast<int>(month);
  date->day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  date->jday = day_table(date->year)[date->month - 1] + date->day;
  date->wday = static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1 January 1970 was a Thursday
  date->hour = static_cast<int>(rest / 3600);
  date->min = static_cast<int>(rest / 60 % 60);
  date->sec = static_cast<int>(rest % 60);
  return 0;
}

long DATE_get_time(long* secs) {
  long now = static_cast<long>(time(nullptr));
  if (secs) *secs = now;
  return now;
}

int DATE_is_leap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) ? 1 : 0; }

int DATE_julian_monday(int year, int julian, int* month, int* day) {
  const int* table = day_table(year);
  int last = table[12];
  if (julian < 1) julian = 1;
  if (julian > last) julian = last;
  int m = 1;
  while (m < 12 && table[m] < julian) ++m;
  if (month) *month = m;
  if (day) *day = julian - table[m - 1];
  return 0;
}

int DATE_monday_julian(int year, int month, int day, int* julian) {
  if (month < 1) month = 1;
  if (month > 12) month = 12;
  if (julian) *julian = day_table(year)[month - 1] + day;
  return 0;
}

int DATE_set_TZ(const char* str) {
  if (!str) return 0;
  if (*str == '-') {
    state.tz_pm = -1;
    ++str;
  } else if (*str == '+') {
    state.tz_pm = 1;
    ++str;
  }
  char name[5] = "";
  float hours = 0.0f;
  int found = sscanf(str, "%4[^:]:%f", name, &hours);
  // Text without a name keeps the previous name, and text without ":hours" the previous
  // offset: a half-written setting should not move the labels to UTC.
  if (found >= 1) {
    state.tz_str[0] = ' ';
    copy_string(state.tz_str + 1, sizeof state.tz_str - 1, name);
  }
  float offset = 3600.0f * hours;
  // Hours whose seconds do not fit an int (or are not a number) count as no hours.
  if (found == 2 && offset > -2147483648.0f && offset < 2147483648.0f) {
    state.tz_off = static_cast<int>(offset);
  }
  return 0;
}

int DATE_print(M_type level, const Date* date) {
  if (!date || !MESS_check(level)) return 0;
  MESS_print(level, "%d/%d/%d %2.2d:%2.2d:%2.2d\n", date->year, date->month, date->day, date->hour,
             date->min, date->sec);
  return 0;
}

int DATE_get_current_str(char* str) {
  if (!str) return 0;
  Date now;
  DATE_get_gmdate(nullptr, &now);
  store(str, DATE_STAMP_LEN,
        formatted("%2.2d %s %2.2d  %2.2d:%2.2d:%2.2dZ", now.year % 100, DATE_month_upper(now.month),
                  now.day, now.hour, now.min, now.sec));
  return 0;
}

void DATE_reset_TZ() { state = DateState{}; }

// ---- Names

const char* DATE_month_upper(int month) {
  return month >= 1 && month <= 12 ? kMonths[month - 1] : "";
}

const char* DATE_month_lower(int month) {
  return month >= 1 && month <= 12 ? kMonthsLc[month - 1] : "";
}

int DATE_decode_month(const char* str) {
  if (!str || str[0] == '\0') return 0;
  char first = str[0];
  switch (first) {
    case 'F':
    case 'f':
      return 2;
    case 'S':
    case 's':
      return 9;
    case 'O':
    case 'o':
      return 10;
    case 'N':
    case 'n':
      return 11;
    case 'D':
    case 'd':
      return 12;
    default:
      break;
  }
  char second = str[1];
  if ((first == 'J' && second == 'A') || (first == 'j' && second == 'a')) return 1;
  char third = second != '\0' ? str[2] : '\0';
  struct Pair {
    char first;
    char third;
    int month;
  };
  static constexpr Pair kPairs[] = {{'J', 'N', 6}, {'J', 'L', 7}, {'M', 'R', 3},
                                    {'M', 'Y', 5}, {'A', 'R', 4}, {'A', 'G', 8}};
  for (const Pair& p : kPairs) {
    bool upper = first == p.first && third == p.third;
    bool lower = first == p.first + 32 && third == p.third + 32;
    if (upper || lower) return p.month;
  }
  return 0;
}

// ---- Labels

int DATE_make_label(Date* date, char* str, size_t size) {
  if (!str || !date) return -1;
  store(str, size, date_label(date));
  return 0;
}

int DATE_make_label_valid_time(int fhour, Date* date, char* str, size_t size) {
  if (!str || !date) return -1;
  TimeCode t = split_code(fhour);
  int hours = fhour == VEK_MISSING ? 0 : t.b;
  Date utc;
  Date local;
  valid_dates(clamped_copy(date), hours, &utc, &local);
  const char* weekday = weekday_name(local.wday);
  const char* month = DATE_month_upper(local.month);
  if (date->hour == VEK_MISSING) {
    store(str, size, formatted("%3s %2d %3s %2.2d", weekday, local.day, month, local.year % 100));
  } else {
    std::string hour = hour_text(local.hour, -1, utc.hour, 0, false);
    store(str, size,
          formatted("%s %3s %2d %3s %2.2d", hour.c_str(), weekday, local.day, month,
                    local.year % 100));
  }
  return 0;
}

int DATE_make_label_for_time_mod(int fhour, const char* model, Date* date, char* str, size_t size) {
  if (!str || !date) return -1;
  TimeCode t = split_code(fhour);
  int shown = label_hour(t);
  bool daily = date->hour == VEK_MISSING;
  bool has_model = model && model[0] != '\0';

  std::string text = fhour_words(shown, daily);
  if (shown != 0 && shown != VEK_MISSING) text += ' ';
  if (model) text += model;

  Date copy = clamped_copy(date);
  if (t.k == 0 && (shown == 0 || shown == VEK_MISSING)) {
    text += has_model ? " analysis for " : "Analysis for ";
    text += date_label(&copy);
    store(str, size, text);
    return 0;
  }

  bool weekday_form = t.a <= 0 || t.b != 0;
  if (weekday_form) {
    text += " valid";
  } else {
    text += has_model ? " analysis valid" : "Analysis valid";
  }
  Date utc;
  Date local;
  valid_dates(copy, t.b, &utc, &local);
  const char* month = DATE_month_upper(local.month);
  std::string hour = hour_text(local.hour, -1, utc.hour, 0, false);
  if (weekday_form && daily) {
    text +=
        formatted(" %3s %2d %3s %2d", weekday_name(local.wday), local.day, month, local.year % 100);
  } else if (weekday_form) {
    text += formatted(" %s %3s %2d %3s %2.2d", hour.c_str(), weekday_name(local.wday), local.day,
                      month, local.year % 100);
  } else if (daily) {
    text += formatted(" %2d %3s %2d", local.day, month, local.year % 100);
  } else {
    text += formatted(" %s %2d %3s %2.2d", hour.c_str(), local.day, month, local.year % 100);
  }
  store(str, size, text);
  return 0;
}

int DATE_format_label(char* str, const char* format, int fhour, const char* model, Date* date,
                      size_t size) {
  if (!str || !format || !date) return -1;
  std::string text;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      text += *p;
    } else if (append_escape(text, p[1], fhour, model, *date)) {
      ++p;
    }
    // Otherwise only the percent sign is dropped: the next character is read afresh, so a
    // second percent sign starts an escape of its own and a final one vanishes.
  }
  store(str, size, text);
  return 0;
}

char* DATE_fhour_label(char* str, int fhour, int flag, size_t size) {
  if (!str) return str;
  store(str, size, fhour_words(fhour, flag != 0));
  return str;
}

int DATE_make_seq(Date* date, char* str) {
  if (!str || !date) return -1;
  if (date->year < 0) date->year = 1980;
  if (date->month < 1 || date->month > 12) date->month = 1;
  if (date->day < 0 || date->day > 31) date->day = 1;
  if (date->hour < 0 || date->hour > 23) date->hour = 0;
  if (date->min < 0 || date->min > 59) date->min = 0;
  store(str, DATE_SEQ_LEN,
        formatted("%4.4d%2.2d%2.2d%2.2d%2.2d", date->year, date->month, date->day, date->hour,
                  date->min));
  return 0;
}
