// The Date record and its calendar arithmetic, the label time zone, and the date labels
// (plain, valid-time, forecast wording, user templates, sequence keys, month names).
#pragma once

#include <cstddef>

#include "vek/mess.h"

/// The "not set" value of every integer field of the package.
constexpr int VEK_MISSING = -9999;
/// Room for any label of the package: the longest hour text is 21 characters, and a
/// forecast label adds the model text, which is cut to fit.
constexpr size_t DATE_LABEL_LEN = 256;
/// The current-time stamp is always 20 characters.
constexpr size_t DATE_STAMP_LEN = 21;
/// A sequence key is 12 digits.
constexpr size_t DATE_SEQ_LEN = 13;

struct Date {
  int year;
  int month;
  int day;
  int jday;
  int wday;
  int hour;
  int min;
  int sec;
};

// ---- Calendar

/// Set all eight fields to -9999. Returns 0.
int DATE_init(Date* date);
/// Seconds since 1970-01-01 UTC, after normalising the record in place.
long DATE_num_sec(Date* date);
/// Break `*secs` (now when null) into all fields in UTC; every field -9999 when the
/// C library cannot break it down. Returns 0.
int DATE_get_gmdate(long* secs, Date* date);
/// The current time in seconds, also stored in `*secs`.
long DATE_get_time(long* secs);
/// 1 for a Gregorian leap year, else 0.
int DATE_is_leap(int year);
/// Day of the year to month and day (clamped to the year). Returns 0.
int DATE_julian_monday(int year, int julian, int* month, int* day);
/// Month and day to day of the year. Returns 0.
int DATE_monday_julian(int year, int month, int day, int* julian);
/// Set the label zone from "[+|-]NAME:hours"; parts left out keep their old values. Returns 0.
int DATE_set_TZ(const char* str);
/// Print the date at `level` as "y/m/d hh:mm:ss". Returns 0.
int DATE_print(M_type level, const Date* date);
/// The current UTC time as a 20-character stamp into `str` (21 bytes). Returns 0.
int DATE_get_current_str(char* str);
/// Back to the start-up zone ("Z", offset 0, 24-hour labels). For tests.
void DATE_reset_TZ();

// ---- Names

/// The upper-case three-letter month name, or "" outside 1..12.
const char* DATE_month_upper(int month);
/// The lower-case three-letter month name, or "" outside 1..12.
const char* DATE_month_lower(int month);
/// Month 1..12 from a month name, 0 when not recognised.
int DATE_decode_month(const char* str);

// ---- Labels (each writes at most `size` bytes, always terminated)

/// The date label. Returns 0, or -1 for a null buffer.
int DATE_make_label(Date* date, char* str, size_t size = DATE_LABEL_LEN);
/// The valid time of a forecast of time code `fhour`. Returns 0, or -1 for a null buffer.
int DATE_make_label_valid_time(int fhour, Date* date, char* str, size_t size = DATE_LABEL_LEN);
/// The descriptive forecast label with the model text. Returns 0, or -1 for a null buffer.
int DATE_make_label_for_time_mod(int fhour, const char* model, Date* date, char* str,
                                 size_t size = DATE_LABEL_LEN);
/// Fill the label template `format`. Returns 0, or -1 for a null buffer or template.
int DATE_format_label(char* str, const char* format, int fhour, const char* model, Date* date,
                      size_t size = DATE_LABEL_LEN);
/// The forecast-hour words of an hour value ("6 hour", "3 day"); returns `str`.
char* DATE_fhour_label(char* str, int fhour, int flag, size_t size = DATE_LABEL_LEN);
/// The 12-digit sequence key (record clamped in place). Returns 0, or -1 for a null buffer.
int DATE_make_seq(Date* date, char* str);
