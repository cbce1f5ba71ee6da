// Defaults files: finding them, reading their lines, tags and conditional blocks across
// files, matching qualified and wildcard names, and the environment variables.
#include "vek/def_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "test_util.h"
#include "vek/mess.h"
#include "vek/resrc.h"

namespace {

using Assignments = std::vector<std::pair<std::string, std::string>>;

// Each test starts and ends with reset defaults, message and resource state. Tags, open IF blocks,
// the program name and the title all persist between calls, so a test would otherwise inherit them
// from the one before.
class DefReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DEF_reset();
    MESS_reset();
    RES_reset();
  }
  void TearDown() override {
    DEF_reset();
    MESS_reset();
    RES_reset();
  }

  // Every assignment DEF_get hands out from the file opened last.
  static Assignments read_open() {
    // Drains the stream into pairs until DEF_get returns zero or less. The buffers use the
    // header's size constants, so any name and value DEF_get accepts fits.
    Assignments got;
    char name[DEF_NAME_LEN];
    char value[DEF_VALUE_LEN];
    while (DEF_get(name, value) > 0) got.emplace_back(name, value);
    return got;
  }

  // A failed open is recorded as a test failure, but the drain still runs; DEF_get then gives -1,
  // so the result is empty.
  Assignments read_file(const std::string& path) {
    EXPECT_EQ(DEF_open(path.c_str()), 0) << path;
    Assignments got = read_open();
    DEF_close();
    return got;
  }

  // Write `content` as a defaults file and read it, keeping what went to standard error.
  Assignments read_text(const std::string& content) {
    // Every call writes the same file, replacing what an earlier call in the same test wrote.
    std::string path = tmp.file("defaults");
    vektest::write_file(path, content);
    // Standard error goes to the "err" file only while `redirect` lives, which covers the whole
    // read; err() reads the file afterwards.
    vektest::StdRedirect redirect(2, tmp.file("err"));
    return read_file(path);
  }

  std::string err() { return vektest::read_file(tmp.file("err")); }

  // RES_setCL takes a one-entry argument vector whose first entry is the program path. DEF_prog
  // then fixes the qualifier for names; the cases below show "/usr/local/bin/vekfile" qualifies as
  // "vekfile.".
  static void set_prog(const char* path) {
    char* argv[] = {const_cast<char*>(path), nullptr};
    RES_setCL(1, argv);
    DEF_prog();
  }

  vektest::TempDir tmp;
};

TEST_F(DefReadTest, LineFormat) {
  // Names are lower-cased and a trailing colon is dropped. A quoted value ends at its closing
  // quote and ignores what follows, while an unquoted value is its first word only. An unclosed
  // quote runs to the end of the line. A name with no value, comments and blank lines give
  // nothing. A carriage return is dropped, and a last line with no newline is still read.
  Assignments got = read_text(
      "# a comment\n"
      "\n"
      "   \n"
      "VEKFILE.OUTPUT: date\n"
      "vekfile.quoted \"a b c\" trailing\n"
      "vekfile.plain a b c\n"
      "  vekfile.indented\tvalue\n"
      "vekfile.empty \"\"\n"
      "vekfile.open \"runs to the end\n"
      "vekfile.alone\n"
      "vekfile.crlf value\r\n"
      "vekfile.last final");
  Assignments want = {
      {"vekfile.output", "date"}, {"vekfile.quoted", "a b c"},
      {"vekfile.plain", "a"},     {"vekfile.indented", "value"},
      {"vekfile.empty", ""},      {"vekfile.open", "runs to the end"},
      {"vekfile.crlf", "value"},  {"vekfile.last", "final"},
  };
  EXPECT_EQ(got, want);
}

TEST_F(DefReadTest, NothingOpenOrMissingFileGivesNoLines) {
  char name[DEF_NAME_LEN], value[DEF_VALUE_LEN];
  EXPECT_EQ(DEF_get(name, value), -1);
  EXPECT_EQ(DEF_open(tmp.file("missing").c_str()), -1);
  EXPECT_EQ(DEF_get(name, value), -1);

  vektest::write_file(tmp.file("d"), "vekfile.a 1\n");
  ASSERT_EQ(DEF_open(tmp.file("d").c_str()), 0);
  // A null name buffer makes DEF_get refuse the call even though a file is open.
  EXPECT_EQ(DEF_get(nullptr, value), -1);
  // Opening a missing file closes the one before.
  EXPECT_EQ(DEF_open(tmp.file("missing").c_str()), -1);
  EXPECT_EQ(DEF_get(name, value), -1);
}

