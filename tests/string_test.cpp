// Tests of the text helpers: in-place conversion, case-insensitive comparison and the
// checked copies into fixed buffers.
#include "vek/string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A null on either side returns 1, so even two nulls never compare equal.
TEST(Compare, StricmpIgnoresCaseAndTreatsNullAsDifferent) {
  EXPECT_EQ(stricmp("Page", "PAGE"), 0);
  EXPECT_EQ(stricmp("", ""), 0);
  EXPECT_NE(stricmp("page", "pages"), 0);
  EXPECT_NE(stricmp("pages", "page"), 0);
  EXPECT_NE(stricmp("abc", "abd"), 0);
  EXPECT_EQ(stricmp(nullptr, "x"), 1);
  EXPECT_EQ(stricmp("x", nullptr), 1);
  EXPECT_EQ(stricmp(nullptr, nullptr), 1);
}

// The cases show n below 1 acts as 1: the first characters are still compared, so "Xa" and "xb"
// match at n -5 while "x" and "y" differ at n 0.
TEST(Compare, StrnicmpLooksAtExactlyTheFirstNCharacters) {
  struct Case {
    const char* name;
    const char* s1;
    const char* s2;
    int n;
    bool equal;
  };
  // "fi" against "file" with n 3 fails because the NUL of "fi" is compared with 'l'; a shorter
  // string matches only when the other ends at the same place within n.
  const Case cases[] = {
      {"prefix of two", "FIle", "file", 2, true},
      {"differs after n", "fiLX", "file", 3, true},
      {"differs at n", "fiLX", "file", 4, false},
      {"short string needs its NUL to match", "fi", "file", 3, false},
      {"short string within n", "fi", "fi", 5, true},
      {"n zero still compares first", "x", "y", 0, false},
      {"n one compares first", "xa", "xb", 1, true},
      {"n negative compares first", "Xa", "xb", -5, true},
      {"n negative first differs", "a", "b", -5, false},
      {"empty against text", "", "a", 3, false},
      {"both empty", "", "", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(strnicmp(c.s1, c.s2, c.n) == 0, c.equal);
  }
  EXPECT_EQ(strnicmp(nullptr, "a", 1), 1);
  EXPECT_EQ(strnicmp("a", nullptr, 1), 1);
}

// Both conversions return 1 for non-empty text and 0 for empty or null, and leave the byte above
// the ASCII range as it is.
TEST(Convert, UpAndLowChangeOnlyAsciiLetters) {
  char text[] = "abc-1 Zz\xe4";
  EXPECT_EQ(up_string(text), 1);
  EXPECT_STREQ(text, "ABC-1 ZZ\xe4");
  EXPECT_EQ(low_string(text), 1);
  EXPECT_STREQ(text, "abc-1 zz\xe4");
  char empty[] = "";
  EXPECT_EQ(up_string(empty), 0);
  EXPECT_EQ(low_string(empty), 0);
  EXPECT_EQ(up_string(nullptr), 0);
  EXPECT_EQ(low_string(nullptr), 0);
}

// Returns 0 here even though three blanks were replaced.
TEST(Convert, FillReplacesEveryTargetAndNulEndsTheText) {
  char blanks[] = "a b  c";
  EXPECT_EQ(fill_string(blanks, ' ', '_'), 0);
  EXPECT_STREQ(blanks, "a_b__c");
  char cut[] = "ab_cd_ef";
  // Writing NUL at the first underscore ends the text, so the scan stops there and the second
  // underscore stays.
  fill_string(cut, '_', '\0');
  EXPECT_STREQ(cut, "ab");
  EXPECT_STREQ(cut + 3, "cd_ef");  // nothing beyond the new end was looked at
}

// Line ends go wherever they appear, but only trailing spaces are dropped: "x\ry\nz \t " loses its
// last space and keeps the tab and the blank before it.
TEST(Convert, WstrimRemovesLineEndsEverywhereAndTrailingBlanksOnly) {
  char line[] = "a b\r\n  ";
  EXPECT_EQ(wstrim_string(line), 1);
  EXPECT_STREQ(line, "a b");
  char inner[] = "x\ry\nz \t ";
  wstrim_string(inner);
  EXPECT_STREQ(inner, "xyz \t");
  char blanks[] = "   ";
  wstrim_string(blanks);
  EXPECT_STREQ(blanks, "");
}

TEST(CheckedCopy, CopyTerminatesAndReportsWhetherTheTextFit) {
  char buf[6];
  std::memset(buf, 'q', sizeof buf);
  // Six bytes hold the five letters plus NUL; "hello!" needs seven, so the next call returns 0 and
  // the buffer still reads "hello".
  EXPECT_EQ(copy_string(buf, sizeof buf, "hello"), 1);
  EXPECT_STREQ(buf, "hello");
  EXPECT_EQ(copy_string(buf, sizeof buf, "hello!"), 0);
  EXPECT_STREQ(buf, "hello");
  // A null source counts as empty text and succeeds, while a zero size or null buffer fails.
  EXPECT_EQ(copy_string(buf, sizeof buf, nullptr), 1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(copy_string(buf, 0, "x"), 0);
  EXPECT_EQ(copy_string(nullptr, 4, "x"), 0);
}

TEST(CheckedCopy, AppendStopsAtTheBufferEnd) {
  char buf[8] = "abc";
  EXPECT_EQ(append_string(buf, sizeof buf, "def"), 1);
  EXPECT_STREQ(buf, "abcdef");
  // Only one byte is left after "abcdef" and its NUL, so "g" is kept, "hij" is dropped and 0 is
  // returned.
  EXPECT_EQ(append_string(buf, sizeof buf, "ghij"), 0);
  EXPECT_STREQ(buf, "abcdefg");
  EXPECT_EQ(append_string(buf, sizeof buf, ""), 1);
  // A buffer whose text fills it without a terminator is terminated, not read past.
  char full[4] = {'w', 'x', 'y', 'z'};
  // With no NUL in its four bytes, the last byte becomes the terminator, so "z" is lost and "a"
  // never fits.
  EXPECT_EQ(append_string(full, sizeof full, "a"), 0);
  EXPECT_STREQ(full, "wxy");
}

}  // namespace
