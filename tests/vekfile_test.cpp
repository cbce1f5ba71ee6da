// Command-line tests of the vekfile program: the output line and its keywords, the option
// grammar, the precedence of the settings' sources, defaults files with conditionals, and
// message routing, each run in a temporary directory with a controlled environment.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include "test_util.h"

namespace {

using vektest::RunResult;
using vektest::TempDir;
using vektest::write_file;

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::map<std::string, std::string> files;  // relative path -> content
  std::string out;
  std::string err;
  int status;
};

RunResult run_case(const Case& c, const TempDir& dir) {
  for (auto& [path, content] : c.files) write_file(dir.file(path), content);
  vektest::Run run;
  run.args = c.args;
  run.env = c.env;
  run.cwd = dir.path();
  return run();
}

void check_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RunResult r = run_case(c, dir);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

// An empty convention file keeps the "no convention file" warning out of the results.
const std::map<std::string, std::string> kNoConv = {{"name_conv", "# none\n"}};

std::map<std::string, std::string> with(std::map<std::string, std::string> files,
                                        const std::string& path, const std::string& content) {
  files[path] = content;
  return files;
}

TEST(OutputLine, PrintsTheRequestedItemsOfAGivenName) {
  check_cases({
      // A name with no date: the year is missing, and "time" normalises it to 1980.
      {"file year time",
       {"-me", "print", "-ou", "file,year,time", "somefile"},
       {},
       {},
       "somefile -9999 315532800\n",
       "",
       0},
      {"default output is the name", {"somefile"}, {}, kNoConv, "somefile\n", "", 0},
      {"time then year sees the normalised year",
       {"-ou", "time,year", "x"},
       {},
       kNoConv,
       "315532800 1980\n",
       "",
       0},
      {"out2 adds the name prefix",
       {"-me", "print,+out2", "-ou", "year", "f1"},
       {},
       kNoConv,
       "f1: -9999\n",
       "",
       0},
      {"three names give three lines",
       {"-ou", "file", "a", "b", "c"},
       {},
       kNoConv,
       "a\nb\nc\n",
       "",
       0},
      {"missing file", {"-ou", "exist,size", "nothere"}, {}, kNoConv, "not found -1\n", "", 0},
      {"ex prefixes",
       {"-ou", "exists,exact,Ex", "nothere"},
       {},
       kNoConv,
       "not found not found not found\n",
       "",
       0},
      {"parameter exist skips missing files",
       {"-pa", "exist", "-ou", "file", "nothere", "name_conv"},
       {},
       kNoConv,
       "name_conv\n",
       "",
       0},
      {"size of an existing file", {"-ou", "size", "name_conv"}, {}, kNoConv, "7\n", "", 0},
      {"rmx is a label template", {"-ou", "rmx", "f"}, {}, kNoConv, "rmx\n", "", 0},
      {"unknown month is empty", {"-ou", "month,mon", "f"}, {}, kNoConv, " -9999\n", "", 0},
      {"seq prefixes",
       {"-if", "@%Y%m%d%h.dat", "-cu", "#2024031512", "-ou", "seq,seqnum,Sequence,se"},
       {},
       kNoConv,
       "202403151200 202403151200 202403151200 se\n",
       "",
       0},
      {"model key as typed, labels in upper case",
       {"-if", "@%x_%Y%m%d%h.dat", "-mo", "eta", "-cu", "#2024031512", "-ou", "file,%x"},
       {},
       kNoConv,
       "eta_2024031512.dat ETA\n",
       "",
       0},
      {"tz parameter, any case and separator",
       {"-if", "@%Y%m%d%h.dat", "-cu", "#2024031512", "-pa", "Tz:EST", "-ou", "date"},
       {},
       kNoConv,
       "12 EST 15 MAR 24\n",
       "",
       0},
      // cdf2 sets the file-format flag and is still a convention name.
      {"in_file cdf2 selects its convention",
       {"-if", "cdf2", "-cu", "#20240305"},
       {},
       {{"name_conv", "cdf2 %Y%m%d.cdf\n"}},
       "20240305.cdf\n",
       "",
       0},
  });
}

