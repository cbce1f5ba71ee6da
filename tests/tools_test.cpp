// Tests of list splitting and of the scan-based line readers.
#include "vek/tools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

std::vector<std::string> split(const char* text, char delim, int* result) {
  int argc = -1;
  // The preset values (−1 and pointer 1) show that parse_string overwrites both outputs. On
  // failure they must become 0 and null.
  char** argv = reinterpret_cast<char**>(1);
  *result = parse_string(text, delim, &argc, &argv);
  // The items are copied before free_parsed_array releases them. A null argv gives an empty range
  // and an empty vector.
  std::vector<std::string> items(argv ? argv : nullptr, argv ? argv + argc : nullptr);
  if (*result != 0) {
    EXPECT_EQ(argc, 0);
    EXPECT_EQ(argv, nullptr);
  }
  free_parsed_array(argc, argv);
  return items;
}

TEST(ParseString, KeepsEmptyAndBlankItemsAndDropsTrailingDelimiters) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> items;
  };
  // Inner empty items and blanks are kept and trailing delimiters are dropped, so ",,," leaves one
  // empty item and "a,b,,c,," gives four.
  const Case cases[] = {
      {"inner empty, trailing dropped", "a,b,,c,,", {"a", "b", "", "c"}},
      {"leading delimiter", ",a", {"", "a"}},
      {"single word", "word", {"word"}},
      {"only delimiters", ",,,", {""}},
      {"blanks kept", "a, b", {"a", " b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int result = -1;
    EXPECT_EQ(split(c.text, ',', &result), c.items);
    EXPECT_EQ(result, 0);
  }
}

// Both empty and null text fail with −1 and give no items.
TEST(ParseString, EmptyOrNullTextFailsWithAnEmptyList) {
  int result = 0;
  EXPECT_TRUE(split("", ',', &result).empty());
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(split(nullptr, ',', &result).empty());
  EXPECT_EQ(result, -1);
}

TEST(ParseString, LeavesTheInputAloneAndItemsShareOneCopy) {
  // The items live in one copy of the text with each delimiter turned into a terminator, so in
  // "x:y:z" each item starts two bytes after the one before, and the input array is left
  // unchanged.
  const char text[] = "x:y:z";
  int argc = 0;
  char** argv = nullptr;
  ASSERT_EQ(parse_string(text, ':', &argc, &argv), 0);
  EXPECT_STREQ(text, "x:y:z");
  ASSERT_EQ(argc, 3);
  EXPECT_NE(argv[0], text);
  EXPECT_EQ(argv[1], argv[0] + 2);
  EXPECT_EQ(argv[2], argv[0] + 4);
  EXPECT_EQ(free_parsed_array(argc, argv), 0);
  // A zero count with any pointer, or a null array with any count, is accepted and returns 0.
  EXPECT_EQ(free_parsed_array(0, reinterpret_cast<char**>(8)), 0);
  EXPECT_EQ(free_parsed_array(3, nullptr), 0);
}

struct FileCloser {
  // Closes the stream when the FilePtr goes out of scope.
  void operator()(FILE* f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// A stream over `content`, read back through a file in a temporary directory.
FilePtr open_text(const vektest::TempDir& dir, const std::string& content) {
  std::string path = dir.file("in.txt");
  vektest::write_file(path, content);
  return FilePtr(fopen(path.c_str(), "r"));
}

struct Read {
  int result;
  std::string text;
};

// Calls one reader until it returns a negative result, with at most 50 calls in case a reader
// never reaches the end. The buffer is len + 1 bytes of '#', so a missing terminator would show up
// in the text.
std::vector<Read> read_all(const std::string& content, int len, bool counted) {
  vektest::TempDir dir;
  FilePtr f = open_text(dir, content);
  std::vector<Read> reads;
  std::string buf(static_cast<size_t>(len) + 1, '#');
  for (int guard = 0; guard < 50; ++guard) {
    int r = counted ? fgetnline(f.get(), buf.data(), len) : fgetstring(f.get(), buf.data(), len);
    // Text is kept only for a non-negative result; at the end of input the buffer is not compared.
    reads.push_back({r, r >= 0 ? std::string(buf.c_str()) : ""});
    if (r < 0) break;
  }
  return reads;
}

// Equality and PrintTo let gtest compare vectors of Read and print them readably when a check
// fails.
bool operator==(const Read& a, const Read& b) { return a.result == b.result && a.text == b.text; }

void PrintTo(const Read& r, std::ostream* os) {
  *os << "{" << r.result << ", \"" << r.text << "\"}";
}

TEST(LineReaders, ReadLinesInPiecesAndReportEmptyLines) {
  struct Case {
    const char* name;
    std::string content;
    int len;
    std::vector<Read> counted;
    std::vector<Read> plain;
  };
  // fgetnline returns the number of characters stored and fgetstring returns 1 for any piece with
  // text. Both return 0 for an empty line in the middle and −1 at the end. With len 3, "defg"
  // comes back as "def" and then "g". An empty first line is skipped without a 0 result.
  const Case cases[] = {
      {"empty middle line and a long line",
       "abc\n\ndefg\n",
       3,
       {{3, "abc"}, {0, ""}, {3, "def"}, {1, "g"}, {-1, ""}},
       {{1, "abc"}, {0, ""}, {1, "def"}, {1, "g"}, {-1, ""}}},
      {"empty first line is skipped", "\nab\n", 10, {{2, "ab"}, {-1, ""}}, {{1, "ab"}, {-1, ""}}},
      {"two empty lines in the middle",
       "a\n\n\nb",
       10,
       {{1, "a"}, {0, ""}, {0, ""}, {1, "b"}, {-1, ""}},
       {{1, "a"}, {0, ""}, {0, ""}, {1, "b"}, {-1, ""}}},
      {"line of exactly len characters, no final newline",
       "abcd",
       4,
       {{4, "abcd"}, {-1, ""}},
       {{1, "abcd"}, {-1, ""}}},
      {"empty input", "", 5, {{-1, ""}}, {{-1, ""}}},
      {"blanks and tabs belong to the line",
       " a\tb \n",
       10,
       {{5, " a\tb "}, {-1, ""}},
       {{1, " a\tb "}, {-1, ""}}},
      {"CR stays in the line", "ab\r\n", 10, {{3, "ab\r"}, {-1, ""}}, {{1, "ab\r"}, {-1, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_all(c.content, c.len, true), c.counted);
    EXPECT_EQ(read_all(c.content, c.len, false), c.plain);
  }
}

TEST(LineReaders, NeverStoreMoreThanLenPlusOneBytes) {
  vektest::TempDir dir;
  FilePtr f = open_text(dir, std::string(40, 'x') + "\n");
  char buf[12];
  std::memset(buf, '#', sizeof buf);
  // With len 8, eight characters and a terminator fill indexes 0–8; indexes 9 to 11 must still
  // hold '#'.
  EXPECT_EQ(fgetnline(f.get(), buf, 8), 8);
  EXPECT_EQ(std::string(buf), std::string(8, 'x'));
  for (size_t i = 9; i < sizeof buf; ++i) EXPECT_EQ(buf[i], '#') << i;
  // The second read goes on with the same 40-character line, so it returns 1 with eight more
  // characters.
  EXPECT_EQ(fgetstring(f.get(), buf, 8), 1);
  EXPECT_EQ(std::string(buf), std::string(8, 'x'));
}

TEST(LineReaders, CutReaderDropsTheRestOfALongLine) {
  vektest::TempDir dir;
  FilePtr f = open_text(dir, "abcdefgh\n\nxy\nlonger line\nlast");
  char buf[5];
  std::vector<Read> reads;
  // With len 4, "abcdefgh" gives "abcd" and "efgh" is dropped. "last" has no newline and fits
  // exactly.
  for (int r; (r = fgetnline_cut(f.get(), buf, 4)) >= 0;) reads.push_back({r, buf});
  // A tail is never a line of its own; an empty line and a short one come through as usual.
  EXPECT_EQ(reads, (std::vector<Read>{{4, "abcd"}, {0, ""}, {2, "xy"}, {4, "long"}, {4, "last"}}));
}

TEST(LineReaders, EndOfInputLeavesTheBufferAlone) {
  vektest::TempDir dir;
  FilePtr f = open_text(dir, "");
  char buf[8] = "keep";
  // At the end of input, −1 comes back and the buffer keeps "keep". A null stream or a zero length
  // also gives −1.
  EXPECT_EQ(fgetnline(f.get(), buf, 7), -1);
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(fgetstring(f.get(), buf, 7), -1);
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(fgetnline(nullptr, buf, 7), -1);
  EXPECT_EQ(fgetnline(f.get(), buf, 0), -1);
}

}  // namespace
