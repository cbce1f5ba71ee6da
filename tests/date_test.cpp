// Tests of the Date record: calendar arithmetic, the label time zone, month names, and the
// date labels with their exact blanks.
#include "vek/date.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <random>
#include <regex>
#include <string>

#include "test_util.h"
#include "vek/mess.h"

namespace {

// Shorthand for the missing-field value used throughout.
constexpr int kM = VEK_MISSING;

// Field order is year, month, day, jday, wday, hour, min, sec; jday and wday are always missing
// and trailing fields default to missing.
Date make(int year, int month = kM, int day = kM, int hour = kM, int min = kM, int sec = kM) {
  return Date{year, month, day, kM, kM, hour, min, sec};
}

// Only the six calendar and clock fields are compared, because DATE_num_sec ignores jday and wday
// while DATE_get_gmdate fills them.
bool same_fields(const Date& a, const Date& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.min == b.min && a.sec == b.sec;
}

// Every test that touches the zone starts and ends in the start-up zone ("Z", no offset,
// 24-hour labels).
class Zone : public ::testing::Test {
 protected:
  // The zone set by DATE_set_TZ is shared state, so it is reset on both sides of every test.
  void SetUp() override { DATE_reset_TZ(); }
  void TearDown() override { DATE_reset_TZ(); }
};
class Labels : public Zone {};

// The date is taken by value because DATE_make_label may rewrite the record it is given, as shown
// in DateLabelWithAnOffsetConvertsAndNormalisesTheCaller.
std::string label(Date d) {
  char buf[DATE_LABEL_LEN];
  EXPECT_EQ(DATE_make_label(&d, buf), 0);
  return buf;
}

std::string valid(int code, Date d) {
  char buf[DATE_LABEL_LEN];
  EXPECT_EQ(DATE_make_label_valid_time(code, &d, buf), 0);
  return buf;
}

std::string mod(int code, const char* model, Date d) {
  char buf[DATE_LABEL_LEN];
  EXPECT_EQ(DATE_make_label_for_time_mod(code, model, &d, buf), 0);
  return buf;
}

// Unlike the other label calls, DATE_format_label takes the output buffer first and the date last.
std::string templ(const char* format, int code, const char* model, Date d) {
  char buf[DATE_LABEL_LEN];
  EXPECT_EQ(DATE_format_label(buf, format, code, model, &d), 0);
  return buf;
}

std::string fhour(int h, int flag) {
  char buf[DATE_LABEL_LEN];
  // On success the hour-words call returns the buffer it was given; on a null buffer it returns
  // null.
  EXPECT_EQ(DATE_fhour_label(buf, h, flag), buf);
  return buf;
}

const Date kDec7 = make(2026, 12, 7, 12, kM);       // 7 DEC 2026 12Z, a Monday
const Date kDec7Daily = make(2026, 12, 7, kM, kM);  // the same day without an hour

// ---- Calendar

TEST(Calendar, NumSecOfKnownDates) {
  // Seconds count from 1970-01-01 00:00 UTC. Day numbers past the month's end roll forward: 30
  // February is 1 March in 2024, which has 29 days, and 2 March in 2023. Check for 2000-03-01:
  // 11017 days × 86400 = 951868800.
  struct Case {
    const char* name;
    Date date;
    long secs;
  };
  const Case cases[] = {
      {"epoch", make(1970, 1, 1, 0, 0, 0), 0},
      {"after a leap day", make(2000, 3, 1, 0, 0, 0), 951868800},
      {"end of 1999", make(1999, 12, 31, 23, 59, 59), 946684799},
      {"2040", make(2040, 3, 1, 0, 0, 0), 2214172800},
      {"31 April is 1 May", make(2026, 4, 31, 0, 0, 0), 1777593600},
      {"30 February is 1 March in a leap year", make(2024, 2, 30, 0, 0, 0), 1709251200},
      {"30 February is 2 March otherwise", make(2023, 2, 30, 0, 0, 0), 1677715200},
      {"jday and wday are ignored", Date{2026, 12, 7, 300, 6, 9, 30, 0}, 1796635800},
      // Century years: 2100 and 1900 have no 29 February, 2400 has one.
      {"1 March 2100", make(2100, 3, 1, 0, 0, 0), 4107542400},
      {"1 March 1900", make(1900, 3, 1, 0, 0, 0), -2203891200},
      {"1 January 1800", make(1800, 1, 1, 0, 0, 0), -5364662400},
      {"29 February 2400", make(2400, 2, 29, 0, 0, 0), 13574563200},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DATE_num_sec(&c.date), c.secs);
  }
  // Day 0 is the last day of the month before, here 29 February of the leap year 2000.
  Date day0 = make(2000, 3, 0, 0, 0, 0);
  Date feb29 = make(2000, 2, 29, 0, 0, 0);
  EXPECT_EQ(DATE_num_sec(&day0), DATE_num_sec(&feb29));
}

