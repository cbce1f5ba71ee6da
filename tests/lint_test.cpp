// Tests of the name-convention checks: one fault of each kind with its line, templates that
// must pass, the project's example file, and the "lint" run of the program with its
// output lines, JSON findings, summary and statuses.
#include "lint.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "json_parser.h"
#include "test_util.h"
#include "vek/files.h"
#include "vek/mess.h"
#include "vek/resrc.h"

using vektest::TempDir;
using vektest::write_file;

namespace {

// Tests LINT_check, which reads a name-convention file and returns findings that each hold a line,
// a type, a kind, a note flag and a message. It also tests the program's "-pa lint" run that
// prints them. Lint resets the file, resource and message layers around each test, and check()
// writes the text to name_conv in a temporary directory before passing the opened file to
// LINT_check. Each finding becomes one string, so order, line, type, kind and severity are
// compared at once. The run tests start the program in a temporary directory and compare its
// stdout, stderr and exit status.
class Lint : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    FILE_reset();
    RES_reset();
    MESS_reset();
  }

  // The findings of a convention file with the given text.
  std::vector<LintFinding> check(const std::string& text) {
    write_file(dir_.file("name_conv"), text);
    FILE* in = fopen(dir_.file("name_conv").c_str(), "r");
    // A failed open records a failure but returns no findings, so the test goes on.
    EXPECT_NE(in, nullptr);
    if (!in) return {};
    std::vector<LintFinding> findings = LINT_check(in);
    fclose(in);
    return findings;
  }

  TempDir dir_;
};

// One expected finding: note is true for a note and false for an error.
struct Expected {
  int line;
  const char* type;
  LintKind kind;
  bool note;
};

// Gives readable kind words so a mismatch shows which kind differed; "?" covers a value outside
// the enum.
const char* kind_name(LintKind kind) {
  switch (kind) {
    case LintKind::kSkipped:
      return "skipped";
    case LintKind::kUnreachable:
      return "unreachable";
    case LintKind::kReadBack:
      return "read back";
    case LintKind::kApart:
      return "apart";
    case LintKind::kHeader:
      return "header";
    case LintKind::kTwoDigitYear:
      return "two-digit year";
    case LintKind::kNoYear:
      return "no year";
  }
  return "?";
}

std::string describe(int line, const std::string& type, LintKind kind, bool note) {
  return std::to_string(line) + " " + type + " " + kind_name(kind) + (note ? " note" : " error");
}

