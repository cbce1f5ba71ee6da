// Tests of the words the program answers about itself: the version line, the word lists the
// shell completion reads, and the bash completion function run on those lists.
#include "complete.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "params.h"
#include "test_util.h"
#include "vek/driver.h"
#include "vek/files.h"
#include "vek/flag.h"
#include "vek/mess.h"
#include "vek/resrc.h"
#include "vek/system.h"

using vektest::TempDir;
using vektest::write_file;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The lines COMPLETE_print writes for `list`.
std::vector<std::string> list_of(const char* list) {
  int result = -2;
  vektest::Captured got = vektest::capture([&] { result = COMPLETE_print(list); });
  EXPECT_EQ(result, 0) << list;
  EXPECT_EQ(got.err, "") << list;
  return lines_of(got.out);
}

// A clean resource store and message state around each test, and defaults read only from
// the temporary directory.
class Lists : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    RES_reset();
    MESS_reset();
    FILE_reset();
  }
  TempDir dir;
  vektest::EnvOverride defaults{"vekdefault", dir.file(".vekdef")};
};

// Each option of the list, given a value on a command line, sets the resource of its pair:
// the short name and the full name both reach the same row of the decoder.
TEST_F(Lists, EveryListedOptionSelectsItsResource) {
  std::vector<std::string> options = list_of("options");
  ASSERT_FALSE(options.empty());
  ASSERT_EQ(options.size() % 2, 0u);
  constexpr res_type kPositional[] = {RES_filenames, RES_null};
  for (size_t i = 0; i < options.size(); i += 2) {
    const std::string full = options[i + 1].substr(1);
    for (const std::string& option : {options[i], options[i + 1]}) {
      SCOPED_TRACE(option);
      reset();
      std::string word = option + "=given";
      char prog[] = "vekfile";
      char* argv[] = {prog, word.data(), {}};
      vektest::capture([&] { RES_init(2, argv, VEKFILE_keys(), kPositional); });
      const char* value = RES_get(full.c_str());
      ASSERT_NE(value, nullptr);
      EXPECT_STREQ(value, "given");
    }
  }
  EXPECT_EQ(options[0], "-h");
  EXPECT_EQ(options[1], "-help");
}

// Hidden words are for programs: they are neither listed nor changed by the list.
TEST_F(Lists, ParameterWordsAreTheVisibleRowsOfTheTable) {
  std::vector<std::string> words = list_of("parameter");
  EXPECT_NE(std::find(words.begin(), words.end(), "version"), words.end());
  EXPECT_NE(std::find(words.begin(), words.end(), "tz="), words.end());
  EXPECT_EQ(std::find(words.begin(), words.end(), "complete="), words.end());
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    if (word == "tz=") continue;  // matched by its first two letters, before the table
    const ParamWord* row = PARAM_find((word.back() == '=' ? word + "x" : word).c_str());
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->hidden);
  }
}

// Every listed level word, added to an empty mask, enables messages (all but "none").
TEST_F(Lists, MessageLevelsAreWordsTheSettingAccepts) {
  std::vector<std::string> levels = list_of("message");
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(levels[0], "none");
  for (size_t i = 1; i < levels.size(); ++i) {
    SCOPED_TRACE(levels[i]);
    MESS_reset();
    MESS_set_str("none");
    ASSERT_EQ(MESS_get_level(), 0u);
    MESS_set_str(("+" + levels[i]).c_str());
    EXPECT_NE(MESS_get_level(), 0u);
  }
}

TEST_F(Lists, TypesComeFromTheConventionFileInForce) {
  write_file(dir.file("conv"), "# types\nsfc %Y.sfc\nupa %Y.upa\n");
  RES_put("name_conv", "conv");
  RES_put("file_path", dir.path().c_str());
  EXPECT_EQ(list_of("types"), (std::vector<std::string>{"sfc", "upa"}));
  RES_put("name_conv", "missing");
  EXPECT_EQ(list_of("types"), std::vector<std::string>{});
}

TEST_F(Lists, AnUnknownListIsRefused) {
  vektest::Captured got = vektest::capture([] { EXPECT_EQ(COMPLETE_print("bogus"), -1); });
  EXPECT_EQ(got.out, "");
}

