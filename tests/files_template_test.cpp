// Tests of the template language on its own: every field letter built, decoded and listed
// through the same parsed tokens, and the tokens a template is parsed into.
#include "files_template.h"

#include <gtest/gtest.h>

#include <string>

#include "vek/date.h"
#include "vek/resrc.h"

namespace {

using naming::FieldKind;
using naming::TokenKind;

constexpr Date kNoPreset = {VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING,
                            VEK_MISSING, VEK_MISSING, VEK_MISSING, 0};

class Template : public ::testing::Test {
 protected:
  void SetUp() override {
    RES_reset();
    RES_put("data_path", "/d");
    RES_put("my_dir", "/mine");
    keys['x'][0] = 'e';
    keys['x'][1] = 't';
    keys['x'][2] = 'a';
  }
  void TearDown() override { RES_reset(); }
  naming::NameInputs inputs(const char* ext = "grb") const {
    return naming::NameInputs{keys, ext, &kNoPreset, nullptr};
  }
  char keys[256][FILE_KEY_LEN] = {};
};

TEST_F(Template, EveryFieldLetterIsBuiltDecodedAndListed) {
  const Date date = {2024, 3, 5, 0, 0, 14, 37, 0};
  struct Row {
    const char* tmpl;
    FieldKind kind;
    const char* built;
    long interval;
    const char* pattern;
    int Date::*member;  // the date member decoding reads back; null for none
    int decoded;
  } rows[] = {
      {"a%%b", FieldKind::kPercent, "a%b", VEK_MISSING, "a%b", nullptr, 0},
      {"a%Y", FieldKind::kYear, "a2024", VEK_MISSING, "a?[0-9]??", &Date::year, 2024},
      {"a%y", FieldKind::kYear2, "a24", VEK_MISSING, "a[0-9]?", &Date::year, 2024},
      {"a%m", FieldKind::kMonth, "a03", VEK_MISSING, "a[0-9]?", &Date::month, 3},
      {"a%b", FieldKind::kMonthName, "amar", VEK_MISSING, "a?[a-z]?", &Date::month, 3},
      {"a%d", FieldKind::kDay, "a05", 86400, "a[0-9]?", &Date::day, 5},
      {"a%Y%j", FieldKind::kJulian, "a2024065", 86400, "a?[0-9]???[0-9]?", &Date::day, 5},
      {"a%h", FieldKind::kHour, "a14", 3600, "a[0-9]?", &Date::hour, 14},
      {"a%3h", FieldKind::kHour, "a12", 10800, "a[0-9]?", &Date::hour, 12},
      {"a%n", FieldKind::kMinute, "a37", 60, "a[0-9]?", &Date::min, 37},
      {"a.%e", FieldKind::kExt, "a.grb", VEK_MISSING, "a.grb", nullptr, 0},
      {"%D/a", FieldKind::kPath, "/d/a", VEK_MISSING, "/d/a", nullptr, 0},
      {"%x_a", FieldKind::kKey, "eta_a", VEK_MISSING, "eta_a", nullptr, 0},
      // A listing matches the whole key whatever the width.
      {"%2x_a", FieldKind::kKey, "et_a", VEK_MISSING, "eta_a", nullptr, 0},
      // A resource field is built from the resource, but listed as the key '{' (unset: "*").
      {"%{my_dir}a", FieldKind::kResource, "/minea", VEK_MISSING, "*my_dira", nullptr, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tmpl);
    naming::Template tpl = naming::parse_template(row.tmpl);
    bool has_kind = false;
    for (const naming::Token& tok : tpl.tokens)
      if (tok.kind == TokenKind::kField && tok.rule->kind == row.kind) has_kind = true;
    EXPECT_TRUE(has_kind);

    naming::NameBuffer out;
    Date fields = kNoPreset;
    EXPECT_EQ(naming::build_name(tpl, date, fields, inputs(), out), row.interval);
    EXPECT_STREQ(out.c_str(), row.built);

    naming::Decoded got = naming::decode_name(tpl, row.built, inputs());
    // "%%" writes its '%' without reading one from the name, and a resource field reads
    // as a key; every other field reads back what it wrote.
    if (row.kind == FieldKind::kPercent) {
      EXPECT_EQ(got.name, "a%%b");
    } else if (row.kind != FieldKind::kResource) {
      EXPECT_EQ(got.name, row.built);
    }
    if (row.member) {
      EXPECT_EQ(got.date.*row.member, row.decoded);
      EXPECT_EQ(fields.*row.member, row.decoded);
    }

    EXPECT_EQ(naming::listing_pattern(tpl, inputs()), row.pattern);
  }
}

TEST_F(Template, ExtensionsAreLearnedWhenNoneIsSet) {
  naming::Template tpl = naming::parse_template("%Y.%e");
  naming::Decoded got = naming::decode_name(tpl, "2024.grib2", inputs(""));
  EXPECT_EQ(got.name, "2024.grib2");
  EXPECT_EQ(got.ext, "grib2");
  // One too long to keep is written but not learned.
  got = naming::decode_name(tpl, "2024.abcdefghijklmnopqrstuvwxyz", inputs(""));
  EXPECT_EQ(got.name, "2024.abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(got.ext, "");
}

TEST_F(Template, TemplatesAreParsedIntoTokens) {
  struct Row {
    const char* tmpl;
    std::string kinds;  // T text, { }, *, % trailing, F field
  } rows[] = {
      {"%Y%m%d%h_sao.dat", "FFFFT"},
      {"{%D/}x*", "{FT}T*"},
      {"a b%", "T%"},
      {"%12", "%"},
      {"%{name}z", "FT}T"},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tmpl);
    naming::Template tpl = naming::parse_template(row.tmpl);
    std::string kinds;
    for (const naming::Token& tok : tpl.tokens) {
      kinds += "T{}*%F"[static_cast<int>(tok.kind)];  // in the order of TokenKind
    }
    EXPECT_EQ(kinds, row.kinds);
  }
  // Text is built with its blanks as underscores, and kept as written for matching.
  naming::Template spaced = naming::parse_template("a b");
  ASSERT_EQ(spaced.tokens.size(), 1u);
  EXPECT_EQ(spaced.tokens[0].text, "a b");
  EXPECT_EQ(spaced.tokens[0].built, "a_b");
}

TEST_F(Template, FieldTableCoversTheLettersAndKeys) {
  EXPECT_EQ(naming::field_rule('Y').kind, FieldKind::kYear);
  EXPECT_EQ(naming::field_rule('S').kind, FieldKind::kPath);
  EXPECT_STREQ(naming::field_rule('S').resource, "sat_path");
  EXPECT_EQ(naming::field_rule('q').kind, FieldKind::kKey);
  EXPECT_EQ(naming::field_rule('{').kind, FieldKind::kResource);
  for (char c : std::string("CDFRGIWTMS")) {
    SCOPED_TRACE(c);
    EXPECT_EQ(naming::field_rule(c).kind, FieldKind::kPath);
  }
}

}  // namespace