TEST_F(Lint, FindsOneFaultOfEachKindOnItsLine) {
  // "long %D/" (8 characters), 160 x's and "%Y.dat" (6) make 174 characters before the newline.
  const std::string long_line = "long %D/" + std::string(160, 'x') + "%Y.dat\n";
  const std::string text =
      "# one fault a line, between clean lines\n"                // 1
      "sfc      %D/sfc/%Y%m%d%h_sao.dat  -               64\n"   // 2
      "sfc_dat  %D/sfc/%Y%m%d%h.dat      -               64\n"   // 3 sfc matches it first
      "SFC      %D/%Y%m%d.x              -               0\n"    // 4 the same type again
      "jday     %D/%j%Y.dat\n"                                   // 5 day of year before the year
      "abs      /data/%Y%m%d.dat\n"                              // 6 a full path
      "latest   la%Y%m%d.dat\n"                                  // 7 names read as "la" requests
      "keydig   %D/%x10_%Y.dat\n"                                // 8 key before digits
      "keyfld   %D/%x%Y%m%d.dat\n"                               // 9 key before a field
      "star     %D/*%Y%m%d.dat\n"                                // 10 '*' before fields
      "ext      %D/%e%Y%m%d\n"                                   // 11 %e runs into %Y
      "hdr      %G/%Y%m%d%12h.grd        %G/%Y%m%d.hdr   32\n"   // 12 header of another date
      "yy       %D/%y%m%d%h.dat\n"                               // 13 two-digit year
      "noyr     %D/%m%d%h.dat\n"                                 // 14 no year
      "size     %D/%Y%m%d.dat            -               64k\n"  // 15 size not a number
      "abcdefghijklmnopqrst %D/%Y.dat\n" +                       // 16 type of 20 characters
      long_line +                                                // 17 over 160 characters
      "wide     %D/%40x_%Y%m%d.dat\n"                            // 18 key wider than a key
      "three    %D/%Y%m%d%3h.grd         %D/%Y%m%d%3h.hdr\n"     // 19 clean: rounded hours
      "\n";                                                      // 20
  const Expected expected[] = {
      {3, "sfc_dat", LintKind::kUnreachable, false},
      {4, "SFC", LintKind::kUnreachable, false},
      {5, "jday", LintKind::kReadBack, false},
      {6, "abs", LintKind::kReadBack, false},
      {7, "latest", LintKind::kReadBack, false},
      {8, "keydig", LintKind::kApart, false},
      {9, "keyfld", LintKind::kApart, false},
      {10, "star", LintKind::kApart, false},
      {11, "ext", LintKind::kApart, false},
      {12, "hdr", LintKind::kHeader, false},
      {13, "yy", LintKind::kTwoDigitYear, true},
      {14, "noyr", LintKind::kNoYear, true},
      {15, "size", LintKind::kSkipped, false},
      {16, "abcdefghijklmnopqrst", LintKind::kSkipped, false},
      {17, "long", LintKind::kSkipped, false},
      {18, "wide", LintKind::kReadBack, false},
  };
  std::vector<std::string> want, got;
  for (const Expected& e : expected) want.push_back(describe(e.line, e.type, e.kind, e.note));
  std::vector<LintFinding> findings = check(text);
  for (const LintFinding& f : findings) got.push_back(describe(f.line, f.type, f.kind, f.note));
  EXPECT_EQ(got, want);

  // The messages name what goes wrong: the date, its name and what it is read as.
  auto message = [&](int line) {
    // Returns the message of the first finding on the given line, or an empty string when the line
    // has none.
    for (const LintFinding& f : findings)
      if (f.line == line) return f.message;
    return std::string();
  };
  EXPECT_EQ(message(5),
            "does not read back: the name /vek/data/0602000.dat of 2000-02-29 is read as "
            "2000-03-01; check the order and the widths of its fields");
  EXPECT_EQ(message(3),
            "type sfc_dat is never reached: line 2 (sfc) matches it first, as a partial match; "
            "move this line above line 2");
  EXPECT_EQ(message(12),
            "header date fields %Y%m%d differ from %Y%m%d%12h of the data template, so a header "
            "name stands for another date than its data file; use the same date fields in both");
  EXPECT_EQ(message(15),
            "minimum size 64k is not a number and is read as 64; write the size in bytes");
  // Only part of these messages is checked, with find.
  EXPECT_NE(message(7).find("the name la20000101.dat of 2000-01-01 is taken as a current-file "
                            "request"),
            std::string::npos);
  EXPECT_NE(message(11).find("fields %e and %Y have no separator"), std::string::npos);
}