// Years below 50 gain 2000, years from 50 upward gain 1900, and a missing year becomes 1980. Month
// 13 and day 40 are set to 1 rather than rolled over. Time fields outside 0–23 or 0–59 become 0,
// while day 0 is kept.
TEST(Calendar, NumSecNormalisesTheRecordInPlace) {
  struct Case {
    const char* name;
    Date in;
    Date out;
  };
  const Case cases[] = {
      {"99 is 1999", make(99, 5, 5, 1, 2, 3), make(1999, 5, 5, 1, 2, 3)},
      {"49 is 2049", make(49, 5, 5, 1, 2, 3), make(2049, 5, 5, 1, 2, 3)},
      {"50 is 1950", make(50, 5, 5, 1, 2, 3), make(1950, 5, 5, 1, 2, 3)},
      {"150 is 2050", make(150, 5, 5, 1, 2, 3), make(2050, 5, 5, 1, 2, 3)},
      {"missing year is 1980", make(kM, 5, 5, 1, 2, 3), make(1980, 5, 5, 1, 2, 3)},
      {"month 13 and day 40", make(2026, 13, 40, 1, 2, 3), make(2026, 1, 1, 1, 2, 3)},
      {"day 0 is kept", make(2026, 3, 0, 1, 2, 3), make(2026, 3, 0, 1, 2, 3)},
      {"time fields out of range", make(2026, 3, 4, 24, 60, -1), make(2026, 3, 4, 0, 0, 0)},
      {"everything missing", make(kM, kM, kM, kM, kM, kM), make(1980, 1, 1, 0, 0, 0)},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    DATE_num_sec(&c.in);
    EXPECT_TRUE(same_fields(c.in, c.out)) << c.in.year << "/" << c.in.month << "/" << c.in.day
                                          << " " << c.in.hour << ":" << c.in.min << ":" << c.in.sec;
  }
  Date missing = make(kM, kM, kM, kM, kM, kM);
  // 1980-01-01 lies 3652 days after the epoch (ten years plus the leap days of 1972 and 1976):
  // 3652 × 86400 = 315532800.
  EXPECT_EQ(DATE_num_sec(&missing), 315532800);  // 1980-01-01
}

// Regression: seconds were counted with a leap day every fourth year, so from 1 March 2100
// on (and before 1901) they disagreed with DATE_get_gmdate by a day.
TEST(Calendar, NumSecAndGmdateRoundTripFrom1800To2400) {
  // Every midnight from 1800 to 2400 must fall exactly 86400 seconds after the one before. Three
  // times a day, with varied minutes and seconds, must come back field for field from
  // DATE_get_gmdate with the loop's day of year. Failures stop at five to keep the output short.
  Date first = make(1800, 1, 1, 0, 0, 0);
  long start = DATE_num_sec(&first);
  int failures = 0;
  long expected_day = start;
  for (int year = 1800; year <= 2400 && failures < 5; ++year) {
    int days = DATE_is_leap(year) ? 366 : 365;
    for (int jday = 1; jday <= days && failures < 5; ++jday) {
      int month = 0;
      int day = 0;
      // The loop's day of year is turned into month and day; this conversion is checked on its own
      // in DayOfYearToMonthAndDayClampsToTheYear.
      DATE_julian_monday(year, jday, &month, &day);
      Date date = make(year, month, day, 0, 0, 0);
      long midnight = DATE_num_sec(&date);
      if (midnight != expected_day) {
        ADD_FAILURE() << year << "/" << month << "/" << day << " is not one day after the last";
        ++failures;
      }
      expected_day = midnight + 86400;
      // A few times of the day, varied from day to day.
      for (int hour : {0, 7 + jday % 5, 23}) {
        Date in = make(year, month, day, hour, jday % 60, (jday * 7) % 60);
        long secs = DATE_num_sec(&in);
        Date out;
        DATE_get_gmdate(&secs, &out);
        if (!same_fields(in, out) || out.jday != jday) {
          ADD_FAILURE() << year << "/" << month << "/" << day << " " << hour << "h came back as "
                        << out.year << "/" << out.month << "/" << out.day << " " << out.hour
                        << "h, jday " << out.jday;
          ++failures;
        }
      }
    }
  }
}