// ---- The program

vektest::RunResult run_program(const std::vector<std::string>& args, const TempDir& dir,
                               const std::map<std::string, std::string>& files = {}) {
  for (const auto& [path, content] : files) write_file(dir.file(path), content);
  vektest::Run run;
  run.args = args;
  run.cwd = dir.path();
  return run();
}

TEST(Answers, VersionAndListsEndTheRunBeforeAnyFileIsLookedAt) {
  const std::string version = std::string("vekfile ") + VEK_version() + "\n";
  const std::map<std::string, std::string> conv = {{"name_conv", "sfc %Y.sfc\n"}};
  const std::vector<vektest::CliCase> cases = {
      // No convention file here: nothing is looked up, so nothing is warned about.
      {.name = "version", .args = {"-pa", "version"}, .out = version, .err = "", .status = 0},
      {.name = "any case, beside other words, no walk",
       .args = {"-pa", "exist,VERSION", "-ou", "file", "f1"},
       .out = version,
       .err = "",
       .status = 0},
      {.name = "message settings do not silence the answer",
       .args = {"-me", "none", "-pa", "version"},
       .out = version,
       .err = "",
       .status = 0},
      {.name = "a list",
       .args = {"-pa", "complete=types"},
       .files = conv,
       .out = "sfc\n",
       .err = "",
       .status = 0},
      {.name = "an unknown list",
       .args = {"-pa", "complete=bogus"},
       .out = "",
       .err = "vekfile: complete: no word list named bogus\n",
       .status = 2},
      // Without a value the word is not the hidden one: an ordinary run.
      {.name = "complete without a list",
       .args = {"-pa", "complete", "f1"},
       .files = conv,
       .out = "f1\n",
       .err = "",
       .status = 0},
  };
  vektest::check_cli_cases(cases);
}

TEST(Answers, HelpStillComesFirst) {
  TempDir dir;
  vektest::RunResult r = run_program({"-h", "-pa", "version"}, dir);
  EXPECT_EQ(r.out.rfind("vekfile: This program determines a VEK file name\n", 0), 0u);
  EXPECT_EQ(r.out.find("vekfile " + std::string(VEK_version()) + "\n"), std::string::npos);
  EXPECT_EQ(r.status, 0);
}

// Every listed output keyword selects a keyword: none is printed back as a label template.
TEST(Answers, EveryListedOutputWordIsAKeyword) {
  TempDir dir;
  std::vector<std::string> words = lines_of(run_program({"-pa", "complete=output"}, dir).out);
  ASSERT_FALSE(words.empty());
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    vektest::RunResult r = run_program({"-me", "print", "-ou", "file," + word, "f1"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out, "f1 " + word + "\n");
  }
}

// ---- The bash completion function, called as bash calls it

struct Completion {
  const char* name;
  std::vector<std::string> words;  // after the program; the last is the word completed
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> env;
  std::vector<std::string> replies;
  std::vector<std::string> absent;  // files completing must not make
};

// Runs _vekfile in bash with COMP_WORDS = the program and `c.words`, COMP_CWORD the last.
std::vector<std::string> complete(const Completion& c, const TempDir& dir) {
  for (const auto& [path, content] : c.files) write_file(dir.file(path), content);
  vektest::Run run;
  run.program = "/bin/bash";
  run.args = {"-c",
              "source \"$1\" || exit 9; shift; COMP_WORDS=(\"$@\"); "
              "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _vekfile || exit 8; "
              "for r in \"${COMPREPLY[@]}\"; do printf '%s\\n' \"$r\"; done",
              "bash", VEK_SOURCE_DIR "/completion/vekfile.bash", VEKFILE_BIN};
  run.args.insert(run.args.end(), c.words.begin(), c.words.end());
  run.env = c.env;
  run.cwd = dir.path();
  vektest::RunResult r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  return lines_of(r.out);
}

using Replies = std::vector<std::string>;

