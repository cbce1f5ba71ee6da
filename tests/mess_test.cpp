// Tests of the message layer: level masks and settings, routing to the screen and the
// message file, refused file items, and paging.
#include "vek/mess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "test_util.h"
#include "vek/flag.h"
#include "vek/system.h"

using vektest::capture;
using vektest::Captured;
using vektest::read_file;
using vektest::StdinFrom;
using vektest::StdRedirect;
using vektest::TempDir;
using vektest::write_file;

namespace {

// Tests the message layer: a level mask chosen with MESS_set or with a string of comma-separated
// items, and MESS_print and its relatives, which send each message to stdout, stderr or a message
// file by its level. It also tests paging, which stops after a number of lines and reads one
// character from stdin. Mess resets the message state and the flags around each test, because
// batch mode lives in flag 19 and suppresses pauses. Output is taken with capture, and StdinFrom
// replaces stdin so a pause never waits on a terminal.
class Mess : public ::testing::Test {
 protected:
  void SetUp() override {
    MESS_reset();
    FLAG_reset(-9999);
  }
  void TearDown() override {
    MESS_reset();
    FLAG_reset(-9999);
  }
};

TEST_F(Mess, StartsWithPrintThroughOut2AndStartUpSettingLeavesPrintErrorWarn) {
  // The mask starts at 0x000FFFFF and counts as not set. MESS_set with oper 0 fills every bit
  // below the highest bit given, so 0xC0 becomes 0xFF.
  EXPECT_EQ(MESS_get_level(), 0x000FFFFFu);
  EXPECT_EQ(MESS_check_set(), 0);
  MESS_set(0, 0xC0);
  EXPECT_EQ(MESS_get_level(), 0x000000FFu);
  EXPECT_EQ(MESS_check_set(), 1);
  EXPECT_EQ(MESS_check(MESS_PRINT), 1);
  EXPECT_EQ(MESS_check(MESS_ERROR), 1);
  EXPECT_EQ(MESS_check(MESS_WARN), 1);
  EXPECT_EQ(MESS_check(MESS_MESS), 0);
  EXPECT_EQ(MESS_check(MESS_OUT2), 0);
  EXPECT_EQ(MESS_check(MESS_DEBUG), 0);
}

TEST_F(Mess, SetAppliesOperAndCountsOnlyExplicitSettings) {
  struct Row {
    const char* name;
    bool explicit_first;  // an explicit setting made before the one under test
    int oper;
    M_type level;
    M_type want;  // starting from 0x000FFFFF, or 0xFF after the explicit setting
    int want_count;
  };
  // Oper 0 sets with the downward fill, while 1 adds and -1 removes exactly the bits given. 10, 11
  // and 9 do the same without counting as a setting, and 20, 21 and 19 act like them only before
  // any counted setting. Oper 4 only counts. For example, removing 0xC0 from 0x000FFFFF leaves
  // 0x000FFF3F.
  const Row rows[] = {
      {"set fills downwards", false, 0, 0x200, 0x3FF, 1},
      {"set of the empty mask", false, 0, 0, 0, 1},
      {"set of the top bit", false, 0, 0x80000000, 0xFFFFFFFF, 1},
      {"add", false, 1, 0x80000000, 0x800FFFFF, 1},
      {"remove", false, -1, 0xC0, 0x000FFF3F, 1},
      {"set without counting", false, 10, 0xC0, 0xFF, 0},
      {"add without counting", false, 11, 0x100000, 0x1FFFFF, 0},
      {"remove without counting", false, 9, 0xF, 0xFFFF0, 0},
      {"default set before any setting", false, 20, 0xC0, 0xFF, 0},
      {"default add before any setting", false, 21, 0x100000, 0x1FFFFF, 0},
      {"default remove before any setting", false, 19, 0xF, 0xFFFF0, 0},
      {"default set after a setting", true, 20, 0xF00, 0xFF, 1},
      {"default add after a setting", true, 21, 0xF00, 0xFF, 1},
      {"default remove after a setting", true, 19, 0xF, 0xFF, 1},
      {"oper 4 counts and changes nothing", false, 4, 0x1, 0xFFFFF, 1},
      {"oper 5 neither counts nor changes", false, 5, 0x1, 0xFFFFF, 0},
      {"oper 16 before any setting changes nothing", false, 16, 0x1, 0xFFFFF, 0},
      {"explicit after a setting", true, 1, 0x100, 0x1FF, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MESS_reset();
    // A setting made first shows that the default opers then change nothing.
    if (row.explicit_first) MESS_set(0, 0xC0);
    EXPECT_EQ(MESS_set(row.oper, row.level), 0);
    EXPECT_EQ(MESS_get_level(), row.want);
    EXPECT_EQ(MESS_check_set(), row.want_count);
  }
}

// Each item is a level word, with an optional lower-case sub-level letter and an optional + or -.
// Without a sign it sets with the downward fill, + adds and - removes. From 0xFF, "-warn" leaves
// 0x3F, so it removed 0xC0, and "+debugd" adds 0x80000000.
TEST_F(Mess, LevelWordsOfTheSetting) {
  struct Row {
    const char* setting;
    M_type want;  // starting from 0xFF
  };
  const Row rows[] = {
      {"mess", 0x00000FFF},
      {"debug", 0xFFFFFFFF},
      {"none", 0},
      {"print", 0x0000000F},
      {"error", 0x0000003F},
      {"out2", 0x000FFFFF},
      {"out4", 0x0FFFFFFF},
      {"+debugd", 0x800000FF},
      {"-warn", 0x0000003F},
      {"warnc", 0x0000007F},
      {"messb", 0x000003FF},
      {"printa", 0x00000001},
      {"+errora", 0x000000FF},
      {"-errora", 0x000000EF},
      // Upper-case letters do not select sub-levels.
      {"WARNC", 0x000000FF},
      {"warning", 0x000000FF},
      {"Warn", 0x000000FF},
      {"messages", 0x00000FFF},
      // "error" has no sub-level c: the empty mask turns everything off.
      {"errorc", 0},
      // Abbreviations and unknown words are the empty mask: off without a sign...
      {"war", 0},
      {"err", 0},
      {"out", 0},
      {" warn", 0},
      // An empty setting holds no item at all, so it changes nothing.
      {"", 0x000000FF},
      // ...and no change with one.
      {"+war", 0x000000FF},
      {"-xyz", 0x000000FF},
      {"+", 0x000000FF},
      {"-", 0x000000FF},
      // Items apply from left to right.
      {"print,+debugd", 0x8000000F},
      {"debug,-out1,-out2", 0xFFF00FFF},
      {"mess,,+warn", 0x000000C0},
      {"mess,,", 0x00000FFF},
      {"mess,war", 0},
      {"page,line=5,nopage", 0x000000FF},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setting);
    MESS_reset();
    MESS_set(0, 0xC0);
    EXPECT_EQ(MESS_set_str(row.setting), 0);
    EXPECT_EQ(MESS_get_level(), row.want);
    // The count is 2 in every row, even for "" and for items that change nothing, so each
    // MESS_set_str call counts once whatever its items do.
    EXPECT_EQ(MESS_check_set(), 2);
  }
}

// At mask 0xFF, MESS_PRINT goes to stdout and MESS_WARN and 0x10 go to stderr, each returning 1.
// MESS_MESS is off and returns 0, and level 0 prints nothing.
TEST_F(Mess, PrintGoesToStdoutAndErrorsAndWarningsToStderr) {
  MESS_set(0, 0xC0);
  int printed = -1, warned = -1, errored = -1, noted = -1;
  Captured c = capture([&] {
    printed = MESS_print(MESS_PRINT, "result %d\n", 1);
    warned = MESS_print(MESS_WARN, "warning %s\n", "two");
    errored = MESS_print(0x10, "error %c\n", '3');
    noted = MESS_print(MESS_MESS, "note\n");
    MESS_print(0, "never\n");
  });
  EXPECT_EQ(printed, 1);
  EXPECT_EQ(warned, 1);
  EXPECT_EQ(errored, 1);
  EXPECT_EQ(noted, 0);
  EXPECT_EQ(c.out, "result 1\n");
  EXPECT_EQ(c.err, "warning two\nerror 3\n");
}

TEST_F(Mess, NoneTurnsOffEvenTheResults) {
  MESS_set_str("none");
  int printed = -1;
  Captured c = capture([&] { printed = MESS_print(MESS_PRINT, "result\n"); });
  EXPECT_EQ(printed, 0);
  EXPECT_EQ(c.out, "");
}

// The banner is six blanks, the name, the version in parentheses and an empty line. It is printed
// at the "mess" setting but not at 0xFF.
TEST_F(Mess, BannerShowsTitleAndVersionAtMessLevelOnly) {
  MESS_set(0, 0xC0);
  Captured hidden = capture([] { MESS_print_prog("vekfile"); });
  EXPECT_EQ(hidden.out, "");
  MESS_set_str("mess");
  Captured shown = capture([] { MESS_print_prog("vekfile"); });
  EXPECT_EQ(shown.out, std::string("      vekfile (Ver ") + VEK_version() + ")\n\n");
}

// With a file item, messages reach only the file and MESS_print returns 0 because nothing reached
// the screen. The debug level is still off, so its message reaches neither.
TEST_F(Mess, FileOnlyRoutingWritesTheFileAndNothingToTheScreen) {
  TempDir td;
  std::string log = td.file("log.txt");
  MESS_set(0, 0xC0);
  MESS_set_str(("fi=" + log + ",mess").c_str());
  int note = -1, warn = -1, debug = -1;
  Captured c = capture([&] {
    note = MESS_print(MESS_MESS, "note %d\n", 1);
    warn = MESS_print(MESS_WARN, "warn %d\n", 2);
    debug = MESS_print(MESS_DEBUG, "debug\n");
  });
  EXPECT_EQ(note, 0);
  EXPECT_EQ(warn, 0);
  EXPECT_EQ(debug, 0);
  EXPECT_EQ(c.out, "");
  EXPECT_EQ(c.err, "");
  MESS_reset();  // closes the file
  EXPECT_EQ(read_file(log), "note 1\nwarn 2\n");
}

// With "@", each message in the file gets a time stamp of 20 characters and then " -- " before the
// text; the screen copy has none. The length check pins the stamp's size without reading the time.
TEST_F(Mess, StampedRoutingPutsTheTimeStampInTheFileOnly) {
  TempDir td;
  std::string log = td.file("log.txt");
  // Any character separates the prefix from the name.
  MESS_set_str(("@fi:" + log).c_str());
  int shown = -1;
  Captured c = capture([&] { shown = MESS_print(MESS_PRINT, "hello %d\n", 42); });
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(c.out, "hello 42\n");
  MESS_reset();
  std::string got = read_file(log);
  const std::string tail = " -- hello 42\n";
  ASSERT_EQ(got.size(), 20 + tail.size()) << got;
  EXPECT_EQ(got.substr(20), tail);
}

// "-fi=" empties an existing file before writing and "+fi=" appends to it, with the letters in any
// case.
TEST_F(Mess, MinusFileEmptiesAndPlusFileAppends) {
  struct Row {
    const char* prefix;
    const char* want;
  };
  const Row rows[] = {{"-fi=", "new\n"}, {"+fi=", "old\nnew\n"}, {"+FI=", "old\nnew\n"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.prefix);
    TempDir td;
    std::string log = td.file("log.txt");
    write_file(log, "old\n");
    MESS_reset();
    MESS_set_str((row.prefix + log).c_str());
    Captured c = capture([] { MESS_print(MESS_PRINT, "new\n"); });
    EXPECT_EQ(c.out, "new\n");
    MESS_reset();
    EXPECT_EQ(read_file(log), row.want);
  }
}

// A 500-character argument and formatted numbers reach the screen and the file as the same text,
// and the file holds both messages in the order they were printed.
TEST_F(Mess, ScreenAndFileGetTheSameTextForMessagesWithArguments) {
  TempDir td;
  std::string log = td.file("log.txt");
  MESS_set_str(("+fi=" + log).c_str());
  const std::string long_arg(500, 'q');
  Captured c = capture([&] {
    MESS_print(MESS_PRINT, "%s-%d-%s\n", "abc", 7, long_arg.c_str());
    MESS_print(MESS_WARN, "%5.2f|%x\n", 3.14159, 255u);
  });
  MESS_reset();
  EXPECT_EQ(c.out, "abc-7-" + long_arg + "\n");
  EXPECT_EQ(c.err, " 3.14|ff\n");
  EXPECT_EQ(read_file(log), c.out + c.err);
}

// "dfi" opens the file for each message and closes it after, so between messages the file can be
// read or moved, and the next message creates it again.
TEST_F(Mess, ReopenedFileIsClosedAfterEveryMessage) {
  TempDir td;
  std::string log = td.file("log.txt");
  MESS_set_str(("dfi=" + log).c_str());
  int shown = -1;
  Captured c = capture([&] { shown = MESS_print(MESS_PRINT, "one %d\n", 1); });
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(c.out, "one 1\n");
  // Readable at once: the file is not held open between messages.
  EXPECT_EQ(read_file(log), "one 1\n");
  // Moved away between messages: the next message makes a new file.
  ASSERT_EQ(std::rename(log.c_str(), td.file("moved.txt").c_str()), 0);
  capture([] { MESS_print(MESS_PRINT, "two\n"); });
  EXPECT_EQ(read_file(log), "two\n");
  EXPECT_EQ(read_file(td.file("moved.txt")), "one 1\n");
}

// A directory in place of the file loses only that message from the file; once the directory is
// removed, the next message creates the file.
TEST_F(Mess, ReopenedFileThatCannotBeOpenedSkipsOnlyThatMessage) {
  TempDir td;
  std::string log = td.file("log.txt");
  std::filesystem::create_directory(log);  // a directory cannot be opened for appending
  MESS_set_str(("dfi=" + log).c_str());
  int shown = -1;
  Captured c = capture([&] { shown = MESS_print(MESS_PRINT, "first\n"); });
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(c.out, "first\n");
  std::filesystem::remove(log);
  capture([] { MESS_print(MESS_PRINT, "second\n"); });
  EXPECT_EQ(read_file(log), "second\n");
}

// A name may hold at most 159 characters. A 160-character name is refused with an error that names
// the limit and the name, no file is made under the full name or its first 159 characters, and the
// message stays on the screen.
TEST_F(Mess, ReopenedFileNameThatDoesNotFitIsRefused) {
  TempDir td;
  // td.path() is short, so both names are made to exact lengths under it.
  std::string base = td.path() + "/";
  std::string fits = base + std::string(159 - base.size(), 'f');
  std::string too_long = base + std::string(160 - base.size(), 'g');
  ASSERT_EQ(fits.size(), 159u);

  Captured refused = capture([&] {
    MESS_set_str(("dfi=" + too_long).c_str());
    MESS_print(MESS_PRINT, "kept on screen\n");
  });
  EXPECT_NE(refused.err.find("159"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(too_long), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "kept on screen\n");
  EXPECT_FALSE(std::filesystem::exists(too_long));
  EXPECT_FALSE(std::filesystem::exists(too_long.substr(0, 159)));

  Captured accepted = capture([&] {
    MESS_set_str(("dfi=" + fits).c_str());
    MESS_print(MESS_PRINT, "to file\n");
  });
  EXPECT_EQ(accepted.err, "");
  EXPECT_EQ(read_file(fits), "to file\n");
}

// A file item whose file could not be opened used to keep its routing, so "fi" sent every
// message nowhere while the program went on as if all was well.
TEST_F(Mess, UnopenableMessageFileWarnsAndKeepsMessagesOnTheScreen) {
  // For each file prefix, a directory name cannot be opened. The setting warns once on stderr with
  // the system's reason, and messages keep their screen routing, with no time stamp for "@fi=".
  for (const char* prefix : {"fi=", "@fi=", "+fi=", "-fi="}) {
    SCOPED_TRACE(prefix);
    TempDir td;  // the directory itself cannot be opened as a file
    MESS_reset();
    MESS_set(0, 0xC0);
    int result = -1, warn = -1;
    Captured set = capture([&] { MESS_set_str((prefix + td.path()).c_str()); });
    Captured c = capture([&] {
      result = MESS_print(MESS_PRINT, "result %d\n", 5);
      warn = MESS_print(MESS_WARN, "warning\n");
    });
    EXPECT_EQ(set.out, "");
    EXPECT_EQ(set.err, "Cannot open message file " + td.path() + ": " + strerror(EISDIR) + "\n");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(warn, 1);
    EXPECT_EQ(c.out, "result 5\n");  // no time stamp either
    EXPECT_EQ(c.err, "warning\n");
  }
}

// A later file item replaces an earlier one even when its file cannot be opened, so log.txt stays
// empty and the message is shown on the screen.
TEST_F(Mess, UnopenableFileReplacesTheEarlierMessageFile) {
  TempDir td;
  std::string log = td.file("log.txt");
  Captured c = capture([&] {
    MESS_set_str(("fi=" + log + ",fi=" + td.path()).c_str());
    MESS_print(MESS_PRINT, "shown\n");
  });
  EXPECT_EQ(c.out, "shown\n");
  EXPECT_NE(c.err.find("Cannot open message file"), std::string::npos);
  MESS_reset();
  EXPECT_EQ(read_file(log), "");
}

// A file item with no name, in any case, is ignored with a warning that names the item; the
// routing and the mask 0xFF stay as they were.
TEST_F(Mess, FileItemWithoutANameIsIgnoredWithAWarning) {
  for (const char* item : {"fi", "@fi", "+fi", "-fi", "dfi", "FI"}) {
    SCOPED_TRACE(item);
    MESS_reset();
    MESS_set(0, 0xC0);
    int result = -1;
    Captured c = capture([&] {
      MESS_set_str(item);
      result = MESS_print(MESS_PRINT, "result\n");
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(c.out, "result\n");
    EXPECT_EQ(c.err, std::string("Message setting ") + item + " names no file; item ignored\n");
    EXPECT_EQ(MESS_get_level(), 0x000000FFu);
  }
}

// "fi:" with nothing after the separator makes stdout the message file, so even a warning goes to
// stdout, and MESS_print returns 0 as it does for any file routing.
TEST_F(Mess, EmptyFileNameMakesStandardOutputTheMessageFile) {
  MESS_set(0, 0xC0);
  MESS_set_str("fi:");
  int result = -1;
  Captured c = capture([&] { result = MESS_print(MESS_WARN, "warning %d\n", 1); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(c.out, "warning 1\n");
  EXPECT_EQ(c.err, "");
}

class MessPaging : public Mess {
 protected:
  // Prints one-line messages until the pause prompt shows; returns how many were printed,
  // or 0 when no pause came within 40.
  int messages_until_pause() {
    // Fifty newlines on stdin answer every pause without blocking. Each message is captured alone,
    // so the prompt is found right after the message that set it off.
    TempDir td;
    StdinFrom in(td, std::string(50, '\n'));
    for (int n = 1; n <= 40; n++) {
      Captured c = capture([] { MESS_print(MESS_PRINT, "line\n"); });
      if (c.out.find("Press return to continue\n") != std::string::npos) return n;
    }
    return 0;
  }
};

// With line=3 the count reaches 3 after "three", and the fourth message goes past it, so the
// prompt follows that message and fgetc then finds 'y' left.
TEST_F(MessPaging, PausesAfterTheLineLimitAndReadsOneCharacter) {
  TempDir td;
  StdinFrom in(td, "xy\n");
  MESS_set_str("page,line=3");
  Captured c = capture([] {
    MESS_print(MESS_PRINT, "one\ntwo\n");
    MESS_print(MESS_PRINT, "three\n");
  });
  EXPECT_EQ(c.out, "one\ntwo\nthree\n");
  c = capture([] { MESS_print(MESS_PRINT, "four\n"); });
  EXPECT_EQ(c.out, "four\nPress return to continue\n");
  EXPECT_EQ(fgetc(stdin), 'y');  // exactly one character was taken
  // The count starts again after the pause.
  c = capture([] { MESS_print(MESS_PRINT, "a\nb\nc\n"); });
  EXPECT_EQ(c.out, "a\nb\nc\n");
}

// Without a usable number the limit is 22, so the 23rd message pauses. 0, negatives, an empty
// value and non-numbers fall back to 22, "10x" reads as 10, and the items may come in any order
// and case.
TEST_F(MessPaging, LineLimitFromTheSetting) {
  struct Row {
    const char* setting;
    int messages;  // the limit plus one
  };
  const Row rows[] = {
      {"page", 23},
      {"page,line=3", 4},
      {"page,LINE:1", 2},
      {"page,line=10x", 11},
      {"page,line=0", 23},
      {"page,line=-4", 23},
      {"page,line", 23},
      {"page,line=", 23},
      {"page,line=abc", 23},
      {"line=2,page", 3},
      {"PAGE,line=2", 3},
      // The number is read as atoi reads it: blanks and a plus sign before it were refused.
      {"page,line= 4", 5},
      {"page,line=+3", 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setting);
    MESS_reset();
    MESS_set_str(row.setting);
    EXPECT_EQ(messages_until_pause(), row.messages);
  }
}

TEST_F(MessPaging, NoPauseWithoutPagingInBatchModeOrWhenOnlyAFileIsWritten) {
  {
    SCOPED_TRACE("paging not asked for");
    EXPECT_EQ(messages_until_pause(), 0);
  }
  {
    SCOPED_TRACE("nopage after page");
    MESS_set_str("page,line=1,nopage");
    EXPECT_EQ(messages_until_pause(), 0);
  }
  {
    SCOPED_TRACE("batch mode");
    MESS_reset();
    // Flag 19 at 1 is batch mode, which skips pauses while the line count still grows.
    FLAG_set(19, 1);
    MESS_set_str("page,line=1");
    EXPECT_EQ(messages_until_pause(), 0);
    FLAG_reset(-9999);
    // The skipped pauses left the count high, so the next message pauses at once.
    EXPECT_EQ(messages_until_pause(), 1);
  }
  {
    SCOPED_TRACE("file only");
    TempDir td;
    MESS_reset();
    // With only a file written, nothing reaches the screen and no pause reads stdin, so 'x' is
    // still first.
    MESS_set_str(("page,line=1,fi=" + td.file("log")).c_str());
    TempDir in_dir;
    StdinFrom in(in_dir, "xyz");
    Captured c = capture([] {
      for (int i = 0; i < 5; i++) MESS_print(MESS_PRINT, "line\n");
    });
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(fgetc(stdin), 'x');
  }
}

// Only newlines in the format are counted: 15 newlines come in through "%s" arguments, and the
// limit of 2 is never reached.
TEST_F(MessPaging, NewlinesInArgumentsDoNotCount) {
  MESS_set_str("page,line=2");
  TempDir td;
  StdinFrom in(td, "\n");
  Captured c = capture([] {
    for (int i = 0; i < 5; i++) MESS_print(MESS_PRINT, "%s", "a\nb\nc\n");
  });
  EXPECT_EQ(c.out.find("Press return"), std::string::npos);
}

// MESS_hold prints its text, reads one character ('a') and returns 0. The text goes to stderr only
// when the type holds both an error bit and a warning bit, and one of each is enough.
TEST_F(MessPaging, HoldPromptGoesToStderrOnlyForErrorAndWarnTogether) {
  struct Row {
    const char* name;
    M_type type;
    bool to_stderr;
  };
  const Row rows[] = {
      {"print", MESS_PRINT, false},       {"warn alone", MESS_WARN, false},
      {"error alone", MESS_ERROR, false}, {"error and warn", MESS_ERROR | MESS_WARN, true},
      {"error a and warn d", 0x90, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir td;
    StdinFrom in(td, "ab");
    Captured c = capture([&] { EXPECT_EQ(MESS_hold(row.type, "wait\n"), 0); });
    EXPECT_EQ(row.to_stderr ? c.err : c.out, "wait\n");
    EXPECT_EQ(row.to_stderr ? c.out : c.err, "");
    EXPECT_EQ(fgetc(stdin), 'b');
  }
}

// For a level that is off, or after "nopage", MESS_hold prints nothing and reads nothing, so 'a'
// stays on stdin.
TEST_F(MessPaging, HoldDoesNothingForADisabledLevelOrNopage) {
  TempDir td;
  StdinFrom in(td, "ab");
  Captured c = capture([] {
    MESS_hold(MESS_DEBUG, "disabled\n");
    MESS_set_str("nopage");
    MESS_hold(MESS_PRINT, "nopage\n");
  });
  EXPECT_EQ(c.out, "");
  EXPECT_EQ(fgetc(stdin), 'a');
}

}  // namespace

namespace {

// A line in one call writes what the calls it stands for write, for every routing.
TEST_F(Mess, PrintLineMatchesThePiecesPrintedOneByOne) {
  // MESS_print_line joins its texts with one blank and ends them with a newline, as the loop of
  // MESS_print calls below does.
  const char* texts[] = {"a.dat", "exist", "12"};
  struct Row {
    const char* routing;  // message-file setting, "" for none
  } rows[] = {{""}, {"fi"}, {"+fi"}, {"dfi"}, {"@fi"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.routing);
    // Runs one form in a fresh directory and message state and returns stdout, stderr and the
    // file's text joined, so the two forms must match in all three.
    auto run = [&](bool one_call) {
      TempDir td;
      MESS_reset();
      if (row.routing[0]) MESS_set_str((std::string(row.routing) + "=" + td.file("log")).c_str());
      Captured got = capture([&] {
        if (one_call) {
          MESS_print_line(MESS_PRINT, texts, 3);
        } else {
          for (int i = 0; i < 3; ++i) {
            if (i > 0) MESS_print(MESS_PRINT, " ");
            MESS_print(MESS_PRINT, "%s", texts[i]);
          }
          MESS_print(MESS_PRINT, "\n");
        }
        // Resetting inside the capture closes the file before it is read, and any text printed on
        // closing is captured too.
        MESS_reset();  // closes the message file
      });
      std::string log = vektest::read_file(td.file("log"));
      // A stamped file starts each piece with the time: only the count of stamps is kept.
      if (std::string(row.routing) == "@fi")
        log = std::to_string(std::count(log.begin(), log.end(), '-'));
      return got.out + "|" + got.err + "|" + log;
    };
    std::string pieces = run(false);
    EXPECT_EQ(run(true), pieces);
    // Every routing but plain "fi" keeps the screen copy, so the joined line must appear there.
    if (row.routing[0] != 'f') {
      EXPECT_NE(pieces.find("a.dat exist 12\n"), std::string::npos);
    }
  }
  // A level that is off prints nothing.
  MESS_reset();
  // MESS_NONE turns every level off, so MESS_print_line prints nothing and returns 0.
  MESS_set(0, MESS_NONE);
  int shown = -1;
  EXPECT_EQ(capture([&] { shown = MESS_print_line(MESS_PRINT, texts, 3); }).out, "");
  EXPECT_EQ(shown, 0);
}

}  // namespace