TEST_F(DefReadTest, UnreadableFileIsSkipped) {
  // Root ignores file permission bits, so chmod 0 would not make the open fail.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  std::string path = tmp.file("locked");
  vektest::write_file(path, "vekfile.a 1\n");
  chmod(path.c_str(), 0);
  EXPECT_EQ(DEF_open(path.c_str()), -1);
  char name[DEF_NAME_LEN], value[DEF_VALUE_LEN];
  EXPECT_EQ(DEF_get(name, value), -1);
}

// A directory is searched for defaults files. vek.cfg is taken over Vek.res, and so is .vekdef, so
// Vek.res is read only when neither of the others exists. A trailing slash changes nothing, and a
// directory with no candidate fails the open.
TEST_F(DefReadTest, DirectoryIsSearchedForTheFirstDefaultsFile) {
  std::string both = tmp.file("both");
  vektest::write_file(both + "/vek.cfg", "vekfile.from cfg\n");
  vektest::write_file(both + "/Vek.res", "vekfile.from res\n");
  EXPECT_EQ(read_file(both), (Assignments{{"vekfile.from", "cfg"}}));
  EXPECT_EQ(read_file(both + "/"), (Assignments{{"vekfile.from", "cfg"}}));

  std::string dot = tmp.file("dot");
  vektest::write_file(dot + "/.vekdef", "vekfile.from vekdef\n");
  vektest::write_file(dot + "/Vek.res", "vekfile.from res\n");
  EXPECT_EQ(read_file(dot), (Assignments{{"vekfile.from", "vekdef"}}));

  std::string res = tmp.file("res");
  vektest::write_file(res + "/Vek.res", "vekfile.from res\n");
  EXPECT_EQ(read_file(res), (Assignments{{"vekfile.from", "res"}}));

  char name[DEF_NAME_LEN], value[DEF_VALUE_LEN];
  std::string empty = tmp.file("empty");
  mkdir(empty.c_str(), 0755);
  EXPECT_EQ(DEF_open(empty.c_str()), -1);
  EXPECT_EQ(DEF_get(name, value), -1);

  // A candidate that is itself a directory gives no lines and stops nothing.
  std::string odd = tmp.file("odd");
  std::filesystem::create_directories(odd + "/vek.cfg");
  vektest::write_file(odd + "/Vek.res", "vekfile.from res\n");
  EXPECT_EQ(DEF_open(odd.c_str()), -1);
  EXPECT_EQ(DEF_get(name, value), -1);
}

// Both a null and an empty name open .vekdef in the current directory. The test therefore moves
// into the temporary directory and returns to the saved one before checking results.
TEST_F(DefReadTest, NoNameMeansDotVekdefInTheWorkingDirectory) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  vektest::write_file(tmp.file(".vekdef"), "vekfile.from here\n");
  ASSERT_EQ(chdir(tmp.path().c_str()), 0);
  EXPECT_EQ(DEF_open(nullptr), 0);
  Assignments a = read_open();
  // A second open with no DEF_close in between replaces the stream opened before.
  EXPECT_EQ(DEF_open(""), 0);
  Assignments b = read_open();
  DEF_close();
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(a, (Assignments{{"vekfile.from", "here"}}));
  EXPECT_EQ(b, a);
}

TEST_F(DefReadTest, CommandAndStandardInputStreams) {
  // A leading '|' runs the rest as a shell command and reads its output. The doubled backslash
  // reaches printf as "\n".
  EXPECT_EQ(read_file("|printf 'vekfile.piped yes\\n'"), (Assignments{{"vekfile.piped", "yes"}}));

  vektest::write_file(tmp.file("in"), "vekfile.stdin yes\n");
  // Descriptor 0 reads the "in" file while `in` lives, so "-" reads these lines as standard input.
  vektest::StdRedirect in(0, tmp.file("in"));
  EXPECT_EQ(read_file("-"), (Assignments{{"vekfile.stdin", "yes"}}));
  // Closing the defaults stream leaves standard input open.
  EXPECT_NE(fcntl(0, F_GETFD), -1);
}