TEST(Calendar, GmdateFillsEveryField) {
  long zero = 0;
  Date d;
  DATE_init(&d);
  EXPECT_EQ(DATE_get_gmdate(&zero, &d), 0);
  EXPECT_EQ(d.year, 1970);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(d.jday, 1);
  // Week days count from Sunday as 0, so the epoch's Thursday is 4.
  EXPECT_EQ(d.wday, 4);  // Thursday
  EXPECT_EQ(d.hour, 0);
  EXPECT_EQ(d.min, 0);
  EXPECT_EQ(d.sec, 0);

  long leap = 951868800 + 3661;  // 2000-03-01 01:01:01, a Wednesday
  DATE_get_gmdate(&leap, &d);
  EXPECT_TRUE(same_fields(d, make(2000, 3, 1, 1, 1, 1)));
  // 31 days of January plus 29 of February, plus 1, makes 1 March day 61.
  EXPECT_EQ(d.jday, 61);
  EXPECT_EQ(d.wday, 3);
}

// The breakdown is done without the C library; it must agree with gmtime everywhere, also
// for times before 1970 and far into the future.
TEST(Calendar, GmdateAgreesWithTheCLibrary) {
  // A fixed seed keeps runs repeatable. The first 100 values walk from -50 to 49 across the epoch,
  // and the rest are spread about 6300 years to either side of it. gmtime_r is the POSIX reference
  // for each result.
  std::mt19937_64 rng(12345);
  std::uniform_int_distribution<long> span(-200000000000L, 200000000000L);
  for (int i = 0; i < 200000; ++i) {
    long secs = i < 100 ? -50 + i : span(rng);
    time_t t = secs;
    struct tm tm {};
    ASSERT_NE(gmtime_r(&t, &tm), nullptr);
    Date d;
    DATE_get_gmdate(&secs, &d);
    Date want =
        make(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    ASSERT_TRUE(same_fields(d, want)) << secs;
    ASSERT_EQ(d.jday, tm.tm_yday + 1) << secs;
    ASSERT_EQ(d.wday, tm.tm_wday) << secs;
  }
}

// Regression: a time the C library cannot break down crashed instead of coming back unset.
TEST(Calendar, GmdateOfAnUnrepresentableTimeIsAllMissing) {
  // Each of these times comes back with status 0 and every field set to missing, overwriting the
  // values already in the record.
  for (long secs : {LONG_MAX, LONG_MIN, 99999999999999999L}) {
    SCOPED_TRACE(secs);
    Date d = make(2026, 1, 1, 1, 1, 1);
    EXPECT_EQ(DATE_get_gmdate(&secs, &d), 0);
    for (int field : {d.year, d.month, d.day, d.jday, d.wday, d.hour, d.min, d.sec}) {
      EXPECT_EQ(field, kM);
    }
  }
}

TEST(Calendar, InitSetsEveryFieldMissing) {
  Date d = make(1, 2, 3, 4, 5, 6);
  d.jday = d.wday = 7;
  EXPECT_EQ(DATE_init(&d), 0);
  for (int field : {d.year, d.month, d.day, d.jday, d.wday, d.hour, d.min, d.sec}) {
    EXPECT_EQ(field, kM);
  }
}

TEST(Calendar, LeapYearsFollowTheGregorianRule) {
  EXPECT_EQ(DATE_is_leap(1900), 0);
  EXPECT_EQ(DATE_is_leap(2000), 1);
  EXPECT_EQ(DATE_is_leap(2024), 1);
  EXPECT_EQ(DATE_is_leap(2023), 0);
  EXPECT_EQ(DATE_is_leap(2100), 0);
  EXPECT_EQ(DATE_is_leap(2400), 1);
}

// Days below 1 clamp to 1 January and days past the year's length clamp to 31 December. Day 60 is
// 29 February in 2024 but 1 March in 2023 and 2100.
TEST(Calendar, DayOfYearToMonthAndDayClampsToTheYear) {
  struct Case {
    int year;
    int julian;
    int month;
    int day;
  };
  const Case cases[] = {
      {2024, 60, 2, 29},   {2023, 60, 3, 1},    {2023, 0, 1, 1},     {2023, -5, 1, 1},
      {2023, 1, 1, 1},     {2023, 32, 2, 1},    {2023, 31, 1, 31},   {2023, 365, 12, 31},
      {2023, 366, 12, 31}, {2024, 366, 12, 31}, {2024, 400, 12, 31}, {2100, 60, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + " day " + std::to_string(c.julian));
    int month = 0;
    int day = 0;
    EXPECT_EQ(DATE_julian_monday(c.year, c.julian, &month, &day), 0);
    EXPECT_EQ(month, c.month);
    EXPECT_EQ(day, c.day);
  }
}

// Month and day run the other way. 2024-03-01 is 31 + 29 + 1 = 61. Month 13 counts as December:
// 334 + 2 = 336. The 40th of February in 2023 is 31 + 40 = 71.
TEST(Calendar, MonthAndDayToDayOfYear) {
  int julian = 0;
  DATE_monday_julian(2024, 3, 1, &julian);
  EXPECT_EQ(julian, 61);
  DATE_monday_julian(2023, 3, 1, &julian);
  EXPECT_EQ(julian, 60);
  DATE_monday_julian(2023, 0, 5, &julian);
  EXPECT_EQ(julian, 5);  // month 0 counts as January
  DATE_monday_julian(2023, 13, 2, &julian);
  EXPECT_EQ(julian, 336);  // month 13 counts as December
  DATE_monday_julian(2023, 2, 40, &julian);
  EXPECT_EQ(julian, 71);  // the day is not checked
}

// The stamp is 20 characters, and nothing is written at or past DATE_STAMP_LEN. The day is
// zero-padded, and the seconds pattern also allows 60.
TEST(Calendar, CurrentTimeStampHasItsFixedShape) {
  char stamp[DATE_STAMP_LEN + 8];
  std::memset(stamp, '#', sizeof stamp);
  EXPECT_EQ(DATE_get_current_str(stamp), 0);
  std::string text = stamp;
  EXPECT_EQ(text.size(), 20u);
  EXPECT_TRUE(std::regex_match(
      text, std::regex("[0-9]{2} (JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC) [0-3][0-9]  "
                       "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]Z")))
      << text;
  for (size_t i = DATE_STAMP_LEN; i < sizeof stamp; ++i) EXPECT_EQ(stamp[i], '#');
  long now = 0;
  long result = DATE_get_time(&now);
  EXPECT_EQ(result, now);
  EXPECT_GT(now, 0);
}

// At start-up the print level is enabled and the debug level is not, so only one line appears.
// Month, day and year are unpadded, while the clock is zero-padded.
TEST(Calendar, PrintWritesTheDateThroughTheMessageLayer) {
  MESS_reset();
  vektest::TempDir dir;
  std::string path = dir.file("out");
  Date d = make(2026, 12, 7, 9, 5, 0);
  {
    vektest::StdRedirect out(1, path);
    EXPECT_EQ(DATE_print(MESS_PRINT, &d), 0);
    EXPECT_EQ(DATE_print(MESS_DEBUG, &d), 0);  // not enabled at start-up
  }
  EXPECT_EQ(vektest::read_file(path), "2026/12/7 09:05:00\n");
  MESS_reset();
}

// ---- Names

TEST(Names, MonthNamesAndTheirDecoding) {
  EXPECT_STREQ(DATE_month_upper(1), "JAN");
  EXPECT_STREQ(DATE_month_upper(12), "DEC");
  EXPECT_STREQ(DATE_month_lower(5), "may");
  EXPECT_STREQ(DATE_month_lower(13), "");
  EXPECT_STREQ(DATE_month_lower(0), "");
  EXPECT_STREQ(DATE_month_upper(kM), "");

  struct Case {
    const char* text;
    int month;
  };
  const Case cases[] = {
      {"JAN", 1},  {"jan", 1}, {"Feb", 2},  {"MAR", 3},  {"apr", 4},  {"MAY", 5},      {"jun", 6},
      {"JUL", 7},  {"aug", 8}, {"Sept", 9}, {"OCT", 10}, {"oct", 10}, {"October", 10}, {"nov", 11},
      {"Dec", 12}, {"Jan", 0}, {"Jun", 0},  {"Mar", 0},  {"May", 0},  {"Apr", 0},      {"Aug", 0},
      {"xyz", 0},  {"", 0},    {"J", 0},    {"Ma", 0},   {"JuN", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DATE_decode_month(c.text), c.month);
  }
  EXPECT_EQ(DATE_decode_month(nullptr), 0);
}

// ---- Time zone

TEST_F(Zone, SetTzChoosesNameOffsetAndHourForm) {
  Date d = make(2026, 12, 7, 9, 30);
  struct Case {
    const char* setting;
    const char* label;
  };
  // Applied in order: a setting without a sign keeps the previous hour form.
  const Case cases[] = {
      {"+EDT:-4", "5:30 AM EDT  7 DEC 26"},       {"+IST:5.5", "3:00 PM IST  7 DEC 26"},
      {"EST:-5", "4:30 AM EST  7 DEC 26"},        {"-CST:-6", "3:30 AM CST [0930Z]  7 DEC 26"},
      {"UTC:0", "9:30 AM UTC [0930Z]  7 DEC 26"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(DATE_set_TZ(c.setting), 0);
    EXPECT_EQ(label(d), c.label);
  }
}

// Each setting is read as far as it goes; whatever it does not supply keeps its previous value.
TEST_F(Zone, IncompleteSettingsKeepThePreviousValues) {
  Date d = make(2026, 12, 7, 9, 30);
  DATE_set_TZ("+CST:-6");
  struct Case {
    const char* setting;
    const char* label;
  };
  // Applied in order.
  const Case cases[] = {
      {"EST", "3:30 AM EST  7 DEC 26"},   // no hours: the offset stays
      {"PDT:", "3:30 AM PDT  7 DEC 26"},  // a colon but no number
      {":-8", "3:30 AM PDT  7 DEC 26"},   // no name: nothing read at all
      {"", "3:30 AM PDT  7 DEC 26"},
      {"-", "3:30 AM PDT [0930Z]  7 DEC 26"},          // the sign alone still picks the form
      {"LONGER:2", "3:30 AM LONG [0930Z]  7 DEC 26"},  // four characters, then no colon
      {"BIG:1e30", "3:30 AM BIG [0930Z]  7 DEC 26"},   // seconds beyond an int
      {"NAN:nan", "3:30 AM NAN [0930Z]  7 DEC 26"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    DATE_set_TZ(c.setting);
    EXPECT_EQ(label(d), c.label);
  }
  // A null setting changes nothing.
  DATE_set_TZ(nullptr);
  EXPECT_EQ(label(d), "3:30 AM NAN [0930Z]  7 DEC 26");
}

TEST_F(Zone, StartUpZoneHasNoBlankBeforeZ) {
  DATE_set_TZ(":5");  // nothing usable: the start-up name stays
  EXPECT_EQ(label(make(2026, 12, 7, 9, 30)), "0930Z  7 DEC 26");
}

// ---- Labels

TEST_F(Labels, DateLabelFormFollowsTheFirstMissingField) {
  struct Case {
    const char* name;
    Date date;
    const char* label;
  };
  const Case cases[] = {
      {"year only", make(2026), "26"},
      {"year and month", make(2026, 12), "DEC 26"},
      {"day, no hour", make(2026, 12, 7), " 7 DEC 26"},
      {"hour, no minutes", make(2026, 12, 7, 9), "09Z  7 DEC 26"},
      {"everything", make(2026, 12, 7, 9, 30), "0930Z  7 DEC 26"},
      {"two-digit year", make(5, 1, 15), "15 JAN 05"},
      {"missing year counts as 1980", make(kM, 3), "MAR 80"},
      {"month out of range", make(2026, 13, 7), " 7 JAN 26"},
      {"day out of range", make(2026, 12, 40), " 1 DEC 26"},
      {"day 0 is kept", make(2026, 12, 0), " 0 DEC 26"},
      {"hour out of range", make(2026, 12, 7, 25), "00Z  7 DEC 26"},
      {"minute out of range", make(2026, 12, 7, 9, 61), "0900Z  7 DEC 26"},
      {"day missing after month wins", make(2026, 12, kM, 9, 30), "DEC 26"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(label(c.date), c.label);
  }
}

// In 12-hour form hour 0 shows as 12 AM and hour 12 as 12 PM, with no leading zero; minutes appear
// only when they are present.
TEST_F(Labels, TwelveHourFormsOfTheDateLabel) {
  DATE_set_TZ("+UTC:0");
  struct Case {
    int hour;
    int min;
    const char* label;
  };
  const Case cases[] = {
      {0, kM, "12 AM UTC  7 DEC 26"},   {12, kM, "12 PM UTC  7 DEC 26"},
      {13, kM, "1 PM UTC  7 DEC 26"},   {11, kM, "11 AM UTC  7 DEC 26"},
      {0, 5, "12:05 AM UTC  7 DEC 26"}, {12, 5, "12:05 PM UTC  7 DEC 26"},
      {13, 5, "1:05 PM UTC  7 DEC 26"}, {9, 0, "9:00 AM UTC  7 DEC 26"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(label(make(2026, 12, 7, c.hour, c.min)), c.label);
  }
  DATE_set_TZ("-UTC:0");
  EXPECT_EQ(label(make(2026, 12, 7, 13)), "1 PM UTC [13Z]  7 DEC 26");
  EXPECT_EQ(label(make(2026, 12, 7, 13, 5)), "1:05 PM UTC [1305Z]  7 DEC 26");
}

// With an offset the record passes through DATE_num_sec, so the caller's year 26 becomes 2026 and
// its missing minute becomes 0. The shift can cross midnight: 03:15Z minus 6 hours is 9:15 PM the
// day before.
TEST_F(Labels, DateLabelWithAnOffsetConvertsAndNormalisesTheCaller) {
  DATE_set_TZ("+CST:-6");
  Date d = make(26, 12, 7, 9);
  char buf[DATE_LABEL_LEN];
  DATE_make_label(&d, buf);
  EXPECT_STREQ(buf, "3:00 AM CST  7 DEC 26");
  EXPECT_EQ(d.year, 2026);  // the record went through DATE_num_sec
  EXPECT_EQ(d.min, 0);
  DATE_set_TZ("-CST:-6");
  EXPECT_EQ(label(make(2026, 12, 7, 9)), "3:00 AM CST [0900Z]  7 DEC 26");
  // Back over midnight into the day before.
  EXPECT_EQ(label(make(2026, 12, 7, 3, 15)), "9:15 PM CST [0315Z]  6 DEC 26");
  // A daily date still gets an hour once it is shifted.
  EXPECT_EQ(label(make(2026, 12, 7)), "6:00 PM CST [0000Z]  6 DEC 26");
}

// The code gives the hours added to the date. For example 12Z Monday plus 36 hours is 0Z
// Wednesday. Hours are not padded, minutes are dropped, and a daily date gets no hour.
TEST_F(Labels, ValidTimeLabel) {
  struct Case {
    const char* name;
    int code;
    Date date;
    const char* label;
  };
  const Case cases[] = {
      {"36 hours on", 36, kDec7, "0Z WED  9 DEC 26"},
      {"no time is the date itself", kM, kDec7, "12Z MON  7 DEC 26"},
      {"analysis", 0, kDec7, "12Z MON  7 DEC 26"},
      {"a period ends at B", 4012024, kDec7, "12Z TUE  8 DEC 26"},
      {"800 counts as 0", 800, kDec7, "12Z MON  7 DEC 26"},
      {"daily data", 24, kDec7Daily, "TUE  8 DEC 26"},
      {"out of range fields", 0, make(2026, 13, 0, 30, 99), "0Z THU  1 JAN 26"},
      {"minutes do not show", 6, make(2026, 12, 7, 9, 45), "15Z MON  7 DEC 26"},
      {"back over the year end", -24, make(2027, 1, 1, 6), "6Z THU 31 DEC 26"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(valid(c.code, c.date), c.label);
  }
  DATE_set_TZ("-CST:-6");
  // 12Z minus 6 hours is 6 AM; the signless setting that follows keeps the bracketed form from
  // this one.
  EXPECT_EQ(valid(0, kDec7), "6 AM CST [12Z] MON  7 DEC 26");
  DATE_set_TZ("CST:-6");
  EXPECT_EQ(valid(6, kDec7), "12 PM CST [18Z] MON  7 DEC 26");
}

// Forecasts read "<hours words> <model> valid <time>". Analyses read "<model> analysis for
// <date>", or "Analysis" when the model is null or empty. A missing model in the forecast form
// leaves two blanks together. Daily dates use day words and a year padded with %2d.
TEST_F(Labels, ForecastWordingLabel) {
  struct Case {
    const char* name;
    int code;
    const char* model;
    Date date;
    const char* label;
  };
  const Case cases[] = {
      {"forecast with model", 24, "ETA", kDec7, "24 hour ETA valid 12Z TUE  8 DEC 26"},
      {"analysis with model", 0, "ETA", kDec7, "ETA analysis for 12Z  7 DEC 26"},
      {"forecast without model", 24, nullptr, kDec7, "24 hour  valid 12Z TUE  8 DEC 26"},
      {"daily forecast", 24, "ETA", kDec7Daily, "1 day ETA valid TUE  8 DEC 26"},
      {"no time, no model", kM, nullptr, kDec7, "Analysis for 12Z  7 DEC 26"},
      {"no time, empty model", kM, "", kDec7, "Analysis for 12Z  7 DEC 26"},
      {"daily analysis", 0, "ETA", kDec7Daily, "ETA analysis for  7 DEC 26"},
      {"period ending at the analysis", 4012000, "ETA", kDec7, "ETA analysis valid 12Z  7 DEC 26"},
      {"period ending at the analysis, no model", 4012000, nullptr, kDec7,
       "Analysis valid 12Z  7 DEC 26"},
      {"daily period ending at the analysis", 4012000, "ETA", kDec7Daily,
       "ETA analysis valid  7 DEC 26"},
      {"kind above 5 shows the start hour", 6012024, "ETA", kDec7,
       "12 hour ETA valid 12Z TUE  8 DEC 26"},
      {"daily year shown with %2d", 24, "ETA", make(2005, 3, 1), "1 day ETA valid WED  2 MAR  5"},
      {"daily analysis valid year shown with %2d", 4012000, "ETA", make(2005, 3, 1),
       "ETA analysis valid  1 MAR  5"},
      {"empty model reads as none", 4012000, "", kDec7, "Analysis valid 12Z  7 DEC 26"},
      {"long forecast in days", 72, "GFS", kDec7, "3 day GFS valid 12Z THU 10 DEC 26"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mod(c.code, c.model, c.date), c.label);
  }
}

// With flag 0, hours become days only from 72 upward (84 gives 3.5 day, 66 stays in hours). With
// flag 1, days are used from 12 in half-day steps. Zero and missing give an empty string. Codes in
// the 800s and 900s give the words listed.
TEST_F(Labels, ForecastHourWords) {
  struct Case {
    int hour;
    int flag;
    const char* words;
  };
  const Case cases[] = {
      {6, 0, "6 hour"},   {36, 0, "36 hour"},  {36, 1, "1.5 day"}, {72, 0, "3 day"},
      {84, 0, "3.5 day"}, {66, 0, "66 hour"},  {805, 0, "5 day"},  {903, 0, "3 month"},
      {60, 1, "2.5 day"}, {60, 0, "60 hour"},  {12, 1, "0.5 day"}, {24, 1, "1 day"},
      {48, 1, "2 day"},   {6, 1, "6 hour"},    {0, 0, ""},         {kM, 1, ""},
      {-6, 0, "-6 hour"}, {900, 0, "100 day"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + " flag " + std::to_string(c.flag));
    EXPECT_EQ(fhour(c.hour, c.flag), c.words);
  }
}

// %y is the last two digits of the year, while %m and %d keep the first two characters of their
// numbers, so 100 gives "10" and missing gives "-9". %h and %n give hour and minutes, and empty
// text when missing. %f prints the code, even -9999. An unknown escape drops its percent sign, and
// so does a trailing one.
TEST_F(Labels, TemplatesFillTheirEscapes) {
  const Date d = make(2026, 12, 7, 12, 5);
  struct Case {
    const char* format;
    int code;
    const char* model;
    Date date;
    const char* text;
  };
  const Case cases[] = {
      {"%y%m%d_%hZ_%F", 24, nullptr, kDec7, "261207_12Z_24 hour"},
      {"%q%y", 24, nullptr, d, "q26"},
      {"100%", 24, nullptr, d, "100"},
      {"%%y", 24, nullptr, d, "26"},
      {"%M %x %f %h%n", 24, "ETA", d, "DEC ETA 24 1205"},
      {"[%x][%h][%n]", kM, nullptr, kDec7Daily, "[][][]"},
      {"%f", kM, nullptr, d, "-9999"},
      {"%F", 24, nullptr, kDec7Daily, "1 day"},
      {"%F", 6012024, nullptr, d, "12 hour"},
      {"%y", 24, nullptr, make(12345, 1, 1), "45"},
      {"%m|%d", 24, nullptr, make(2026, 100, kM), "10|-9"},
      {"no escapes", 24, nullptr, d, "no escapes"},
      {"", 24, nullptr, d, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(templ(c.format, c.code, c.model, c.date), c.text);
  }
}

// The key is year, month, day, hour and minute in twelve characters. A bad record is clamped in
// place: year 1980, month and day 1, hour and minute 0. The seconds are left untouched.
TEST_F(Labels, SequenceKeyClampsTheRecord) {
  char seq[DATE_SEQ_LEN];
  Date d = make(2026, 12, 7, 12, 30);
  EXPECT_EQ(DATE_make_seq(&d, seq), 0);
  EXPECT_STREQ(seq, "202612071230");
  Date bad = make(kM, 13, 32, 25, 60);
  DATE_make_seq(&bad, seq);
  EXPECT_STREQ(seq, "198001010000");
  EXPECT_TRUE(same_fields(bad, make(1980, 1, 1, 0, 0, kM)));
  Date short_year = make(26, 1, 0, 0, 0);
  DATE_make_seq(&short_year, seq);
  EXPECT_STREQ(seq, "002601000000");  // the year is not otherwise normalised
  Date wide = make(123456, 1, 2, 3, 4);
  DATE_make_seq(&wide, seq);
  EXPECT_STREQ(seq, "123456010203");  // cut to the 12 characters of the key
}

TEST_F(Labels, NullBuffersAreRefused) {
  Date d = kDec7;
  char buf[DATE_LABEL_LEN];
  EXPECT_EQ(DATE_make_label(&d, nullptr), -1);
  EXPECT_EQ(DATE_make_seq(&d, nullptr), -1);
  EXPECT_EQ(DATE_format_label(nullptr, "%y", 0, nullptr, &d), -1);
  EXPECT_EQ(DATE_format_label(buf, nullptr, 0, nullptr, &d), -1);
  EXPECT_EQ(DATE_make_label_valid_time(0, &d, nullptr), -1);
  EXPECT_EQ(DATE_make_label_for_time_mod(0, "x", &d, nullptr), -1);
  EXPECT_EQ(DATE_fhour_label(nullptr, 6, 0), nullptr);
}

// Labels of any length are cut to the buffer the caller names, and always terminated.
TEST_F(Labels, LabelsNeverWritePastTheGivenSize) {
  DATE_set_TZ("-ABCD:-6");  // the longest hour text
  const std::string model(1000, 'm');
  const std::string format = std::string(500, 'x') + "%x%F%M";
  constexpr size_t kSize = 16;
  constexpr size_t kRoom = kSize + 32;
  // Each call fills a larger buffer with '#' and passes only kSize. The inputs are long enough
  // that every label must be cut to exactly 15 characters.
  auto run = [&](const char* name, auto&& call) {
    SCOPED_TRACE(name);
    char buf[kRoom];
    std::memset(buf, '#', sizeof buf);
    call(buf, kSize);
    EXPECT_EQ(std::strlen(buf), kSize - 1);
    for (size_t i = kSize; i < kRoom; ++i) ASSERT_EQ(buf[i], '#') << i;
  };
  run("date label", [](char* b, size_t n) {
    Date d = make(2026, 12, 7, 9, 30);
    DATE_make_label(&d, b, n);
  });
  run("valid time", [](char* b, size_t n) {
    Date d = kDec7;
    DATE_make_label_valid_time(24, &d, b, n);
  });
  run("forecast wording", [&](char* b, size_t n) {
    Date d = kDec7;
    DATE_make_label_for_time_mod(24, model.c_str(), &d, b, n);
  });
  run("template", [&](char* b, size_t n) {
    Date d = kDec7;
    DATE_format_label(b, format.c_str(), 24, model.c_str(), &d, n);
  });
  // An hour count this large gives words longer than the 16-byte limit.
  run("hour words", [](char* b, size_t n) { DATE_fhour_label(b, 2000000000, 0, n); });

  // The whole texts are longer than the cut ones and begin with them.
  char full[DATE_LABEL_LEN];
  Date d = make(2026, 12, 7, 9, 30);
  DATE_make_label(&d, full);
  EXPECT_STREQ(full, "3:30 AM ABCD [0930Z]  7 DEC 26");
  // With room for one byte only the terminator is written.
  char one[1] = {'#'};
  EXPECT_EQ(DATE_make_label(&d, one, 1), 0);
  EXPECT_EQ(one[0], '\0');
}

}  // namespace