namespace {

// What a name build gave: the name, the fields written and the interval.
struct BuildResult {
  std::string name;
  Date fields;
  long interval;
};

void expect_same(const BuildResult& a, const BuildResult& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.interval, b.interval);
  EXPECT_EQ(a.fields.year, b.fields.year);
  EXPECT_EQ(a.fields.month, b.fields.month);
  EXPECT_EQ(a.fields.day, b.fields.day);
  EXPECT_EQ(a.fields.jday, b.fields.jday);
  EXPECT_EQ(a.fields.hour, b.fields.hour);
  EXPECT_EQ(a.fields.min, b.fields.min);
}

}  // namespace

// The names of a walk are patched in place when only their time digits change: every name
// must be what building it afresh gives, and the patch must really be taken where it can.
TEST_F(Template, WalkedNamesAreThoseBuiltAfresh) {
  constexpr int M = VEK_MISSING;
  const Date walk[] = {
      {2024, 3, 5, 0, 0, 14, 37, 0}, {2024, 3, 5, 0, 0, 15, 37, 0}, {2024, 3, 5, 0, 0, 15, 0, 0},
      {2024, 3, 5, 0, 0, M, 5, 0},   {2024, 3, 5, 0, 0, 150, 5, 0}, {2024, 3, 5, 0, 0, 23, 59, 0},
      {2024, 3, 6, 0, 0, 0, 0, 0},   {2024, 3, 6, 0, 0, 1, 30, 0},  {2024, 3, 6, 0, 0, 2, M, 0},
  };
  struct Row {
    const char* tmpl;
    Date preset;
    bool patches;  // some names of the walk are patched
  } rows[] = {
      {"%Y%m%d%h_sao.dat", kNoPreset, true},
      {"%D/%y%b%d/%3h%%%n.%e", kNoPreset, false},  // a path field: the day's part ends there
      {"%Y%j/a%h%2n%h", kNoPreset, true},
      {"%Y%m%d.dat", kNoPreset, true},
      {"%Y%m%d%h_%x", kNoPreset, false},  // a key after the time
      {"%Y%m%d%h%d", kNoPreset, false},   // a day field after the time
      {"%Y%m%d%h", {M, M, M, M, M, 6, M, 0}, false},
      {"%Y%m%d%h%n", {M, M, M, M, M, M, -15, 0}, false},
      {"%Y%m%d_%h", {M, M, 4, M, M, M, M, 0}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tmpl);
    const naming::Template tpl = naming::parse_template(row.tmpl);
    const naming::NameInputs in{keys, "grb", &row.preset, nullptr};
    naming::NameBuffer walked;
    naming::BuildMemo memo;
    int patched = 0;
    for (const Date& date : walk) {
      SCOPED_TRACE(testing::Message() << date.day << " " << date.hour << ":" << date.min);
      BuildResult fresh{"", kNoPreset, 0};
      naming::NameBuffer out;
      fresh.interval = naming::build_name(tpl, date, fresh.fields, in, out);
      fresh.name = out.c_str();

      BuildResult step{"", kNoPreset, 0};
      if (naming::step_name(tpl, date, step.fields, row.preset, memo, walked, step.interval))
        ++patched;
      else
        step.interval = naming::build_name(tpl, date, step.fields, in, walked, &memo);
      step.name = walked.c_str();
      expect_same(step, fresh);
    }
    EXPECT_EQ(patched > 0, row.patches);
  }
}