TEST_F(DefReadTest, OverlongLinesAreSkippedWhole) {
  std::string value199(199, 'v');
  // A line of exactly 249 characters still fits.
  std::string exact = "vekfile.exact \"" + value199 + "\"";
  // The prefix is 15 characters and the quoted value takes 201 (199 plus two quotes). Padding with
  // 33 blanks brings the line to DEF_LINE_LEN, which the next assertion shows is 249.
  exact += std::string(DEF_LINE_LEN - exact.size(), ' ');
  ASSERT_EQ(exact.size(), 249u);
  // The tail of a long line must not be read as a line of its own.
  std::string tail_trap =
      "vekfile.long " + std::string(DEF_LINE_LEN - 13, 'x') + "vekfile.output evil";
  // "vekfile.long " is 13 characters plus 236 'x' characters, which fills exactly 249. A plausible
  // assignment therefore starts just past the limit, and it must not be read once the long line is
  // dropped.
  std::string long_comment = "#" + std::string(400, 'c') + " vekfile.output evil";
  Assignments got = read_text("vekfile.before 1\n" + exact + "\n" + tail_trap + "\n" +
                              long_comment + "\n" + "vekfile.after 2\n");
  Assignments want = {{"vekfile.before", "1"}, {"vekfile.exact", value199}, {"vekfile.after", "2"}};
  EXPECT_EQ(got, want);
  // The overlong assignment is reported, but an overlong comment is dropped silently; its text
  // must not appear in the error output.
  EXPECT_NE(err().find("longer than 249 characters"), std::string::npos) << err();
  // The skipped comment is not reported.
  EXPECT_EQ(err().find("#ccc"), std::string::npos) << err();
}

// A name of 8 + 41 = 49 characters is accepted, and 50 is refused. A value of 199 is accepted, and
// 200 is refused. The quoted case holds 100 + 1 + 99 = 200 characters between its quotes, so the
// limit counts the value after the quotes are removed. Value errors name the assignment.
TEST_F(DefReadTest, LongNamesAndValuesAreRefused) {
  std::string name49 = "vekfile." + std::string(41, 'n');
  std::string name50 = "vekfile." + std::string(42, 'n');
  std::string value199(199, 'v');
  std::string value200(200, 'v');
  Assignments got = read_text(name49 + " ok\n" + name50 + " cut\n" + "vekfile.v199 " + value199 +
                              "\n" + "vekfile.v200 " + value200 + "\n" + "vekfile.q200 \"" +
                              std::string(100, 'a') + " " + std::string(99, 'b') + "\"\n");
  Assignments want = {{name49, "ok"}, {"vekfile.v199", value199}};
  EXPECT_EQ(got, want);
  EXPECT_NE(err().find("name longer than 49"), std::string::npos) << err();
  EXPECT_NE(err().find("vekfile.v200 longer than 199"), std::string::npos) << err();
  EXPECT_NE(err().find("vekfile.q200 longer than 199"), std::string::npos) << err();
}