// Each template alone gives exactly one finding, and its whole message is compared.
TEST_F(Lint, ReportsTheFirstDateThatDoesNotReadBack) {
  struct Row {
    const char* name;
    const char* line;
    const char* message;
  };
  const Row rows[] = {
      {"a year read after a day of the year that needs it", "j %j%Y.dat",
       "does not read back: the name 0602000.dat of 2000-02-29 is read as 2000-03-01; check "
       "the order and the widths of its fields"},
      {"a key wider than a key value", "w %40x_%Y.dat",
       "does not read back: the name qqqqqqqqqqqqqqqqqqqqqqqqqqqqq_2000.dat of 2000-\?\?-\?\? is "
       "read as no date; a key holds at most 29 characters, so %40x is never filled to its "
       "width"},
      {"braced text is not looked for in a name", "br {obs_}%Y%m%d.dat",
       "does not read back: the name obs_20000101.dat of 2000-01-01 is read as no date; text "
       "between braces is written into a name but not looked for when one is read, so the "
       "fields after it are read from the wrong place; leave the braces out"},
      {"a written '%' is not stepped over", "pc %Y%m%d%%%h.dat",
       "does not read back: the name 20000101%00.dat of 2000-01-01 00:?? is read as "
       "2000-01-01; a '%%' is written into a name but not stepped over when one is read, so "
       "the fields after it are read from the wrong place; put it after the last field"},
      {"a written directory before the first field", "rel files/%Y%m%d%h.dat",
       "does not read back: the name files/2000010100.dat of 2000-01-01 00:?? is read as no "
       "date; a name with a '/' is matched from its first field on, so a template that begins "
       "with text is not read; begin it with a directory field such as %D"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row goes into a fresh file as one line, so only that template is checked.
    std::vector<LintFinding> findings = check(std::string(row.line) + "\n");
    std::vector<std::string> messages;
    for (const LintFinding& f : findings) messages.push_back(f.message);
    EXPECT_EQ(messages, std::vector<std::string>{row.message});
  }
}

// Every template here must give no finding; any finding fails the test and is reported with its
// message. The list includes a fixed name, a bare type, "-" and an over-long comment.
TEST_F(Lint, PassesTemplatesThatReadBack) {
  const std::string lines[] = {
      "sfc %D/sfc/%Y%m%d%h_sao.dat - 64",
      "grid %G/%x/%Y%m%d%12h_f%3f.grd %G/%x/%Y%m%d%12h.hdr 32",
      "img %I/%Y%m%d_%h%30n_%v.img - 0",
      "jul %D/%Y%j.dat",
      "mon %D/%Y%b%d.txt %D/%Y%m%d.hdr",
      "rounded %D/%Y%m%3d%6h%15n.dat %D/%Y%m%3d%6h%15n.hdr -5",
      "extend %D/%Y%m%d%h.%e",
      "extmid %D/%Y%m%d_%e.dat",
      "percent %D/%Y%m%d%h_%%.dat",
      "widekey %D/%2x%Y%m%d.dat",
      "fixed %G/topo.grd",
      "bare",
      "stdin -",
      "# a comment longer than a line may be " + std::string(200, '#'),
      "",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    std::vector<LintFinding> findings = check(line + "\n");
    for (const LintFinding& f : findings) ADD_FAILURE() << f.message;
  }
}

TEST_F(Lint, FindsNothingInTheExampleConventionFile) {
  // VEK_SOURCE_DIR is a string literal that joins the path by literal concatenation.
  FILE* in = fopen(VEK_SOURCE_DIR "/examples/name_conv", "r");
  ASSERT_NE(in, nullptr);
  std::vector<LintFinding> findings = LINT_check(in);
  fclose(in);
  for (const LintFinding& f : findings) ADD_FAILURE() << f.line << ": " << f.message;
}

TEST_F(Lint, FindsTypesThatAreNeverLookedUp) {
  // "none" and "@template" are taken as they stand before the file is read; the line of
  // none is still read for other types, and matches nonet first.
  std::vector<LintFinding> findings = check(
      "None %D/%Y%m%d.dat\n"
      "@sfc %D/%Y%m%d.dat\n"
      "nonet %D/%Y%m%d.dat\n"
      "sfc %D/%Y%m%d.dat\n");
  std::vector<std::string> got;
  for (const LintFinding& f : findings) got.push_back(describe(f.line, f.type, f.kind, f.note));
  EXPECT_EQ(got, (std::vector<std::string>{"1 None unreachable error", "2 @sfc unreachable error",
                                           "3 nonet unreachable error"}));
}

TEST_F(Lint, ComparesOnlyWithLinesTheReaderUses) {
  // A skipped line never matches, so it hides nothing; a comment is no type.
  std::vector<LintFinding> findings = check(
      "abcdefghijklmnopqrstu %D/%Y.dat\n"
      "#sfc\n"
      "abcdefghijklmnopqrstuv %D/%Y%m.dat\n"
      "sfc %D/%Y%m%d.dat\n");
  std::vector<std::string> got;
  for (const LintFinding& f : findings) got.push_back(describe(f.line, f.type, f.kind, f.note));
  EXPECT_EQ(got, (std::vector<std::string>{"1 abcdefghijklmnopqrstu skipped error",
                                           "3 abcdefghijklmnopqrstuv skipped error"}));
}

// ---- The program's "lint" run

vektest::RunResult run_in(const TempDir& dir, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& files) {
  // Writes each named file under dir, then runs the program with dir as its working directory and
  // returns what it printed and its status.
  for (const auto& [path, content] : files) write_file(dir.file(path), content);
  vektest::Run run;
  run.args = args;
  run.cwd = dir.path();
  return run();
}

const char kFaulty[] =
    "sfc     %D/sfc/%Y%m%d%h.dat  -  64\n"
    "sfc_dat %D/dat/%Y%m%d%h.dat  -  64\n"
    "yy      %D/%y%m%d.dat\n";
// Each finding is printed as file:line: type: severity: message.
const char kFaultyOut[] =
    "name_conv:2: sfc_dat: error: type sfc_dat is never reached: line 1 (sfc) matches it "
    "first, as a partial match; move this line above line 1\n"
    "name_conv:3: yy: note: two-digit year %y reads 00-49 as 2000-2049 and 50-99 as "
    "1950-1999, so years before 1950 and after 2049 are read wrongly; use %Y\n";

// Status is 0 with no findings, 1 with any finding, a note alone included, and 2 when the file
// cannot be read. The count goes to stderr, with "finding" in the singular for one. Control
// characters in type names are printed as \x escapes, and -fp and -nc choose the directory and the
// name of the file.
TEST(LintRun, PrintsFindingsASummaryAndItsStatus) {
  const std::vector<vektest::CliCase> cases = {
      {.name = "a clean file",
       .args = {"-pa", "lint"},
       .files = {{"name_conv", "sfc %D/%Y%m%d%h.dat - 64\n"}},
       .out = "",
       .err = "vekfile: 0 findings in name_conv\n",
       .status = 0},
      {.name = "findings",
       .args = {"-pa", "lint"},
       .files = {{"name_conv", kFaulty}},
       .out = kFaultyOut,
       .err = "vekfile: 2 findings in name_conv\n",
       .status = 1},
      {.name = "a note alone counts",
       .args = {"-pa", "lint"},
       .files = {{"name_conv", "n %D/%m%d.dat\n"}},
       .out = "name_conv:1: n: note: no year field: a name does not say its year, and its date is "
              "taken in the current year; add %Y\n",
       .err = "vekfile: 1 finding in name_conv\n",
       .status = 1},
      {.name = "the walk does not run",
       .args = {"-pa", "lint", "-if", "sfc", "-ou", "file,ex", "x.dat"},
       .files = {{"name_conv", "sfc %D/%Y%m%d%h.dat - 64\n"}},
       .out = "",
       .err = "vekfile: 0 findings in name_conv\n",
       .status = 0},
      {.name = "the file of -fp and -nc",
       .args = {"-fp", "etc", "-nc", "conv", "-pa", "lint"},
       .files = {{"etc/conv", "sfc %D/%Y%m%d%h.dat\nsfc x\n"}},
       .out =
           "etc/conv:2: sfc: error: type sfc is already on line 1, which is always matched first, "
           "so this line is never reached; remove one of them\n",
       .err = "vekfile: 1 finding in etc/conv\n",
       .status = 1},
      {.name = "control characters of the file are escaped",
       .args = {"-pa", "lint"},
       .files = {{"name_conv", "a\x1b[2Jb %D/%Y.dat\na\x1b[2Jb x\n"}},
       .out =
           "name_conv:2: a\\x1b[2Jb: error: type a\\x1b[2Jb is already on line 1, which is always "
           "matched first, so this line is never reached; remove one of them\n",
       .err = "vekfile: 1 finding in name_conv\n",
       .status = 1},
      {.name = "no file",
       .args = {"-pa", "lint"},
       .out = "",
       .err = "vekfile: cannot read name-convention file name_conv: No such file or directory\n",
       .status = 2},
      {.name = "a directory",
       .args = {"-pa", "lint", "-nc", "d"},
       .files = {{"d/x", ""}},
       .out = "",
       .err =
           "vekfile: ignoring d: not a regular file\nvekfile: cannot read name-convention file d\n",
       .status = 2},
  };
  vektest::check_cli_cases(cases);
}

TEST(LintRun, ReadsAFoundFileOnlyWhenTheUserOwnsIt) {
  // As for every run: the default file of the working directory is found, not named.
  TempDir dir;
  write_file(dir.file("name_conv"), "sfc %D/%Y%m%d.dat\nsfc x\n");
  // Giving the file to uid 65534 fails unless the test runs as root, so the test is skipped
  // otherwise.
  if (chown(dir.file("name_conv").c_str(), 65534, 65534) != 0) GTEST_SKIP() << "needs root";
  // Found without -nc, the file is refused because another user owns it: status 2 and nothing on
  // stdout.
  vektest::RunResult found = run_in(dir, {"-pa", "lint"}, {});
  EXPECT_EQ(found.status, 2);
  EXPECT_EQ(found.out, "");
  EXPECT_NE(found.err.find("vekfile: ignoring name_conv: owned by uid 65534"), std::string::npos);
  // Named with -nc, the same file is read, and its one duplicate-type finding gives status 1.
  vektest::RunResult named = run_in(dir, {"-pa", "lint", "-nc", "name_conv"}, {});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err, "vekfile: 1 finding in name_conv\n");
}