// The name is built from the clock so that the file is 90 to 91 minutes old whenever the
// test runs; the printed ages do not change within that minute.
TEST(OutputLine, AgesRoundByTheirOwnFormat) {
  std::time_t then = std::time(nullptr) - 90 * 60;
  std::tm parts{};
  gmtime_r(&then, &parts);
  char name[32];
  std::strftime(name, sizeof name, "%Y%m%d%H%M.dat", &parts);
  check_cases({
      {"diff rounds to whole hours, hdiff keeps one decimal",
       {"-if", "@%Y%m%d%h%n.dat", "-ou", "diff,hdiff,ddiff", name},
       {},
       kNoConv,
       "2 1.5 0.1\n",
       "",
       0},
  });
}

TEST(OutputLine, NoConventionFileIsWarnedAbout) {
  check_cases({
      {"warning on stderr",
       {"-ou", "file", "f"},
       {},
       {},
       "f\n",
       "FILE_set_name: No file name convention file: name_conv\n",
       0},
  });
}

TEST(OutputLine, RemovesFilesAndSaysWhatHappened) {
  TempDir dir;
  write_file(dir.file("name_conv"), "# none\n");
  write_file(dir.file("victim"), "data");
  vektest::Run run;
  run.cwd = dir.path();
  run.args = {"-ou", "rm,file,ex", "victim"};
  RunResult r = run();
  EXPECT_EQ(r.out, "removed victim not found\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("victim")));

  // Nothing to remove: "not found", quietly.
  run.args = {"-ou", "del", "victim"};
  r = run();
  EXPECT_EQ(r.out, "not found\n");
  EXPECT_EQ(r.err, "");

  // A file in a directory we may not write to is not removed, and the reason is given.
  if (geteuid() != 0) {
    std::filesystem::create_directory(dir.file("locked"));
    write_file(dir.file("locked/keep"), "data");
    std::filesystem::permissions(dir.file("locked"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
    run.args = {"-ou", "DELETE", "locked/keep"};
    r = run();
    EXPECT_EQ(r.out, "not removed\n");
    EXPECT_NE(r.err.find("locked/keep"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir.file("locked/keep")));
    std::filesystem::permissions(dir.file("locked"), std::filesystem::perms::owner_all);
  }

  // A directory cannot be unlinked: reported, and it stays.
  std::filesystem::create_directory(dir.file("adir"));
  run.args = {"-ou", "rm", "adir"};
  r = run();
  EXPECT_EQ(r.out, "not removed\n");
  EXPECT_NE(r.err.find("adir"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.file("adir")));
}

// A name that does not fit is refused, never cut: the file whose name is the cut text must
// survive a removal.
TEST(OutputLine, RefusedOverlongNameRemovesNothing) {
  TempDir dir;
  write_file(dir.file("name_conv"), "# none\n");
  const std::string stem(157, 'a');
  const std::string cut = stem + "20";  // what a cut at 159 characters would name
  write_file(dir.file(cut), "keep");
  vektest::Run run;
  run.cwd = dir.path();
  run.args = {"-if", "@%{stem}%Y.dat", "-stem", stem, "-cu", "#2024", "-ou", "rm"};
  RunResult r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("159"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.file(cut)));
}

TEST(OptionGrammar, FindsOptionsByNameAbbreviationAndPosition) {
  check_cases({
      {"-x=v form", {"-ou=year", "f"}, {}, kNoConv, "-9999\n", "", 0},
      {"abbreviation of a name", {"-outp", "year", "f"}, {}, kNoConv, "-9999\n", "", 0},
      // out_file comes before output in the table, so -out is out_file.
      {"first name in table order", {"-out", "year", "f"}, {}, kNoConv, "f\n", "", 0},
      {"-ti is time by abbreviation", {"-ti", "24", "-ou", "%f", "f"}, {}, kNoConv, "24\n", "", 0},
      {"-ft is time by its option", {"-ft", "1day", "-ou", "%f", "f"}, {}, kNoConv, "24\n", "", 0},
      {"-d is data_path",
       {"-if", "@%D/x", "-d", "/dd", "-cu", "#2026", "-ou", "file"},
       {},
       kNoConv,
       "/dd/x\n",
       "",
       0},
      {"long name with two dashes", {"--output", "year", "f"}, {}, kNoConv, "-9999\n", "", 0},
      {"option letters ignore case", {"-OU", "year", "f"}, {}, kNoConv, "-9999\n", "", 0},
      {"-m is message by abbreviation", {"-m", "none", "-ou", "year", "f"}, {}, {}, "", "", 0},
      // An unknown level word without a sign turns every message off; with a sign it is
      // ignored.
      {"garbage message setting", {"-me", "war", "-ou", "year", "f"}, {}, {}, "", "", 0},
      {"signed garbage changes nothing",
       {"-me", "+war", "-ou", "year", "f"},
       {},
       kNoConv,
       "-9999\n",
       "",
       0},
      {"-- is skipped", {"--", "-ou", "year", "f"}, {}, kNoConv, "-9999\n", "", 0},
      {"-- taken as a value", {"-xyz", "--", "f"}, {}, kNoConv, "f\n", "", 0},
      {"-NAME consumes its value",
       {"-NAME", "foo", "-ou", "year", "f"},
       {},
       kNoConv,
       "-9999\n",
       "",
       0},
      {"--name and --default consume values",
       {"--name", "a", "--default", "b", "f"},
       {},
       kNoConv,
       "f\n",
       "",
       0},
      {"a word after -ba stays positional",
       {"-ba", "f", "-ou", "year"},
       {},
       kNoConv,
       "-9999\n",
       "",
       0},
  });
}

TEST(OptionGrammar, HelpPrintsUsageAndEnds) {
  TempDir dir;
  vektest::Run run;
  run.cwd = dir.path();
  run.args = {"-h", "foo"};
  RunResult r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("vekfile: This program determines a VEK file name\n"
                        "vekfile syntax (version:",
                        0),
            0u)
      << r.out;
  EXPECT_NE(r.out.find(" -h          Print this help\n"), std::string::npos);
  // The usage is the last thing printed: foo is never walked over.
  const std::string tail = "Positional options...\n file [file...]  Input file names\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_EQ(r.err, "");
}

TEST(Precedence, LaterSourcesOverrideEarlierOnes) {
  const auto files = with(kNoConv, ".vekdef", "vekfile.output year\n");
  check_cases({
      {"defaults file", {"f"}, {}, files, "-9999\n", "", 0},
      {"environment over the file", {"f"}, {{"vekout", "mon"}}, files, "-9999\n", "", 0},
      {"command line over the environment",
       {"-ou", "file", "f"},
       {{"vekout", "mon"}},
       files,
       "f\n",
       "",
       0},
      {"qualified variable over the row's own",
       {"f"},
       {{"vekout", "file"}, {"vekvekfile.output", "year"}},
       files,
       "-9999\n",
       "",
       0},
      {"plain vek-name variable", {"f"}, {{"vekoutput", "file,file"}}, kNoConv, "f f\n", "", 0},
      {"later file lines win",
       {"f"},
       {},
       with(kNoConv, ".vekdef", "vekfile.output year\nvekfile.output file,year\n"),
       "f -9999\n",
       "",
       0},
  });
}

TEST(DefaultsFiles, QualifiedWildcardTagsAndConditionals) {
  const std::string conditional =
      "# example\n"
      "IF alt\n"
      "vekfile.output file,file\n"
      "ELIF other\n"
      "vekfile.output mon\n"
      "ELSE\n"
      "*.output year\n"
      "END\n";
  check_cases({
      {"wildcard line in the else branch",
       {"f"},
       {},
       with(kNoConv, ".vekdef", conditional),
       "-9999\n",
       "",
       0},
      {"tag from the search list",
       {"f"},
       {{"vekdefault", "+alt:.vekdef"}},
       with(kNoConv, ".vekdef", conditional),
       "f f\n",
       "",
       0},
      {"DEF line defines a tag",
       {"f"},
       {},
       with(kNoConv, ".vekdef", "DEF alt\n" + conditional),
       "f f\n",
       "",
       0},
      {"unqualified names never match",
       {"f"},
       {},
       with(kNoConv, ".vekdef", "output year\n"),
       "f\n",
       "",
       0},
      {"other programs' lines are ignored",
       {"f"},
       {},
       with(kNoConv, ".vekdef", "vekplot.output year\n"),
       "f\n",
       "",
       0},
      {"quoted value and colon",
       {"f"},
       {},
       with(kNoConv, ".vekdef", "VEKFILE.OUTPUT: \"year,file\"\n"),
       "-9999 f\n",
       "",
       0},
      {"program title",
       {"-na", "alt", "f"},
       {},
       with(kNoConv, ".vekdef", "alt.output year\n"),
       "-9999\n",
       "",
       0},
      {"program title with +",
       {"-na", "+alt", "f"},
       {},
       with(kNoConv, ".vekdef", "vekfile.alt.output year\n"),
       "-9999\n",
       "",
       0},
      {"default search list reads ./.vekdef",
       {"f"},
       {{"vekdefault", ""}},
       with(kNoConv, ".vekdef", "vekfile.output year\n"),
       "-9999\n",
       "",
       0},
      {"directory element finds vek.cfg first",
       {"f"},
       {{"vekdefault", "etc"}},
       with(with(kNoConv, "etc/vek.cfg", "vekfile.output year\n"), "etc/Vek.res",
            "vekfile.output file,file\n"),
       "-9999\n",
       "",
       0},
      {"else without if",
       {"f"},
       {},
       with(kNoConv, ".vekdef", "ELSE\n"),
       "f\n",
       "DEF_get: else without an if\n",
       0},
  });
}

TEST(DefaultsFiles, UnreadableFilesNeverStopTheProgram) {
  check_cases({
      {"missing file", {"f"}, {{"vekdefault", "nosuch:.vekdef"}}, kNoConv, "f\n", "", 0},
      {"a directory without defaults",
       {"f"},
       {{"vekdefault", "emptydir"}},
       with(kNoConv, "emptydir/.keep", ""),
       "f\n",
       "",
       0},
      {"overlong line",
       {"f"},
       {},
       with(kNoConv, ".vekdef",
            "vekfile.output " + std::string(600, 'y') + "\nvekfile.output year\n"),
       "-9999\n",
       "DEF_get: line longer than 249 characters skipped: vekfile.output "
       "yyyyyyyyyyyyyyyyyyyyyyyyy...\n",
       0},
  });
}

TEST(MessageRouting, FileWithTimeStamps) {
  TempDir dir;
  write_file(dir.file("name_conv"), "# none\n");
  vektest::Run run;
  run.cwd = dir.path();
  run.args = {"-me", "@fi=log.txt,print", "-ou", "year", "f"};
  RunResult r = run();
  EXPECT_EQ(r.out, "-9999\n");
  std::string log = vektest::read_file(dir.file("log.txt"));
  std::regex stamped(
      "(\\d\\d [A-Z]{3} \\d\\d  \\d\\d:\\d\\d:\\d\\dZ -- -9999)"
      "(\\d\\d [A-Z]{3} \\d\\d  \\d\\d:\\d\\d:\\d\\dZ -- \n)");
  EXPECT_TRUE(std::regex_match(log, stamped)) << log;
}

TEST(MessageRouting, FileOnlyAndUnopenableFile) {
  TempDir dir;
  write_file(dir.file("name_conv"), "# none\n");
  vektest::Run run;
  run.cwd = dir.path();
  run.args = {"-me", "fi=log.txt,print", "-ou", "year", "f"};
  RunResult r = run();
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(vektest::read_file(dir.file("log.txt")), "-9999\n");

  // A message file that cannot be opened: one warning naming it, results still shown.
  std::filesystem::create_directory(dir.file("adir"));
  run.args = {"-me", "fi=adir,print", "-ou", "year", "f"};
  r = run();
  EXPECT_EQ(r.out, "-9999\n");
  EXPECT_NE(r.err.find("adir"), std::string::npos) << r.err;
  EXPECT_EQ(r.status, 0);
}

}  // namespace