TEST_F(DefReadTest, ConditionalBlocks) {
  ASSERT_EQ(DEF_tag("Site"), 0);
  // Trace of the blocks. For a, the IF is taken and both ELSE branches are skipped. For b, the
  // first true ELIF wins, and the later ELIF and ELSE are skipped. For d, the false inner block is
  // skipped inside the taken outer one. A bare IF opens no block and gives no assignment.
  // Lower-case "if site" is read as the assignment if = site.
  Assignments got = read_text(
      "IF site\n"  // tags compare ignoring case
      "vekfile.a if\n"
      "ELSE\n"
      "vekfile.a else\n"
      "ELSE\n"  // a second ELSE keeps skipping
      "vekfile.a else2\n"
      "END\n"
      "IF nosuch\n"
      "vekfile.b if\n"
      "ELIF site\n"
      "vekfile.b elif\n"
      "ELIF site\n"
      "vekfile.b elif2\n"
      "ELSE\n"
      "vekfile.b else\n"
      "END\n"
      "IF nosuch\n"
      "vekfile.c if\n"
      "ELSE\n"
      "vekfile.c else\n"
      "END\n"
      "IF site\n"
      "IF nosuch\n"
      "vekfile.d inner\n"
      "END\n"
      "vekfile.d outer\n"
      "END\n"
      "IF\n"  // no tag: not a block
      "vekfile.e after-bare-if\n"
      "if site\n"  // directives are upper case only
      "vekfile.f end\n");
  Assignments want = {
      {"vekfile.a", "if"},    {"vekfile.b", "elif"},          {"vekfile.c", "else"},
      {"vekfile.d", "outer"}, {"vekfile.e", "after-bare-if"}, {"if", "site"},
      {"vekfile.f", "end"},
  };
  EXPECT_EQ(got, want);
  // None of these directives is reported, including the bare IF and the repeated ELSE and ELIF.
  EXPECT_EQ(err(), "");
}

TEST_F(DefReadTest, DefAndUndefInTheFile) {
  // DEF and UNDEF match tags ignoring case. UNDEF of an unknown tag and DEF without a tag leave
  // reading undisturbed. A DEF inside a skipped block still defines its tag, so the later IF
  // hidden is taken.
  Assignments got = read_text(
      "DEF local\n"
      "IF LOCAL\n"
      "vekfile.a 1\n"
      "END\n"
      "UNDEF Local\n"
      "IF local\n"
      "vekfile.b 2\n"
      "END\n"
      "UNDEF nosuch\n"
      "DEF\n"
      "vekfile.c 3\n"
      "IF nosuch\n"
      "DEF hidden\n"  // tags are defined even in a skipped block
      "END\n"
      "IF hidden\n"
      "vekfile.d 4\n"
      "END\n");
  EXPECT_EQ(got, (Assignments{{"vekfile.a", "1"}, {"vekfile.c", "3"}, {"vekfile.d", "4"}}));
}

TEST_F(DefReadTest, StrayDirectivesAreReportedAndIgnored) {
  Assignments got = read_text(
      "END\n"
      "ELSE\n"
      "ELIF x\n"
      "vekfile.a 1\n");
  EXPECT_EQ(got, (Assignments{{"vekfile.a", "1"}}));
  // Each stray directive is reported once, in lower case and prefixed by "DEF_get: ", and reading
  // carries on.
  EXPECT_EQ(err(),
            "DEF_get: end without an if\n"
            "DEF_get: else without an if\n"
            "DEF_get: elif without an if\n");
}

// The first file ends inside a false IF, so the second file's lines are skipped up to its END. The
// tag "later", defined in the first file, is still defined while the second file is read.
TEST_F(DefReadTest, BlocksAndTagsLiveAcrossFiles) {
  std::string first = tmp.file("first"), second = tmp.file("second");
  vektest::write_file(first, "DEF later\nvekfile.x 1\nIF nosuch\nvekfile.y 1\n");
  vektest::write_file(second, "vekfile.y 2\nEND\nvekfile.z 2\nIF later\nvekfile.w 2\nEND\n");
  EXPECT_EQ(read_file(first), (Assignments{{"vekfile.x", "1"}}));
  EXPECT_EQ(read_file(second), (Assignments{{"vekfile.z", "2"}, {"vekfile.w", "2"}}));

  // Forgetting the tags keeps a block that is still open.
  vektest::write_file(first, "IF later\nvekfile.a 1\n");
  vektest::write_file(second, "vekfile.b 2\nEND\nvekfile.c 2\n");
  // The taken block opened here is still open when the tags are cleared. vekfile.b is therefore
  // read, and END closes that block.
  read_file(first);
  DEF_clr_tag();
  EXPECT_EQ(read_file(second), (Assignments{{"vekfile.b", "2"}, {"vekfile.c", "2"}}));
}

