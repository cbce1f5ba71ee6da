// Tests of the decoding of forecast-time specifications into time codes.
#include "vek/var_tool.h"

#include <gtest/gtest.h>

#include <string>

#include "vek/flag.h"

namespace {

constexpr int kUnchanged = 123456;
constexpr int kPresetFlag = 6;

// Flags as start-up leaves them: every flag -9999, so no preset time.
class DecTime : public ::testing::Test {
 protected:
  void SetUp() override { FLAG_reset(-9999); }
  void TearDown() override { FLAG_reset(-9999); }
};

struct Case {
  const char* text;
  int result;
  int code;
};

void check(const Case& c) {
  SCOPED_TRACE(std::string("\"") + c.text + "\"");
  int code = kUnchanged;
  EXPECT_EQ(VAR_dec_time(c.text, &code), c.result);
  EXPECT_EQ(code, c.code);
}

TEST_F(DecTime, HoursAndDays) {
  const Case cases[] = {
      {"12", 2, 12},   {"h12", 2, 12},      {"1day", 2, 24},    {"1d", 2, 24},
      {"2DAY", 2, 48}, {"1.5day", 2, 36},   {"1e", 2, 36},      {"d2", 2, 48},
      {"e2", 2, 60},   {"0", 2, 0},         {"36h", 2, 36},     {"007", 2, 7},
      {"h3x", 2, 3},   {"d1-12acc", 2, 24}, {"e0-6max", 2, 12}, {"999999999", 2, 999999999},
  };
  for (const Case& c : cases) check(c);
  // Days beyond the int range are decoded without overflowing (the code itself is meaningless).
  int code = 0;
  EXPECT_EQ(VAR_dec_time("d99999999", &code), 2);
  EXPECT_EQ(VAR_dec_time("99999999d", &code), 2);
}

TEST_F(DecTime, Periods) {
  const Case cases[] = {
      {"24-12acc", 2, 4012024},  {"h24-6avg", 2, 3018024},   {"24-12", 2, 24},
      {"24-12xyz", 2, 2012024},  {"24-12rng", 2, 2012024},   {"24-12DIF", 2, 5012024},
      {"24-12max", 2, 6012024},  {"24-12min", 2, 7012024},   {"24-12iavg", 2, 13012024},
      {"24-12var", 2, 18012024}, {"24-12Uavg", 2, 23012024}, {"1d-24acc", 2, 4000024},
      {"24- 12acc", 2, 4012024},  // the number may follow blanks
  };
  for (const Case& c : cases) check(c);
}

TEST_F(DecTime, NamedTimes) {
  const Case cases[] = {
      {"anal", 2, 0},
      {"ANAL", 2, 0},
      {"anal-12acc", 2, 4012000},
      {"anal-12", 2, 0},
      {"init", 2, 0},
      {"IN", 2, 0},
      {"miss", 2, -9999},
      {"Miss", 2, -9999},
      {"time", 1, 0},
      {"time-6", 1, -6},
      {"time-6acc", 1, -6000 + 4000000},
      {"", 2, 0},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(DecTime, UnknownTextLeavesTheCodeAlone) {
  const Case cases[] = {
      {"hour", 0, kUnchanged}, {"day", 0, kUnchanged}, {"Xyz", 0, kUnchanged},
      {"H12", 0, kUnchanged},  {"D2", 0, kUnchanged},  {"-12", 0, kUnchanged},
      {"h", 0, kUnchanged},    {" 12", 0, kUnchanged}, {"analysis", 0, kUnchanged},
  };
  for (const Case& c : cases) check(c);
  int code = kUnchanged;
  EXPECT_EQ(VAR_dec_time(nullptr, &code), 0);
  EXPECT_EQ(code, kUnchanged);
}

// Words longer than nine characters do not fit the scan fields and are refused whole.
TEST_F(DecTime, OverlongWordsAreRefused) {
  const Case cases[] = {
      {"123456789", 2, 123456789},         // nine characters fit
      {"1234567890", 0, kUnchanged},       // ten do not
      {"h24-6abcdefghi", 2, 2018024},      // a nine-character period word
      {"h24-6abcdefghij", 0, kUnchanged},  // ten
      {"anal-12accumulationsxxxxxxxxxxxxx", 0, kUnchanged},
      {"hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh-1acc", 0, kUnchanged},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(DecTime, PresetTimeIsTheBaseOfTimeWords) {
  FLAG_set(kPresetFlag, 4012024);  // 12-hour accumulation ending at 24
  const Case cases[] = {
      {"", 1, 4012024}, {"time", 1, 4012024}, {"time-6", 1, 18}, {"time-6avg", 1, 3018024},
      {"12", 2, 12},  // texts that give the code themselves ignore the preset
      {"anal", 2, 0},
  };
  for (const Case& c : cases) check(c);
  FLAG_set(kPresetFlag, 0);  // an analysis preset is still a preset
  check({"", 1, 0});
}

}  // namespace
