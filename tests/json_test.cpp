// JSON string writer, checked against the distribution's JSON parser: every text, whatever
// its bytes, must come back as one string, equal to the text where the text is valid UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "json.h"
#include "json_parser.h"

#if VEK_HAVE_JSON_PARSER
namespace {

// Tests json_append_string by parsing its output with nlohmann::json. Valid UTF-8, NUL and control
// bytes come back unchanged, and bytes outside valid UTF-8 come back as the character of the same
// number. as_json gives each case a fresh output string.
std::string as_json(std::string_view text) {
  std::string out;
  json_append_string(out, text);
  return out;
}

TEST(JsonString, ValidTextRoundTripsThroughARealParser) {
  const std::string cases[] = {
      "",
      "data/sfc/2026120700_sao.dat",
      "quote\" backslash\\ slash/",
      std::string("nul\0inside", 10),
      "tab\tnewline\ncr\rbell\aesc\x1b del\x7f",
      "utf-8: \xc3\xa9t\xc3\xa9 \xe2\x96\x88 \xf0\x9f\x8c\xa7",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    // parse throws on output that is not valid JSON, and gtest reports that as a failure of this
    // test.
    nlohmann::json parsed = nlohmann::json::parse(as_json(text));
    ASSERT_TRUE(parsed.is_string());
    EXPECT_EQ(parsed.get<std::string>(), text);
  }
}

// Each byte outside a valid UTF-8 sequence becomes the character of the same number, so 0xE9
// parses back as U+00E9, written C3 A9. Cut sequences, overlong forms, surrogate halves and values
// above U+10FFFF are split byte by byte in the same way.
TEST(JsonString, InvalidUtf8BytesBecomeLatin1Characters) {
  struct Row {
    const char* name;
    std::string text;
    std::string expected;  // the parsed value, as UTF-8
  };
  const Row rows[] = {
      {"lone high byte", "a\xe9z", "a\xc3\xa9z"},
      {"cut sequence at the end", "x\xe2\x96", "x\xc3\xa2\xc2\x96"},
      {"overlong slash", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
      {"surrogate half", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    nlohmann::json parsed = nlohmann::json::parse(as_json(row.text));
    EXPECT_EQ(parsed.get<std::string>(), row.expected);
  }
}

TEST(JsonString, ControlCharactersNeverAppearRaw) {
  std::string all;
  // Starts at 1 because the round-trip test already covers NUL.
  for (int c = 1; c < 0x20; c++) all += static_cast<char>(c);
  const std::string out = as_json(all);
  // Every output byte is at least 0x20, so each control character is written as an escape.
  for (char c : out) EXPECT_GE(static_cast<unsigned char>(c), 0x20u);
}

}  // namespace
#else
TEST(JsonString, NeedsTheJsonParser) { GTEST_SKIP() << VEK_JSON_PARSER_MISSING; }
#endif