// Ten tags fit; the eleventh is refused with -1, and the same tag defined in a file is reported as
// ignored. Its IF is then false, while t9 stays defined.
TEST_F(DefReadTest, TenTagsAtMost) {
  for (int i = 0; i < 10; ++i) EXPECT_EQ(DEF_tag(("t" + std::to_string(i)).c_str()), 0);
  EXPECT_EQ(DEF_tag("eleventh"), -1);
  Assignments got = read_text(
      "DEF eleventh\n"
      "IF eleventh\n"
      "vekfile.a 1\n"
      "END\n"
      "IF t9\n"
      "vekfile.b 2\n"
      "END\n");
  EXPECT_EQ(got, (Assignments{{"vekfile.b", "2"}}));
  EXPECT_NE(err().find("eleventh ignored"), std::string::npos) << err();
}

// The tag "on" is defined so that every IF below is true. Ten IF blocks open normally. The
// eleventh is reported, and all of it, both branches and the nested IF/END, is skipped. Its IF and
// END are still counted, so the ten ENDs close the ten blocks, vekfile.out is read at depth zero,
// and only the final END is stray.
TEST_F(DefReadTest, BlocksBeyondTenDeepAreSkippedAndStillPaired) {
  DEF_tag("on");
  std::string text;
  for (int i = 0; i < 10; ++i) text += "IF on\n";
  text += "vekfile.depth 10\n";
  text += "IF on\nvekfile.depth 11\nELSE\nvekfile.depth else11\nIF on\nEND\nEND\n";
  text += "vekfile.back 10\n";
  for (int i = 0; i < 10; ++i) text += "END\n";
  text += "vekfile.out 0\nEND\n";
  Assignments got = read_text(text);
  Assignments want = {{"vekfile.depth", "10"}, {"vekfile.back", "10"}, {"vekfile.out", "0"}};
  EXPECT_EQ(got, want);
  EXPECT_NE(err().find("deeper than 10"), std::string::npos) << err();
  // Only the last END has no block.
  EXPECT_NE(err().find("end without an if"), std::string::npos) << err();
}

// One pattern and the result expected from DEF_cmp or DEF_valid for it.
struct CmpCase {
  const char* pattern;
  int expected;
};

TEST_F(DefReadTest, QualifiedAndWildcardNames) {
  set_prog("/usr/local/bin/vekfile");
  // With the program "vekfile", "*t" lets '*' stop at the first 't' in "vekfile.output", the one
  // after "ou". The pattern then has nothing left while "put" remains, so it fails. A trailing '*'
  // after the full name matches nothing. Matching is case-sensitive.
  const CmpCase cases[] = {
      {"vekfile.output", 1},
      {"*output", 1},
      {"*.output", 1},
      {"vek*.output", 1},
      {"*file.output", 1},
      {"vekfile.output*", 1},
      {"vekfile.*", 0},  // a trailing '*' after other text does not take the rest
      {"*", 0},
      {"*t", 0},      // '*' goes to the first occurrence only
      {"output", 0},  // unqualified
      {"vekfile.outputs", 0},
      {"vekfile.outpu", 0},
      {"VEKFILE.output", 0},
      {"Vek.output", 0},
      {"other.output", 0},
  };
  for (const CmpCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(DEF_cmp("output", c.pattern), c.expected);
  }
}

TEST_F(DefReadTest, TitlesAndProgramNamesQualify) {
  // Before DEF_prog runs, the qualifier is "Vek".
  EXPECT_EQ(DEF_cmp("output", "Vek.output"), 1);  // before DEF_prog

  set_prog("/bin/vekfile");
  // With a leading '+', the title is added after the program name, and the bare program-qualified
  // name stops matching. Without the '+', the title replaces the program. An empty title restores
  // the program name alone.
  DEF_name("+alt");
  EXPECT_EQ(DEF_cmp("output", "vekfile.alt.output"), 1);
  EXPECT_EQ(DEF_cmp("output", "vekfile.*.output"), 1);
  EXPECT_EQ(DEF_cmp("output", "vekfile.output"), 0);
  DEF_name("alt");
  EXPECT_EQ(DEF_cmp("output", "alt.output"), 1);
  EXPECT_EQ(DEF_cmp("output", "vekfile.output"), 0);
  DEF_name("");
  EXPECT_EQ(DEF_cmp("output", "vekfile.output"), 1);

  // Lines are lower-cased, so an upper-case program name matches only wildcard lines.
  set_prog("/bin/VEKFILE");
  // DEF_cmp compares the pattern as given, so the upper-case literal matches. The same text read
  // from a file comes back lower-cased and no longer matches.
  EXPECT_EQ(DEF_cmp("output", "VEKFILE.output"), 1);
  Assignments got = read_text("VEKFILE.output a\n");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(DEF_cmp("output", got[0].first.c_str()), 0);
  EXPECT_EQ(DEF_cmp("output", "*.output"), 1);
}