#if VEK_HAVE_JSON_PARSER
TEST(LintRun, WritesJsonFindingsThatParse) {
  TempDir dir;
  // Type names with quotes, backslashes, control characters and bytes that are not UTF-8.
  const std::string hostile = "a\"b\\c\x01\xff";
  vektest::RunResult r =
      run_in(dir, {"-pa", "lint,json"},
             {{"name_conv", std::string(kFaulty) + hostile + " %D/%Y.dat\n" + hostile + " x\n"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vekfile: 3 findings in name_conv\n");
  struct Want {
    int line;
    std::string type;
    const char* severity;
  };
  const Want want[] = {{2, "sfc_dat", "error"}, {3, "yy", "note"}, {5, hostile, "error"}};
  std::istringstream lines(r.out);
  std::string line;
  size_t i = 0;
  while (std::getline(lines, line)) {
    SCOPED_TRACE(line);
    // More lines than expected stop the test here instead of reading past want.
    ASSERT_LT(i, std::size(want));
    nlohmann::json j = nlohmann::json::parse(line);  // throws, failing the test, if it does not
    // Exactly the five members file, line, severity, message and type.
    EXPECT_EQ(j.size(), 5u);
    EXPECT_EQ(j.at("file"), "name_conv");
    EXPECT_EQ(j.at("line"), want[i].line);
    EXPECT_EQ(j.at("severity"), want[i].severity);
    EXPECT_TRUE(j.at("message").is_string());
    // The bytes that are not UTF-8 come back as the characters of the same number.
    if (want[i].type == hostile)
      EXPECT_EQ(j.at("type"), "a\"b\\c\x01\xc3\xbf");
    else
      EXPECT_EQ(j.at("type"), want[i].type);
    ++i;
  }
  // Also catches fewer lines than expected.
  EXPECT_EQ(i, std::size(want));
}
#else
TEST(LintRun, WritesJsonFindingsThatParse) { GTEST_SKIP() << VEK_JSON_PARSER_MISSING; }
#endif

}  // namespace
