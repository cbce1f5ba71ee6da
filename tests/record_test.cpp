// Record pieces on their own: field names made from the output words, CSV fields, and the
// nearest-word suggestion of strict checking.
#include "record.h"

#include <gtest/gtest.h>

#include "strict.h"

namespace {

TEST(RecordFields, LowerCasedAndMadeUnique) {
  struct Row {
    const char* name;
    std::vector<const char*> words;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {"distinct words", {"file", "Ex", "SIZE"}, {"file", "ex", "size"}},
      {"repeats count on", {"file", "FILE", "File"}, {"file", "file_2", "file_3"}},
      {"a word that looks like a made name",
       {"file", "file_2", "file"},
       {"file", "file_2", "file_3"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(record_field_names(row.words.data(), static_cast<int>(row.words.size())),
              row.expected);
  }
}

TEST(RecordFields, CsvFieldsAreQuotedOnlyWhenNeeded) {
  struct Row {
    const char* text;
    const char* expected;
  };
  const Row rows[] = {
      {"plain", "plain"},
      {"with space", "with space"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::string out;
    csv_append_field(out, row.text);
    EXPECT_EQ(out, row.expected);
  }
}

TEST(RecordWriter, JsonKeepsTheOrderOfTheOutputWords) {
  const char* words[] = {"file", "ex", "size"};
  RecordWriter w;
  record_init(w, RecordForm::kJson, words, 3);
  record_begin(w);
  record_add(w, 0, "a\"b", {ValueKind::kText, 0, false});
  record_add(w, 1, "exist", {ValueKind::kBool, 0, true});
  record_add(w, 2, "-1", {ValueKind::kNull, 0, false});
  EXPECT_EQ(record_end(w), "{\"file\":\"a\\\"b\",\"ex\":true,\"size\":null}\n");
  EXPECT_EQ(record_header(w), "");
  record_init(w, RecordForm::kCsv, words, 3);
  EXPECT_EQ(record_header(w), "file,ex,size\r\n");
  record_begin(w);
  record_add(w, 0, "x,y", {ValueKind::kText, 0, false});
  record_add(w, 1, "not found", {ValueKind::kBool, 0, false});
  record_add(w, 2, "-1", {ValueKind::kNull, 0, false});
  EXPECT_EQ(record_end(w), "\"x,y\",not found,\r\n");
}

TEST(StrictNearest, SuggestsOnlyCloseWords) {
  const std::vector<const char*> words = {"output", "out_file", "if", "in_file", "size", "status"};
  struct Row {
    const char* word;
    const char* expected;  // null: no suggestion
  };
  const Row rows[] = {
      {"ouput", "output"},  {"OUTPUT", "output"}, {"szie", "size"}, {"iff", "if"},
      {"stauts", "status"}, {"xyz", nullptr},     {"o", nullptr},   {"sizes", "size"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    const char* got = strict_nearest(row.word, words);
    if (row.expected)
      EXPECT_STREQ(got, row.expected);
    else
      EXPECT_EQ(got, nullptr);
  }
}

}  // namespace