TEST_F(DefReadTest, NamesTooLongNeverMatch) {
  set_prog("/bin/vekfile");
  std::string res31(31, 'r'), res32(32, 'r');
  // "vekfile." plus a 31-character resource makes 39 characters and matches. One more character
  // makes the name unmatchable, even through a wildcard.
  EXPECT_EQ(DEF_cmp(res31.c_str(), ("vekfile." + res31).c_str()), 1);  // 39 characters
  EXPECT_EQ(DEF_cmp(res32.c_str(), ("vekfile." + res32).c_str()), 0);
  EXPECT_EQ(DEF_cmp(res32.c_str(), ("*" + res32).c_str()), 0);

  std::string title29(29, 't'), title30(30, 't');
  // A 29-character title matches. At 30 characters nothing matches, neither the full title, nor a
  // 29-character cut of it, nor "*output".
  DEF_name(title29.c_str());
  EXPECT_EQ(DEF_cmp("output", (title29 + ".output").c_str()), 1);
  DEF_name(title30.c_str());
  // A cut title would match the 29-character one.
  EXPECT_EQ(DEF_cmp("output", (title29 + ".output").c_str()), 0);
  EXPECT_EQ(DEF_cmp("output", (title30 + ".output").c_str()), 0);
  EXPECT_EQ(DEF_cmp("output", "*output"), 0);
  DEF_name("");

  std::string prog30 = "/bin/" + std::string(30, 'p');
  // The program name here is 30 characters. The qualified name built from it does not match,
  // DEF_valid refuses it, and DEF_env does not find the variable either.
  set_prog(prog30.c_str());
  EXPECT_EQ(DEF_cmp("output", (std::string(29, 'p') + ".output").c_str()), 0);
  EXPECT_EQ(DEF_valid((std::string(29, 'p') + ".output").c_str()), 0);
  char value[DEF_VALUE_LEN];
  vektest::EnvOverride v1("vek" + std::string(29, 'p') + ".output", "cut");
  vektest::EnvOverride v2("vekoutput", std::nullopt);
  EXPECT_EQ(DEF_env("output", nullptr, value), 0);
}

// DEF_valid accepts a name that addresses this program with a non-empty resource part, written out
// or through '*'.
TEST_F(DefReadTest, ValidNamesAddressTheProgram) {
  set_prog("/bin/vekfile");
  const CmpCase cases[] = {
      {"vekfile.decode_hour", 1}, {"*.decode_hour", 1}, {"*decode_hour", 1},
      {"other.decode_hour", 0},   {"decode_hour", 0},   {"vekfile.", 0},
  };
  for (const CmpCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(DEF_valid(c.pattern), c.expected);
  }
  std::string res29(29, 'r'), res30(30, 'r');
  // Here a 29-character resource fits (37 characters in all) and a 30-character one does not.
  EXPECT_EQ(DEF_valid(("vekfile." + res29).c_str()), 1);
  EXPECT_EQ(DEF_valid(("vekfile." + res30).c_str()), 0);
  // 59 characters fit the qualified name here, 60 do not.
  DEF_name(("+" + std::string(21, 't')).c_str());
  // 8 + 21 + 1 + 29 = 59 characters are accepted, and the 22-character title makes 60, which is
  // refused.
  EXPECT_EQ(DEF_valid(("vekfile." + std::string(21, 't') + "." + res29).c_str()), 1);
  DEF_name(("+" + std::string(22, 't')).c_str());
  EXPECT_EQ(DEF_valid(("vekfile." + std::string(22, 't') + "." + res29).c_str()), 0);
}