TEST(BashCompletion, CompletesFromTheProgramsOwnLists) {
  const std::map<std::string, std::string> conv = {
      {"name_conv", "# types\nsfc %Y.sfc\nupa %Y.upa\n"},
      {"alt", "obs %Y.obs\nobs2 %Y.ob2\n"},
      {"dir/name_conv", "grid %Y.grd\n"},
      {"list.txt", ""},
      {"listing/x", ""}};
  const Completion cases[] = {
      {"options, short and full", {"-o"}, {}, {}, {"-of", "-out_file", "-ou", "-output"}, {}},
      {"output keywords after a comma",
       {"-ou", "file,hd"},
       {},
       {},
       {"file,hdiff", "file,hdrfile"},
       {}},
      {"output keywords by the full option name", {"-OUTPUT", "mo"}, {}, {}, {"mon", "month"}, {}},
      {"after -ou= (bash splits at '=')", {"-ou", "=", "si"}, {}, {}, {"size"}, {}},
      {"parameter words", {"-pa", "exist,vers"}, {}, {}, {"exist,version"}, {}},
      {"a word with a value ends in '='", {"-pa", "tz"}, {}, {}, {"tz="}, {}},
      {"hidden words are not offered", {"-pa", "compl"}, {}, {}, {}, {}},
      {"message levels keep their sign",
       {"-me", "print,+ou"},
       {},
       {},
       {"print,+out1", "print,+out2", "print,+out3", "print,+out4"},
       {}},
      {"types of the convention file here", {"-if", ""}, conv, {}, {"sfc", "upa"}, {}},
      {"types after a comma", {"-if", "sfc,u"}, conv, {}, {"sfc,upa"}, {}},
      {"types of the file -nc names", {"-nc", "alt", "-of", "o"}, conv, {}, {"obs", "obs2"}, {}},
      {"types of -name_conv=FILE",
       {"-name_conv", "=", "alt", "-if", ""},
       conv,
       {},
       {"obs", "obs2"},
       {}},
      {"types of --nc=FILE in one word", {"--nc=alt", "-if", ""}, conv, {}, {"obs", "obs2"}, {}},
      {"types from the -fp directory", {"-fp", "dir", "-if", ""}, conv, {}, {"grid"}, {}},
      {"types of the file the environment names",
       {"-if", ""},
       conv,
       {{"veknameconv", "alt"}},
       {"obs", "obs2"},
       {}},
      {"types of the file a defaults file names",
       {"-if", ""},
       [&] {
         auto files = conv;
         files[".vekdef"] = "vekfile.name_conv alt\n";
         return files;
       }(),
       {},
       {"obs", "obs2"},
       {}},
      {"no convention file, no types", {"-nc", "missing", "-if", ""}, conv, {}, {}, {}},
      // Completing never opens the message file the settings name.
      {"message files are left alone",
       {"-me", "fi=msg.log", "-if", "s"},
       [&] {
         auto files = conv;
         files[".vekdef"] = "vekfile.message fi=def.log\n";
         return files;
       }(),
       {},
       {"sfc"},
       {"def.log", "msg.log"}},
      {"file names for plain words", {"-if", "sfc", "lis"}, conv, {}, {"list.txt", "listing"}, {}},
      {"directories for path options", {"-dp", "lis"}, conv, {}, {"listing"}, {}},
  };
  for (const Completion& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Bash sorts what it shows; the order of the replies carries nothing.
    Replies got = complete(c, dir), want = c.replies;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    for (const std::string& file : c.absent) EXPECT_FALSE(std::filesystem::exists(dir.file(file)));
  }
}

// Type names are text from a file: they are offered as they stand and never run.
TEST(BashCompletion, TypeNamesAreNeverExpandedByTheShell) {
  TempDir dir;
  Completion c = {"", {"-if", ""}, {{"name_conv", "$(touch${IFS}ran) %Y\n*\n`touch${IFS}ran2`\n"}},
                  {}, {},          {}};
  EXPECT_EQ(complete(c, dir), (Replies{"$(touch${IFS}ran)", "*", "`touch${IFS}ran2`"}));
  EXPECT_FALSE(std::filesystem::exists(dir.file("ran")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("ran2")));
}

}  // namespace
