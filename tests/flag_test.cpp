// Program flags, plot items and the conversion of resource values by kind.
#include "vek/flag.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "test_util.h"
#include "vek/files.h"
#include "vek/mess.h"
#include "vek/region.h"

namespace {

// Tests the flag store, the plot items 0 to 12 and RES_conv_data, which turns a resource text into
// a value by its DEF_convert kind. That value is stored in a target, in a numbered flag, in the
// message layer or in the file layer's time. FlagTest puts every flag at -9999, every plot item at
// 1 and the message settings back to their start before and after each test, so each test reads
// only what it set. TearDown also calls FILE_reset because CV_hour writes the file layer's time.
// Most tests walk tables of inputs and expected results, tracing each input.
class FlagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FLAG_reset(-9999);
    FLAG_resetplot(1);
    MESS_reset();
  }
  void TearDown() override {
    FLAG_reset(-9999);
    FLAG_resetplot(1);
    MESS_reset();
    FILE_reset();
  }
};

// Reads every plot item in index order, so one EXPECT_EQ compares the whole plot state and a
// failure prints all of it.
std::vector<int> plot_items() {
  std::vector<int> items;
  for (int i = 0; i < FLAG_PLOT_COUNT; ++i) items.push_back(FLAG_getplot(i));
  return items;
}

// Flags 0 to 29 are accepted and plot index 13 is not. An out-of-range set returns -1 and changes
// nothing, and an out-of-range get returns 0, unlike the -9999 that an unset valid flag such as
// flag 0 returns.
TEST_F(FlagTest, NumbersOutsideTheRangeAreRefused) {
  EXPECT_EQ(FLAG_set(30, 1), -1);
  EXPECT_EQ(FLAG_set(-1, 1), -1);
  EXPECT_EQ(FLAG_get(-1), 0);
  EXPECT_EQ(FLAG_get(30), 0);
  EXPECT_EQ(FLAG_set(29, 7), 0);
  EXPECT_EQ(FLAG_get(29), 7);
  EXPECT_EQ(FLAG_get(0), -9999);
  EXPECT_EQ(FLAG_setplot(13, 1), -1);
  EXPECT_EQ(FLAG_getplot(13), 0);
}

// FLAG_batch and FLAG_help read flags 19 and 20. CV_help needs neither data nor target, still
// returns 1 and sets flag 20 to 1. For flag 19, 0 and the reset value -9999 read as off, while 2
// reads as on.
TEST_F(FlagTest, BatchAndHelpReadTheirFlags) {
  EXPECT_EQ(FLAG_batch(), 0);
  EXPECT_EQ(FLAG_help(), 0);
  EXPECT_EQ(RES_conv_data(nullptr, nullptr, CV_help), 1);
  EXPECT_EQ(FLAG_get(20), 1);
  EXPECT_EQ(FLAG_help(), 1);
  FLAG_set(19, 0);
  EXPECT_EQ(FLAG_batch(), 0);
  FLAG_set(19, 2);
  EXPECT_EQ(FLAG_batch(), 1);
}

// The precondition is checked first: no explicit message setting yet. CV_batch then sets flag 19
// and a default mask that shows 0x80 but not 0x100.
TEST_F(FlagTest, BatchSetsTheMessageMaskOnlyWhenNothingWasSet) {
  ASSERT_EQ(MESS_check_set(), 0);
  EXPECT_EQ(RES_conv_data("ignored", nullptr, CV_batch), 1);
  EXPECT_EQ(FLAG_batch(), 1);
  EXPECT_EQ(MESS_check(0x80), 1);
  EXPECT_EQ(MESS_check(0x100), 0);

  // An explicit setting made earlier is kept.
  MESS_reset();
  // Clearing flag 19 again shows that the second CV_batch sets it itself rather than finding it
  // already set.
  FLAG_reset(-9999);
  // "debug" counts as an explicit setting, so the batch default that follows is not applied and
  // the 0x80000000 bit stays on.
  MESS_set_str("debug");
  EXPECT_EQ(RES_conv_data(nullptr, nullptr, CV_batch), 1);
  EXPECT_EQ(FLAG_batch(), 1);
  EXPECT_EQ(MESS_check(0x80000000), 1);
}

