// Forecast-time specifications: turns the text of the time setting (a forecast hour, days,
// the analysis, or a period such as 24-12acc) into the packed time code K*1000000 + A*1000 + B
// that the date labels take apart.
#include "vek/var_tool.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vek/flag.h"
#include "vek/string.h"

namespace {

// Hour and period words hold at most nine characters; the scan fields take one more, so a
// longer word shows as a full field and is refused.
constexpr int kWordMax = 9;
constexpr size_t kWordLen = kWordMax + 2;

// The program flag that may hold a preset time code.
constexpr int kPresetFlag = 6;
constexpr int kNotSet = -9999;

struct PeriodKind {
  const char* word;
  int add;
};
constexpr PeriodKind kPeriods[] = {
    {"rng", 2000000}, {"avg", 3000000},   {"acc", 4000000},  {"dif", 5000000},   {"max", 6000000},
    {"min", 7000000}, {"iavg", 13000000}, {"var", 18000000}, {"uavg", 23000000},
};
constexpr int kOtherPeriod = 2000000;

int period_add(const char* word) {
  for (const PeriodKind& p : kPeriods) {
    if (stricmp(word, p.word) == 0) return p.add;
  }
  return kOtherPeriod;
}

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A period of `length` hours ending at `end`, packed. Out-of-range numbers wrap as the
// packed int does instead of overflowing.
int period_code(long long end, long long length, const char* word) {
  return static_cast<int>((end - length) * 1000 + end + period_add(word));
}

}  // namespace

int VAR_dec_time(const char* str, int* time) {
  if (!str || !time) return 0;
  int preset = FLAG_get(kPresetFlag);
  bool has_preset = preset != kNotSet;

  if (str[0] == '\0') {
    *time = has_preset ? preset : 0;
    return has_preset ? 1 : 2;
  }

  char hour[kWordLen] = "";
  char word[kWordLen] = "";
  int length = 0;
  int items = sscanf(str, "%10[^-]-%d%10s", hour, &length, word);
  static_assert(kWordLen == 11, "the scan widths above are kWordMax + 1");
  if (items < 1) return 0;
  // Words longer than nine characters match no rule.
  if (std::strlen(hour) > kWordMax || std::strlen(word) > kWordMax) return 0;

  if (stricmp(hour, "time") == 0) {
    long long base = has_preset ? preset : 0;
    long long b = base % 1000;
    if (items == 1) {
      *time = static_cast<int>(base);
    } else if (items == 2) {
      *time = static_cast<int>(b - length);
    } else {
      *time = period_code(b, length, word);
    }
    return 1;
  }
  if (stricmp(hour, "anal") == 0) {
    *time = items == 3 ? static_cast<int>(length * 1000LL + period_add(word)) : 0;
    return 2;
  }
  if (stricmp(hour, "miss") == 0) {
    *time = kNotSet;
    return 2;
  }
  if (stricmp(hour, "init") == 0 || stricmp(hour, "in") == 0) {
    *time = 0;
    return 2;
  }
  if (hour[0] == 'h' && is_digit(hour[1])) {
    long long h = std::atoi(hour + 1);
    *time = items == 3 ? period_code(h, length, word) : static_cast<int>(h);
    return 2;
  }
  if (hour[0] == 'd' && is_digit(hour[1])) {
    *time = static_cast<int>(24LL * std::atoi(hour + 1));
    return 2;
  }
  if (hour[0] == 'e' && is_digit(hour[1])) {
    *time = static_cast<int>(24LL * std::atoi(hour + 1) + 12);
    return 2;
  }
  if (is_digit(hour[0])) {
    int number = 0;
    char unit[kWordLen] = "";
    sscanf(hour, "%d%10s", &number, unit);
    long long value = number;
    // Units are keywords like the others, so their case does not matter.
    if (stricmp(unit, "day") == 0 || stricmp(unit, "d") == 0) {
      value = 24LL * number;
    } else if (stricmp(unit, ".5day") == 0 || stricmp(unit, "e") == 0) {
      value = 24LL * number + 12;
    }
    *time = items == 3 ? period_code(value, length, word) : static_cast<int>(value);
    return 2;
  }
  return 0;
}
