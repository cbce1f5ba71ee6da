// Tests of the system services: the "set" and "exit" commands, word and number prompts on
// standard input, process exit, fractional sleeps and the version string.
#include "vek/system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "test_util.h"
#include "vek/mess.h"
#include "vek/resrc.h"

using vektest::capture;
using vektest::Captured;
using vektest::read_file;
using vektest::StdinFrom;
using vektest::StdRedirect;
using vektest::TempDir;
using vektest::write_file;

namespace {

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

class System : public ::testing::Test {
 protected:
  // Every test starts and ends with the message and resource state reset, so a level set with
  // MESS_set_str or a resource stored by one test never reaches the next; tests that need another
  // message level set it themselves.
  void SetUp() override {
    MESS_reset();
    MESS_set(0, 0xC0);
    RES_reset();
  }
  void TearDown() override {
    MESS_reset();
    RES_reset();
  }
};

// The version is read from the project line of CMakeLists.txt, so the string must match it
// exactly. The second check compares pointers, not text: VEK_version hands back the same storage
// on every call.
TEST_F(System, VersionIsTheProjectVersion) {
  std::string cmake = read_file(std::string(VEK_SOURCE_DIR) + "/CMakeLists.txt");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(cmake, m, std::regex(R"(project\(vekfile VERSION ([0-9.]+))")));
  EXPECT_STREQ(VEK_version(), m[1].str().c_str());
  EXPECT_EQ(VEK_version(), VEK_version());
}