// CV_mess hands its text to the message layer as a setting string: "none" turns the low bits off,
// and "mess" turns 0x800 on but not 0x1000.
TEST_F(FlagTest, MessageValueReachesTheMessageLayer) {
  EXPECT_EQ(RES_conv_data("none", nullptr, CV_mess), 1);
  EXPECT_EQ(MESS_check(0x0F), 0);
  EXPECT_EQ(RES_conv_data("mess", nullptr, CV_mess), 1);
  EXPECT_EQ(MESS_check(0x800), 1);
  EXPECT_EQ(MESS_check(0x1000), 0);
}

// Each kind shown returns 0 and writes nothing when the text or target it needs is missing. The
// flags that CV_file_param and CV_device write, 15 and 2, stay at -9999.
TEST_F(FlagTest, MissingDataOrTargetDoesNothing) {
  int target = 77;
  EXPECT_EQ(RES_conv_data(nullptr, &target, CV_int), 0);
  EXPECT_EQ(RES_conv_data("5", nullptr, CV_int), 0);
  EXPECT_EQ(RES_conv_data(nullptr, nullptr, CV_bool), 0);
  EXPECT_EQ(RES_conv_data(nullptr, nullptr, CV_file_param), 0);
  EXPECT_EQ(RES_conv_data("P,out.ps", nullptr, CV_device), 0);
  EXPECT_EQ(target, 77);
  EXPECT_EQ(FLAG_get(2), -9999);
  EXPECT_EQ(FLAG_get(15), -9999);
}

// One decoding case: the text and the Date fields it must fill, where -9999 means left unset.
struct HourCase {
  const char* text;
  int year, month, day, hour, min;
};

// A plain TEST, because FLAG_decode_hour uses only its Date argument. The table shows the form
// chosen by the first character and the length: '#' reads year first, six digits read month, day
// and hour, four digits read day and hour, and three read a one-digit day. A ':' starts the minute
// and a leading '-' makes a step.
TEST(FlagHour, FormsFillTheirFields) {
  constexpr int M = -9999;
  const HourCase cases[] = {
      {"1230", M, M, 12, 30, M},   // four characters: day and hour
      {"12:30", M, M, M, 12, 30},  // hour and minute
      {"-0:30", M, M, M, M, -30},  // negative zero hour: a minute step
      {":15", M, M, M, M, 15},     // minute only
      {"-:15", M, M, M, M, -15},   // negated minute
      {"2d06:00", M, M, 2, 6, 0},  // day, hour, minute
      {"1d", M, M, 1, M, M},       // the scan stops after the day
      {"#2024031512", 2024, 3, 15, 12, M},
      {"#202403151230", 2024, 3, 15, 12, 30},
      {"#2024", 2024, M, M, M, M},
      {"#2024x1", 2024, M, M, M, M},  // month and later need a digit
      {"#202403x", 2024, 3, M, M, M},
      {"#x", M, M, M, M, M},
      {"031512", M, 3, 15, 12, M},  // six characters: month, day, hour
      {"12ab56", M, 12, M, M, M},   // the scan stops at the first non-number
      {"512", M, M, 5, 12, M},      // three characters: one-digit day
      {"-6", M, M, M, -6, M},       // every 6 hours
      {"-306", M, M, M, -306, M},   // four characters but not a digit first
      {"12", M, M, M, 12, M},
      {"-0", M, M, M, M, M},  // no minute to negate
      {"ab", M, M, M, M, M},
      {"", M, M, M, M, M},
  };
  // Every case returns 0, even "" and "ab", which fill nothing.
  for (const HourCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Left uninitialised, so the -9999 checks show that decoding writes every field, jday, wday
    // and sec included, and not only the ones it reads.
    Date d;
    EXPECT_EQ(FLAG_decode_hour(c.text, &d), 0);
    EXPECT_EQ(d.year, c.year);
    EXPECT_EQ(d.month, c.month);
    EXPECT_EQ(d.day, c.day);
    EXPECT_EQ(d.hour, c.hour);
    EXPECT_EQ(d.min, c.min);
    EXPECT_EQ(d.jday, M);
    EXPECT_EQ(d.wday, M);
    EXPECT_EQ(d.sec, M);
  }
}