TEST_F(DefReadTest, ParseNameTakesTheLastPart) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"vekfile.output", "output"}, {"*output", "output"}, {"a.b*c", "c"}, {"a*b.c", "c"},
      {"plain", "plain"},           {"vekfile.", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // Prefilled with "junk" so that an empty result shows the buffer was really written.
    char out[DEF_NAME_LEN] = "junk";
    EXPECT_EQ(DEF_parse_name(c.in, out), 1);
    EXPECT_STREQ(out, c.out);
  }
}

// DEF_env looks up variables prefixed "vek". The program-qualified name is tried first, then the
// row variable named by the second argument, then "vek" plus the resource. It returns 0 when none
// is set.
TEST_F(DefReadTest, EnvironmentVariableForms) {
  set_prog("/bin/vekfile");
  // Each EnvOverride given nullopt unsets its variable for the test's scope, so only the variables
  // set below are seen.
  vektest::EnvOverride q("vekvekfile.output", std::nullopt);
  vektest::EnvOverride qt("vekvekfile.alt.output", std::nullopt);
  vektest::EnvOverride row("vekout", std::nullopt);
  vektest::EnvOverride plain("vekoutput", std::nullopt);
  char value[DEF_VALUE_LEN] = "";

  EXPECT_EQ(DEF_env("output", "vekout", value), 0);
  {
    vektest::EnvOverride p("vekoutput", "plain");
    EXPECT_EQ(DEF_env("output", "vekout", value), 1);
    EXPECT_STREQ(value, "plain");
    {
      vektest::EnvOverride r("vekout", "row");
      EXPECT_EQ(DEF_env("output", "vekout", value), 1);
      EXPECT_STREQ(value, "row");
      // An empty row variable name is not looked up.
      EXPECT_EQ(DEF_env("output", "", value), 1);
      EXPECT_STREQ(value, "plain");
      vektest::EnvOverride qq("vekvekfile.output", "qualified");
      EXPECT_EQ(DEF_env("output", "vekout", value), 1);
      EXPECT_STREQ(value, "qualified");
      // With the title "+alt", the qualified name becomes "vekvekfile.alt.output".
      // "vekvekfile.output" is then not consulted and the row variable wins until the titled one
      // is set.
      DEF_name("+alt");
      EXPECT_EQ(DEF_env("output", "vekout", value), 1);
      EXPECT_STREQ(value, "row");
      vektest::EnvOverride at("vekvekfile.alt.output", "titled");
      EXPECT_EQ(DEF_env("output", "vekout", value), 1);
      EXPECT_STREQ(value, "titled");
      DEF_name("");
    }
  }
  // A variable set to nothing is set.
  vektest::EnvOverride empty("vekoutput", "");
  EXPECT_EQ(DEF_env("output", nullptr, value), 1);
  EXPECT_STREQ(value, "");
}

TEST_F(DefReadTest, EnvironmentValueTooLongIsRefused) {
  set_prog("/bin/vekfile");
  vektest::EnvOverride q("vekvekfile.output", std::nullopt);
  // Prefilled so the test can show that a refused value leaves the buffer untouched.
  char value[DEF_VALUE_LEN] = "keep";
  {
    vektest::EnvOverride p("vekoutput", std::string(199, 'v'));
    EXPECT_EQ(DEF_env("output", nullptr, value), 1);
    EXPECT_EQ(std::string(value), std::string(199, 'v'));
  }
  vektest::EnvOverride p("vekoutput", std::string(200, 'w'));
  {
    vektest::StdRedirect redirect(2, tmp.file("err"));
    // A 200-character value is refused with 0 and reported on standard error. The 199-character
    // value from before stays in the buffer.
    EXPECT_EQ(DEF_env("output", nullptr, value), 0);
  }
  EXPECT_EQ(std::string(value), std::string(199, 'v'));
  EXPECT_NE(err().find("vekoutput longer than 199"), std::string::npos) << err();
}

}  // namespace