TEST_F(System, ExitEndsWithTheStatusAndFlushesBufferedOutput) {
  TempDir td;
  std::string out = td.file("out");
  // Stdio buffers are flushed before EXPECT_EXIT forks, so nothing pending in the test process is
  // written twice by the child.
  fflush(nullptr);
  // The child points descriptor 1 at the file and leaves "pending" in the stdout buffer with no
  // newline. The parent can read it back only if VEK_exit flushes stdio before it ends with status
  // 3.
  EXPECT_EXIT(
      {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        fputs("pending", stdout);
        VEK_exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(read_file(out), "pending");
}

TEST_F(System, SetCommandStoresTheResource) {
  struct Row {
    const char* line;
    const char* name;
    const char* value;
  };
  // The command is matched on its first three letters in any case ("settle" counts), and the rest
  // of that word is skipped. Blanks and any run of '=' before the value are skipped, but an '='
  // inside the value and trailing blanks are kept: "set   label  =  x = y " stores "x = y ". A
  // 19-character name is the longest accepted.
  const Row rows[] = {
      {"set hour=12", "hour", "12"},
      {"set hour = 12", "hour", "12"},
      {"set hour==  12", "hour", "12"},
      {"SET hour=12", "hour", "12"},
      {"Set label=a b c", "label", "a b c"},
      {"set   label  =  x = y ", "label", "x = y "},
      {"set hour=", "hour", ""},
      // Nothing after the name: stored with an empty value.
      {"set hour", "hour", ""},
      {"settle hour=1", "hour", "1"},
      {"set abcdefghijklmnopqrs=9", "abcdefghijklmnopqrs", "9"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    RES_reset();
    Captured c = capture([&] { EXPECT_EQ(VEK_set_command(row.line), 1); });
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, "");
    // ASSERT stops this row before EXPECT_STREQ would compare a null pointer.
    ASSERT_NE(RES_get(row.name), nullptr);
    EXPECT_STREQ(RES_get(row.name), row.value);
  }
}

// A 20-character name is still a command (result 1), but nothing is stored, not even its first 19
// characters, and stderr names it.
TEST_F(System, SetCommandRefusesANameLongerThanTheNameField) {
  const char* name = "abcdefghijklmnopqrst";  // 20 characters
  Captured c =
      capture([&] { EXPECT_EQ(VEK_set_command((std::string("set ") + name + "=9").c_str()), 1); });
  EXPECT_EQ(RES_get(name), nullptr);
  EXPECT_EQ(RES_get("abcdefghijklmnopqrs"), nullptr);
  EXPECT_EQ(RES_first(), nullptr);
  EXPECT_EQ(c.out, "");
  EXPECT_NE(c.err.find(name), std::string::npos) << c.err;

  // The warning is at the "warn" level.
  MESS_set_str("print");
  c = capture([&] { VEK_set_command((std::string("set ") + name + "=9").c_str()); });
  EXPECT_EQ(c.err, "");
}

TEST_F(System, SetWithoutANameListsTheResources) {
  // The listing is printed only at the "mess" level. Resources appear in the order they were put,
  // and a null value prints as "flag:" with nothing after the colon.
  MESS_set_str("mess");
  // Each line here has no second word ("set =5" has only "=5", and "setup.dat" is a single word),
  // so the line lists the resources instead of storing one.
  for (const char* line : {"set", "SET", "set =5", "setup.dat", "set   "}) {
    SCOPED_TRACE(line);
    RES_reset();
    RES_put("hour", "12");
    RES_put("flag", nullptr);
    Captured c = capture([&] { EXPECT_EQ(VEK_set_command(line), 1); });
    EXPECT_EQ(c.out, "Set resources\nhour: 12\nflag:\n\n");
    EXPECT_EQ(RES_get("5"), nullptr);
  }
}

TEST_F(System, OrdinaryRepliesAreNoCommand) {
  // A command must start at the first character. " set hour=1" with a leading blank, and prefixes
  // shorter than a command word, are ordinary replies (result 0) and store nothing.
  for (const char* line : {"", "hello", "se", "s", "exi", " set hour=1", "12.5"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(VEK_set_command(line), 0);
  }
  EXPECT_EQ(RES_first(), nullptr);
}

TEST_F(System, ExitReplyEndsTheProcessWithStatusZero) {
  // "exit" is matched as a case-insensitive prefix of the first word, so "EXITING" also ends the
  // process. EXPECT_EXIT runs each line in a child, so the test itself goes on.
  for (const char* line : {"exit", "Exit", "exit now", "EXITING"}) {
    SCOPED_TRACE(line);
    EXPECT_EXIT(VEK_set_command(line), ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(System, PromptStoresTheFirstWordWithinTheLimit) {
  struct Row {
    const char* name;
    const char* input;
    int length;
    const char* before;
    const char* want;
  };
  // At most length − 1 characters are stored, but never fewer than one: with length 9,
  // "abcdefghijk" gives "abcdefgh", and lengths 1 and 0 both give "x". An empty reply, a blank
  // reply or the end of input leaves the old contents.
  const Row rows[] = {
      {"cut to length - 1", "abcdefghijk\n", 9, "", "abcdefgh"},
      {"length 1 takes one character", "xyz\n", 1, "", "x"},
      {"length 0 takes one character", "xyz\n", 0, "", "x"},
      {"first word only", "a b\n", 20, "", "a"},
      {"leading blanks skipped", "   word  \n", 20, "", "word"},
      {"carriage return removed", "word\r\n", 20, "", "word"},
      {"empty reply keeps the default", "\n", 20, "default", "default"},
      {"blank reply keeps the default", "    \n", 20, "default", "default"},
      {"end of input keeps the default", "", 20, "default", "default"},
      {"last line without newline", "tail", 20, "", "tail"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir td;
    StdinFrom in(td, row.input);
    char buf[32];
    // The buffer is preset with the row's default, so the rows that keep the default can be seen.
    snprintf(buf, sizeof buf, "%s", row.before);
    char* got = nullptr;
    Captured c = capture([&] { got = VEK_prompts("Name? ", buf, row.length); });
    // When a buffer is given, the same pointer comes back, and the prompt is printed once with no
    // newline added.
    EXPECT_EQ(got, buf);
    EXPECT_STREQ(buf, row.want);
    EXPECT_EQ(c.out, "Name? ");
  }
}

TEST_F(System, PromptAsksAgainAfterASetCommand) {
  TempDir td;
  StdinFrom in(td, "set hour=12\nanswer\n");
  char buf[20] = "old";
  Captured c = capture([&] { VEK_prompts("File: ", buf, sizeof buf); });
  EXPECT_STREQ(buf, "answer");
  // A set command is carried out and the prompt is shown again, so "File: " appears twice.
  EXPECT_EQ(count_of(c.out, "File: "), 2);
  ASSERT_NE(RES_get("hour"), nullptr);
  EXPECT_STREQ(RES_get("hour"), "12");
}

TEST_F(System, PromptKeepsTheCommandWordWhenTheNextReplyIsEmpty) {
  TempDir td;
  StdinFrom in(td, "set hour=12\n\n");
  char buf[20] = "old";
  capture([&] { VEK_prompts("File: ", buf, sizeof buf); });
  // The buffer holds "set", not "old": the first word of the command line stays, and the empty
  // reply after it keeps that word as the default.
  EXPECT_STREQ(buf, "set");
}

TEST_F(System, PromptListsResourcesForSetAlone) {
  MESS_set_str("mess");
  RES_put("hour", "6");
  TempDir td;
  StdinFrom in(td, "setup.dat\nfile\n");
  char buf[20] = "";
  Captured c = capture([&] { VEK_prompts("File: ", buf, sizeof buf); });
  EXPECT_STREQ(buf, "file");
  // The listing comes between the two prompts, with a blank line after it.
  EXPECT_EQ(c.out, "File: Set resources\nhour: 6\n\nFile: ");
}

TEST_F(System, PromptTextIsPrintedAsItIs) {
  TempDir td;
  StdinFrom in(td, "w\n");
  char buf[8] = "";
  // The text has printf conversions, so it must be written as plain text: "%s" and "%n" would
  // otherwise read arguments that were never passed.
  Captured c = capture([&] { VEK_prompts("100% %s %n done? ", buf, sizeof buf); });
  EXPECT_EQ(c.out, "100% %s %n done? ");
}

TEST_F(System, PromptAllocatesTheBufferWhenNoneIsGiven) {
  {
    TempDir td;
    StdinFrom in(td, "abcdefghijk\n");
    char* got = nullptr;
    // With a null buffer, memory is allocated and must be freed by the caller. Length 5 still caps
    // the word at 4 characters.
    capture([&] { got = VEK_prompts("? ", nullptr, 5); });
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, "abcd");
    free(got);
  }
  {
    // An empty first reply gives an empty word.
    TempDir td;
    StdinFrom in(td, "\n");
    char* got = nullptr;
    capture([&] { got = VEK_prompts("? ", nullptr, 0); });
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, "");
    free(got);
  }
}

TEST_F(System, LongReplyIsReadInPieces) {
  TempDir td;
  StdinFrom in(td, std::string(100, 'x') + "\n");
  char first[200] = "";
  char second[200] = "";
  capture([&] {
    VEK_prompts("? ", first, sizeof first);
    VEK_prompts("? ", second, sizeof second);
  });
  // The 100-character line is split into 79 and then 21 characters, even though each buffer could
  // hold all of it. The rest of a long line becomes the next reply.
  EXPECT_EQ(std::string(first), std::string(79, 'x'));
  EXPECT_EQ(std::string(second), std::string(21, 'x'));
}

TEST_F(System, ExitAtAPromptEndsTheProcess) {
  TempDir td;
  StdinFrom in(td, "exit\nnever\n");
  char buf[20] = "";
  std::string out = td.file("out");
  // Flushed before the fork, so the file gets only the child's output.
  fflush(nullptr);
  EXPECT_EXIT(
      {
        StdRedirect to_file(1, out);
        VEK_prompts("File: ", buf, sizeof buf);
      },
      ::testing::ExitedWithCode(0), "");
  // Only the prompt reaches the file: it was flushed before the exit, and "never" is never read.
  EXPECT_EQ(read_file(out), "File: ");
}

TEST_F(System, NumberPrompt) {
  struct Row {
    const char* input;
    float want;
    int prompts;
  };
  // A leading number is taken and trailing text is ignored ("12.5km" gives 12.5). An empty reply
  // gives 0. Text that is not a number, or a set command, is answered by asking again.
  const Row rows[] = {
      {"-3.25\n", -3.25f, 1},
      {"1e2\n", 100.0f, 1},
      {"12.5km\n", 12.5f, 1},
      {"\n", 0.0f, 1},
      {"", 0.0f, 1},       // end of input counts as an empty reply
      {"abc\n", 0.0f, 2},  // not a number: asked again, then the end of input
      {"abc\n7\n", 7.0f, 2},
      {"set hour=5\n8\n", 8.0f, 2},
      {"set hour=5\n\n", 0.0f, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    TempDir td;
    StdinFrom in(td, row.input);
    float got = -1;
    Captured c = capture([&] { got = VEK_promptf("Lat: "); });
    EXPECT_FLOAT_EQ(got, row.want);
    EXPECT_EQ(count_of(c.out, "Lat: "), row.prompts);
  }
  // The resources are not reset between rows, so "hour" holds 5 from the last rows.
  ASSERT_NE(RES_get("hour"), nullptr);
  EXPECT_STREQ(RES_get("hour"), "5");
}

TEST_F(System, SleepRefusesNonPositiveTimes) {
  // Zero, negative and NaN times return −1 at once; the 50 ms bound shows that no wait was
  // started.
  for (float secs : {0.0f, -1.0f, -0.001f, std::nanf("")}) {
    SCOPED_TRACE(secs);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(VEK_sleep(secs), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  }
}

TEST_F(System, SleepWaitsTheGivenTime) {
  EXPECT_EQ(VEK_sleep(0.0000001f), 0);  // less than a microsecond: no wait, still done
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(VEK_sleep(0.2f), 0);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  // The upper bound leaves slack for a loaded machine while still catching a wait that goes on too
  // long.
  EXPECT_LT(waited, std::chrono::seconds(2));
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(VEK_sleep(1.1f), 0);  // longer than one usleep chunk
  // At least 1100 ms, so the part left after the first chunk is waited for too.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1100));
}

}  // namespace