// CV_hour decodes its text the same way and presets the file layer's time, which FILE_get_time
// reads back. Fields the text lacks, such as the month, stay at -9999.
TEST_F(FlagTest, HourValuePresetsTheTimeOfDay) {
  EXPECT_EQ(RES_conv_data("2d06:00", nullptr, CV_hour), 1);
  Date set = FILE_get_time();
  EXPECT_EQ(set.day, 2);
  EXPECT_EQ(set.hour, 6);
  EXPECT_EQ(set.min, 0);
  EXPECT_EQ(set.month, -9999);
}

// Only these whole words count, in any case: "APP" gives 2 but "ap" and "append" are refused. A
// refused word still returns 1 and leaves flag 15 at -9999.
TEST_F(FlagTest, FileParamWords) {
  const struct {
    const char* word;
    int code;
  } cases[] = {
      {"use", 3}, {"REUSE", 3},     {"over", 1},   {"calc", 1},       {"Recalc", 1},
      {"APP", 2}, {"maybe", -9999}, {"ap", -9999}, {"append", -9999}, {"", -9999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // Resetting inside the loop lets a refused word show -9999 instead of the previous case's
    // code.
    FLAG_reset(-9999);
    EXPECT_EQ(RES_conv_data(c.word, nullptr, CV_file_param), 1);
    EXPECT_EQ(FLAG_get(15), c.code);
  }
}

// Plot-type words set flag 11. Several words share a code, such as "strm" and "stream" or "an" and
// "number", while near misses such as "skew" and "barbs" leave -9999.
TEST_F(FlagTest, PlotTypeWords) {
  const struct {
    const char* word;
    int code;
  } cases[] = {
      {"raw", 0},    {"none", 99},  {"value", 17},   {"GVALUE", 17},   {"cf", 15},
      {"lcf", 16},   {"ln", 12},    {"dln", 13},     {"ndln", 14},     {"vect", 21},
      {"barb", 22},  {"strm", 23},  {"stream", 23},  {"an", 54},       {"number", 54},
      {"pm", 55},    {"skewt", 62}, {"ema", 63},     {"teph", 64},     {"rteph", 65},
      {"stuve", 61}, {"hodo", 69},  {"skew", -9999}, {"barbs", -9999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    FLAG_reset(-9999);
    EXPECT_EQ(RES_conv_data(c.word, nullptr, CV_plot_type), 1);
    EXPECT_EQ(FLAG_get(11), c.code);
  }
}

// Item 0 counts the six text positions 1 to 6, and item 12 is item 0 plus items 1 to 11. For
// "-map", positions 1 to 6 give 6, and item 7 with items 9 to 11 give 4 more because item 8 is
// off, so item 12 is 6 + 10 = 16.
TEST_F(FlagTest, DrawLists) {
  const struct {
    const char* list;
    std::vector<int> items;  // 0..12, starting from everything on
  } cases[] = {
      // An unsigned first item switches everything else off.
      {"map,grid", {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2}},
      {"-map", {6, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 16}},
      {"+sum", {6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 17}},
      {"none", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"-none", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"none,+MAP", {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1}},
      // text is the six positions and the border.
      {"text", {6, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 13}},
      {"-text", {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 4}},
      {"all,-text_ul", {5, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 15}},
      {"text_uc,text_lr,data,bord", {2, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 6}},
      {"bogus", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // Nothing recomputes the sums when no word is known.
      {"+bogus", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    // FLAG_resetplot(1) sets every item to 1, the two sums included, and "+bogus" leaves that
    // state untouched.
    FLAG_resetplot(1);
    EXPECT_EQ(RES_conv_data(c.list, nullptr, CV_draw), 1);
    EXPECT_EQ(plot_items(), c.items);
  }
}

// FLAG_setplot recomputes both sums. Setting item 0 to 1 turns on positions 1 to 6 and setting
// item 12 to 0 clears every item. A single position then gives 1 for item 0 and 2 for item 12.
TEST_F(FlagTest, SetplotKeepsTheSums) {
  FLAG_resetplot(0);
  FLAG_setplot(0, 1);  // all six text positions
  EXPECT_EQ(plot_items(), (std::vector<int>{6, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 12}));
  FLAG_setplot(12, 0);
  EXPECT_EQ(plot_items(), std::vector<int>(13, 0));
  FLAG_setplot(3, 1);
  EXPECT_EQ(FLAG_getplot(0), 1);
  EXPECT_EQ(FLAG_getplot(12), 2);
}

// CV_int reads decimal, or hex after 0x or 0X, and stops at the first non-digit. Values beyond int
// clamp to INT_MAX or INT_MIN, while 0xFFFFFFFF comes out as -1. Text that starts with neither a
// digit nor a sign leaves the target alone, but a sign with no digit after it stores 0.
TEST_F(FlagTest, IntAndBoolEdges) {
  const struct {
    const char* text;
    int expected;
  } ints[] = {
      {"0x1F", 31},
      {"0X10", 16},
      {"-12", -12},
      {"+7", 7},
      {"12abc", 12},
      {"x1", 77},
      {"abc", 77},
      {"", 77},
      {"-x1", 0},
      {"0xFFFFFFFF", -1},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
  };
  for (const auto& c : ints) {
    SCOPED_TRACE(c.text);
    int target = 77;
    EXPECT_EQ(RES_conv_data(c.text, &target, CV_int), 1);
    EXPECT_EQ(target, c.expected);
  }

  // CV_bool with no text stores 1. Only the words shown, in any case, store 1 or 0, and "1", "" or
  // "maybe" leave the target alone.
  const struct {
    const char* text;
    int expected;
  } bools[] = {
      {nullptr, 1}, {"true", 1}, {"ON", 1},    {"Yes", 1}, {"false", 0},
      {"off", 0},   {"NO", 0},   {"maybe", 5}, {"", 5},    {"1", 5},
  };
  for (const auto& c : bools) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    int target = 5;
    EXPECT_EQ(RES_conv_data(c.text, &target, CV_bool), 1);
    EXPECT_EQ(target, c.expected);
  }
}

// CV_short and CV_long ignore text that does not start with a digit, so "-5" changes neither, yet
// CV_color, also stored in a long, takes -4. A short that is too large clamps to SHRT_MAX.
// CV_float stores 0 for "abc" and infinity for a value beyond float's range.
TEST_F(FlagTest, NumericKinds) {
  short s = 3;
  EXPECT_EQ(RES_conv_data("-5", &s, CV_short), 1);  // a short needs a digit first
  EXPECT_EQ(s, 3);
  RES_conv_data("1234", &s, CV_short);
  EXPECT_EQ(s, 1234);
  RES_conv_data("70000", &s, CV_short);
  EXPECT_EQ(s, SHRT_MAX);

  long l = 3;
  RES_conv_data("-5", &l, CV_long);
  EXPECT_EQ(l, 3);
  RES_conv_data("123456789012", &l, CV_long);
  EXPECT_EQ(l, 123456789012L);
  RES_conv_data("-4", &l, CV_color);
  EXPECT_EQ(l, -4);

  float f = 0;
  RES_conv_data("2.5", &f, CV_float);
  EXPECT_FLOAT_EQ(f, 2.5f);
  RES_conv_data("abc", &f, CV_float);
  EXPECT_FLOAT_EQ(f, 0.0f);
  RES_conv_data("1e300", &f, CV_float);
  EXPECT_TRUE(std::isinf(f));
}

// CV_string stores the data pointer itself, so the data must outlive the target. CV_strcpy copies
// into a buffer of FLAG_STRCPY_LEN bytes and takes at most FLAG_STRCPY_LEN - 1 characters plus the
// terminator.
TEST_F(FlagTest, TextKinds) {
  const char* data = "/data/sfc";
  char* ref = nullptr;
  EXPECT_EQ(RES_conv_data(data, &ref, CV_string), 1);
  EXPECT_EQ(ref, data);  // the stored text itself, not a copy

  char buf[FLAG_STRCPY_LEN] = "old";
  EXPECT_EQ(RES_conv_data("new text", buf, CV_strcpy), 1);
  EXPECT_STREQ(buf, "new text");
  std::string fits(FLAG_STRCPY_LEN - 1, 'a');
  EXPECT_EQ(RES_conv_data(fits.c_str(), buf, CV_strcpy), 1);
  EXPECT_EQ(std::string(buf), fits);
  // One character too long: refused, the target keeps its text.
  std::string too_long(FLAG_STRCPY_LEN, 'b');
  {
    // The refusal writes to stderr. File descriptor 2 goes into a temporary file until the end of
    // the block, which keeps that text out of the test output.
    vektest::TempDir tmp;
    vektest::StdRedirect err(2, tmp.file("err"));
    EXPECT_EQ(RES_conv_data(too_long.c_str(), buf, CV_strcpy), 0);
  }
  EXPECT_EQ(std::string(buf), fits);
}

// CV_path stores a newly allocated string that the caller frees with std::free. A slash is
// appended unless one is already there, and "none" in any case or an empty text gives an empty
// path.
TEST_F(FlagTest, PathGetsItsOwnTextWithATrailingSlash) {
  const struct {
    const char* text;
    const char* path;
  } cases[] = {
      {"data", "data/"}, {"/data/", "/data/"}, {"none", ""}, {"NONE", ""}, {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char* path = nullptr;
    EXPECT_EQ(RES_conv_data(c.text, &path, CV_path), 1);
    ASSERT_NE(path, nullptr);
    EXPECT_NE(path, c.text);
    EXPECT_STREQ(path, c.path);
    std::free(path);
  }
}

// As the table shows, a word and its first letter give the same code in any case. An unknown word,
// the empty word and null all give 1.
TEST_F(FlagTest, DeviceWords) {
  const struct {
    const char* word;
    int code;
  } cases[] = {
      {"PostScript", 4}, {"p", 4}, {"HPGL", 5},   {"h", 5}, {"Q", 5},   {"quiet", 5},
      {"meta", 3},       {"M", 3}, {"Window", 6}, {"w", 6}, {"x11", 1}, {"", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(RES_set_device(c.word), c.code);
  }
  EXPECT_EQ(RES_set_device(nullptr), 1);
}

// CV_device sets flag 2 from the first comma-separated item and stores a pointer into the data
// just past the first comma. "ps," is three characters, so rest is data + 3, the text "out.ps,a4";
// with no further item the target gets null.
TEST_F(FlagTest, DeviceValueSetsFlagAndHandsOnTheRest) {
  const char* data = "ps,out.ps,a4";
  char* rest = nullptr;
  EXPECT_EQ(RES_conv_data(data, &rest, CV_device), 1);
  EXPECT_EQ(FLAG_get(2), 4);
  EXPECT_EQ(rest, data + 3);

  rest = nullptr;
  EXPECT_EQ(RES_conv_data("window", &rest, CV_device), 1);
  EXPECT_EQ(FLAG_get(2), 6);
  EXPECT_EQ(rest, nullptr);

  // Trailing commas make no items: one item, nothing handed on.
  EXPECT_EQ(RES_conv_data("meta,,", &rest, CV_device), 1);
  EXPECT_EQ(FLAG_get(2), 3);
  EXPECT_EQ(rest, nullptr);

  EXPECT_EQ(RES_conv_data("", &rest, CV_device), 1);
  EXPECT_EQ(FLAG_get(2), 1);
}

// CV_region and CV_domain decode the same text into a Domain in the same way. DOM_reset then puts
// the region layer back to its start for later tests.
TEST_F(FlagTest, RegionAndDomainAreDecodedIntoTheTarget) {
  for (DEF_convert cvt : {CV_region, CV_domain}) {
    SCOPED_TRACE(static_cast<int>(cvt));
    Domain dom{};
    EXPECT_EQ(RES_conv_data("lc,40,-90,2", &dom, cvt), 1);
    EXPECT_FLOAT_EQ(dom.clat, 40.0f);
    EXPECT_FLOAT_EQ(dom.clon, -90.0f);
    EXPECT_EQ(dom.nx, 25);
    EXPECT_FLOAT_EQ(dom.dx, 2.0f);
  }
  DOM_reset();
}

// These kinds return 1 for any text but write nothing to the target.
TEST_F(FlagTest, KindsWithoutConversionLeaveTheTarget) {
  for (DEF_convert cvt : {CV_none, CV_current, CV_name, CV_ingestor, CV_strings}) {
    SCOPED_TRACE(static_cast<int>(cvt));
    int target = 9;
    EXPECT_EQ(RES_conv_data("12", &target, cvt), 1);
    EXPECT_EQ(target, 9);
  }
}

}  // namespace
