// Command-line tests of the vekfile program: the output line and its keywords, the option
// grammar, the precedence of the settings' sources, defaults files with conditionals, and
// message routing, each run in a temporary directory with a controlled environment.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include "test_util.h"

namespace {

using vektest::check_cli_cases;
using vektest::RunResult;
using vektest::TempDir;
using vektest::write_file;

// An empty convention file keeps the "no convention file" warning out of the results.
const std::map<std::string, std::string> kNoConv = {{"name_conv", "# none\n"}};

// Takes the map by value and returns the changed copy, so the shared kNoConv is never altered and
// calls nest, as in with(with(kNoConv, ...), ...).
std::map<std::string, std::string> with(std::map<std::string, std::string> files,
                                        const std::string& path, const std::string& content) {
  files[path] = content;
  return files;
}

// 315532800 is the number of seconds from 1970 to 1980: ten years with the leap years 1972 and
// 1976 make 3652 days of 86400 seconds. Items print in order, so year after time shows 1980, while
// year alone shows -9999. The first case has no convention file; its empty stderr goes with -me
// print, whereas NoConventionFileIsWarnedAbout expects the warning.
TEST(OutputLine, PrintsTheRequestedItemsOfAGivenName) {
  // Keyword prefixes are matched: exists, exact and Ex all act as exist, and seq, seqnum and
  // Sequence act as seq, while se and rmx are printed as they stand. name_conv holds "# none" and
  // a newline, 7 bytes. -pa exist drops the missing name and keeps name_conv. A model key fills %x
  // as typed in the name but upper-cased as a label, and Tz with a colon sets the zone.
  check_cli_cases({
      // A name with no date: the year is missing, and "time" normalises it to 1980.
      {.name = "file year time",
       .args = {"-me", "print", "-ou", "file,year,time", "somefile"},
       .out = "somefile -9999 315532800\n",
       .err = "",
       .status = 0},
      {.name = "default output is the name",
       .args = {"somefile"},
       .files = kNoConv,
       .out = "somefile\n",
       .err = "",
       .status = 0},
      {.name = "time then year sees the normalised year",
       .args = {"-ou", "time,year", "x"},
       .files = kNoConv,
       .out = "315532800 1980\n",
       .err = "",
       .status = 0},
      {.name = "out2 adds the name prefix",
       .args = {"-me", "print,+out2", "-ou", "year", "f1"},
       .files = kNoConv,
       .out = "f1: -9999\n",
       .err = "",
       .status = 0},
      {.name = "three names give three lines",
       .args = {"-ou", "file", "a", "b", "c"},
       .files = kNoConv,
       .out = "a\nb\nc\n",
       .err = "",
       .status = 0},
      {.name = "missing file",
       .args = {"-ou", "exist,size", "nothere"},
       .files = kNoConv,
       .out = "not found -1\n",
       .err = "",
       .status = 0},
      {.name = "ex prefixes",
       .args = {"-ou", "exists,exact,Ex", "nothere"},
       .files = kNoConv,
       .out = "not found not found not found\n",
       .err = "",
       .status = 0},
      {.name = "parameter exist skips missing files",
       .args = {"-pa", "exist", "-ou", "file", "nothere", "name_conv"},
       .files = kNoConv,
       .out = "name_conv\n",
       .err = "",
       .status = 0},
      {.name = "size of an existing file",
       .args = {"-ou", "size", "name_conv"},
       .files = kNoConv,
       .out = "7\n",
       .err = "",
       .status = 0},
      {.name = "rmx is a label template",
       .args = {"-ou", "rmx", "f"},
       .files = kNoConv,
       .out = "rmx\n",
       .err = "",
       .status = 0},
      {.name = "unknown month is empty",
       .args = {"-ou", "month,mon", "f"},
       .files = kNoConv,
       .out = " -9999\n",
       .err = "",
       .status = 0},
      {.name = "seq prefixes",
       .args = {"-if", "@%Y%m%d%h.dat", "-cu", "#2024031512", "-ou", "seq,seqnum,Sequence,se"},
       .files = kNoConv,
       .out = "202403151200 202403151200 202403151200 se\n",
       .err = "",
       .status = 0},
      {.name = "model key as typed, labels in upper case",
       .args = {"-if", "@%x_%Y%m%d%h.dat", "-mo", "eta", "-cu", "#2024031512", "-ou", "file,%x"},
       .files = kNoConv,
       .out = "eta_2024031512.dat ETA\n",
       .err = "",
       .status = 0},
      {.name = "tz parameter, any case and separator",
       .args = {"-if", "@%Y%m%d%h.dat", "-cu", "#2024031512", "-pa", "Tz:EST", "-ou", "date"},
       .files = kNoConv,
       .out = "12 EST 15 MAR 24\n",
       .err = "",
       .status = 0},
      // cdf2 sets the file-format flag and is still a convention name.
      {.name = "in_file cdf2 selects its convention",
       .args = {"-if", "cdf2", "-cu", "#20240305"},
       .files = {{"name_conv", "cdf2 %Y%m%d.cdf\n"}},
       .out = "20240305.cdf\n",
       .err = "",
       .status = 0},
  });
}

// The name is built from the clock so that the file is 90 to 91 minutes old whenever the
// test runs; the printed ages do not change within that minute.
TEST(OutputLine, AgesRoundByTheirOwnFormat) {
  // Ninety minutes back from now, split into UTC fields by gmtime_r for a name of year, month,
  // day, hour and minute.
  std::time_t then = std::time(nullptr) - 90 * 60;
  std::tm parts{};
  gmtime_r(&then, &parts);
  // The name's 16 characters and its terminator fit in 32 bytes.
  char name[32];
  std::strftime(name, sizeof name, "%Y%m%d%H%M.dat", &parts);
  // An age of 1.5 h rounds to 2 whole hours and shows as 1.5 with one decimal. As days it is 1.5 /
  // 24 = 0.0625, which shows as 0.1.
  check_cli_cases({
      {.name = "diff rounds to whole hours, hdiff keeps one decimal",
       .args = {"-if", "@%Y%m%d%h%n.dat", "-ou", "diff,hdiff,ddiff", name},
       .files = kNoConv,
       .out = "2 1.5 0.1\n",
       .err = "",
       .status = 0},
  });
}

// This case writes no files, so the run finds no name_conv in its directory; it warns on stderr
// and still prints the name.
TEST(OutputLine, NoConventionFileIsWarnedAbout) {
  check_cli_cases({
      {.name = "warning on stderr",
       .args = {"-ou", "file", "f"},
       .out = "f\n",
       .err = "FILE_set_name: No file name convention file: name_conv\n",
       .status = 0},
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
  // Items run in order: rm removes the file and prints "removed", file prints its name, and ex,
  // checked after the removal, reports "not found".
  EXPECT_EQ(r.out, "removed victim not found\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("victim")));

  // Nothing to remove: "not found", quietly.
  run.args = {"-ou", "del", "victim"};
  // del on a missing file reports not found and writes nothing to stderr.
  r = run();
  EXPECT_EQ(r.out, "not found\n");
  EXPECT_EQ(r.err, "");

  // A file in a directory we may not write to is not removed, and the reason is given.
  if (geteuid() != 0) {
    std::filesystem::create_directory(dir.file("locked"));
    write_file(dir.file("locked/keep"), "data");
    // Read and search without write: the file can be listed but not unlinked.
    std::filesystem::permissions(dir.file("locked"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
    run.args = {"-ou", "DELETE", "locked/keep"};
    r = run();
    EXPECT_EQ(r.out, "not removed\n");
    EXPECT_NE(r.err.find("locked/keep"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir.file("locked/keep")));
    // EXPECT failures do not end the test, so this line always runs and gives the owner write
    // access to the directory again.
    std::filesystem::permissions(dir.file("locked"), std::filesystem::perms::owner_all);
  }

  // A directory cannot be unlinked: reported, and it stays.
  std::filesystem::create_directory(dir.file("adir"));
  // rm on a directory prints "not removed" and names it on stderr; the directory stays.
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
  // The template expands to 157 + 4 + 4 = 165 characters. A cut at 159 would leave the stem plus
  // "20", and that file is created so its survival can be checked.
  const std::string stem(157, 'a');
  const std::string cut = stem + "20";  // what a cut at 159 characters would name
  write_file(dir.file(cut), "keep");
  vektest::Run run;
  run.cwd = dir.path();
  // -stem fills %{stem}, #2024 gives the year, and rm is the only output item, so a refused name
  // prints nothing on stdout.
  run.args = {"-if", "@%{stem}%Y.dat", "-stem", stem, "-cu", "#2024", "-ou", "rm"};
  RunResult r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // The message must contain 159, the length the name would have been cut to.
  EXPECT_NE(r.err.find("159"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.file(cut)));
}

// -ou=year sets a value with an equals sign. -outp abbreviates output, while -out is out_file and
// leaves the default output, the name. -ti reaches time by abbreviation, and -ft 1day gives the
// same 24 through %f. -d is data_path, and --output, -OU and a leading -- all leave the option
// working as -ou would.
TEST(OptionGrammar, FindsOptionsByNameAbbreviationAndPosition) {
  // -m none silences even the results, so output goes through the message levels; the case has no
  // convention file, yet stderr stays empty. An unknown option -xyz takes -- as its value, and
  // -NAME, --name and --default each consume the next word. After -ba, a word stays a file name,
  // and -ou year still applies.
  check_cli_cases({
      {.name = "-x=v form",
       .args = {"-ou=year", "f"},
       .files = kNoConv,
       .out = "-9999\n",
       .err = "",
       .status = 0},
      {.name = "abbreviation of a name",
       .args = {"-outp", "year", "f"},
       .files = kNoConv,
       .out = "-9999\n",
       .err = "",
       .status = 0},
      // out_file comes before output in the table, so -out is out_file.
      {.name = "first name in table order",
       .args = {"-out", "year", "f"},
       .files = kNoConv,
       .out = "f\n",
       .err = "",
       .status = 0},
      {.name = "-ti is time by abbreviation",
       .args = {"-ti", "24", "-ou", "%f", "f"},
       .files = kNoConv,
       .out = "24\n",
       .err = "",
       .status = 0},
      {.name = "-ft is time by its option",
       .args = {"-ft", "1day", "-ou", "%f", "f"},
       .files = kNoConv,
       .out = "24\n",
       .err = "",
       .status = 0},
      {.name = "-d is data_path",
       .args = {"-if", "@%D/x", "-d", "/dd", "-cu", "#2026", "-ou", "file"},
       .files = kNoConv,
       .out = "/dd/x\n",
       .err = "",
       .status = 0},
      {.name = "long name with two dashes",
       .args = {"--output", "year", "f"},
       .files = kNoConv,
       .out = "-9999\n",
       .err = "",
       .status = 0},
      {.name = "option letters ignore case",
       .args = {"-OU", "year", "f"},
       .files = kNoConv,
       .out = "-9999\n",
       .err = "",
       .status = 0},
      {.name = "-m is message by abbreviation",
       .args = {"-m", "none", "-ou", "year", "f"},
       .out = "",
       .err = "",
       .status = 0},
      // An unknown level word without a sign turns every message off; with a sign it is
      // ignored.
      {.name = "garbage message setting",
       .args = {"-me", "war", "-ou", "year", "f"},
       .out = "",
       .err = "",
       .status = 0},
      {.name = "signed garbage changes nothing",
       .args = {"-me", "+war", "-ou", "year", "f"},
       .files = kNoConv,
       .out = "-9999\n",
       .err = "",
       .status = 0},
      {.name = "-- is skipped",
       .args = {"--", "-ou", "year", "f"},
       .files = kNoConv,
       .out = "-9999\n",
       .err = "",
       .status = 0},
      {.name = "-- taken as a value",
       .args = {"-xyz", "--", "f"},
       .files = kNoConv,
       .out = "f\n",
       .err = "",
       .status = 0},
      {.name = "-NAME consumes its value",
       .args = {"-NAME", "foo", "-ou", "year", "f"},
       .files = kNoConv,
       .out = "-9999\n",
       .err = "",
       .status = 0},
      {.name = "--name and --default consume values",
       .args = {"--name", "a", "--default", "b", "f"},
       .files = kNoConv,
       .out = "f\n",
       .err = "",
       .status = 0},
      {.name = "a word after -ba stays positional",
       .args = {"-ba", "f", "-ou", "year"},
       .files = kNoConv,
       .out = "-9999\n",
       .err = "",
       .status = 0},
  });
}

// Runs in an empty directory, so there is no convention file, and still nothing may reach stderr.
TEST(OptionGrammar, HelpPrintsUsageAndEnds) {
  TempDir dir;
  vektest::Run run;
  run.cwd = dir.path();
  run.args = {"-h", "foo"};
  RunResult r = run();
  EXPECT_EQ(r.status, 0);
  // rfind from position 0 can only match at the start, so this checks that the output begins with
  // the usage header.
  EXPECT_EQ(r.out.rfind("vekfile: This program determines a VEK file name\n"
                        "vekfile syntax (version:",
                        0),
            0u)
      << r.out;
  EXPECT_NE(r.out.find(" -h          Print this help\n"), std::string::npos);
  // The usage is the last thing printed: foo is never walked over.
  const std::string tail = "Positional options...\n file [file...]  Input file names\n";
  // ASSERT_ stops the test if the output is shorter than the tail; otherwise substr would be given
  // a start past the end and throw.
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_EQ(r.err, "");
}

// A .vekdef line sets output to year. vekout from the environment and -ou on the command line are
// the later sources. vekvekfile.output, the qualified name, wins over vekout, and vekoutput with
// file,file prints the name twice. When the file sets output twice, the second line, file,year, is
// the one used.
TEST(Precedence, LaterSourcesOverrideEarlierOnes) {
  // The one-line .vekdef used by the cases here, on top of the empty convention file.
  const auto files = with(kNoConv, ".vekdef", "vekfile.output year\n");
  check_cli_cases({
      {.name = "defaults file",
       .args = {"f"},
       .files = files,
       .out = "-9999\n",
       .err = "",
       .status = 0},
      {.name = "environment over the file",
       .args = {"f"},
       .env = {{"vekout", "mon"}},
       .files = files,
       .out = "-9999\n",
       .err = "",
       .status = 0},
      {.name = "command line over the environment",
       .args = {"-ou", "file", "f"},
       .env = {{"vekout", "mon"}},
       .files = files,
       .out = "f\n",
       .err = "",
       .status = 0},
      {.name = "qualified variable over the row's own",
       .args = {"f"},
       .env = {{"vekout", "file"}, {"vekvekfile.output", "year"}},
       .files = files,
       .out = "-9999\n",
       .err = "",
       .status = 0},
      {.name = "plain vek-name variable",
       .args = {"f"},
       .env = {{"vekoutput", "file,file"}},
       .files = kNoConv,
       .out = "f f\n",
       .err = "",
       .status = 0},
      {.name = "later file lines win",
       .args = {"f"},
       .files = with(kNoConv, ".vekdef", "vekfile.output year\nvekfile.output file,year\n"),
       .out = "f -9999\n",
       .err = "",
       .status = 0},
  });
}

// With no tag defined, IF and ELIF fail and the ELSE branch applies *.output, whose wildcard
// matches vekfile, giving year. A +alt element in vekdefault, or a DEF alt line, selects the IF
// branch and file,file. Unqualified lines and other programs' lines are ignored, and names are
// matched in any case. -na alt makes alt the program name, and +alt puts it after vekfile. An
// empty vekdefault still reads ./.vekdef, and etc yields vek.cfg's year rather than Vek.res.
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
  // ELSE with no IF before it is reported on stderr, and the run still prints the name and exits
  // 0.
  check_cli_cases({
      {.name = "wildcard line in the else branch",
       .args = {"f"},
       .files = with(kNoConv, ".vekdef", conditional),
       .out = "-9999\n",
       .err = "",
       .status = 0},
      {.name = "tag from the search list",
       .args = {"f"},
       .env = {{"vekdefault", "+alt:.vekdef"}},
       .files = with(kNoConv, ".vekdef", conditional),
       .out = "f f\n",
       .err = "",
       .status = 0},
      {.name = "DEF line defines a tag",
       .args = {"f"},
       .files = with(kNoConv, ".vekdef", "DEF alt\n" + conditional),
       .out = "f f\n",
       .err = "",
       .status = 0},
      {.name = "unqualified names never match",
       .args = {"f"},
       .files = with(kNoConv, ".vekdef", "output year\n"),
       .out = "f\n",
       .err = "",
       .status = 0},
      {.name = "other programs' lines are ignored",
       .args = {"f"},
       .files = with(kNoConv, ".vekdef", "vekplot.output year\n"),
       .out = "f\n",
       .err = "",
       .status = 0},
      {.name = "quoted value and colon",
       .args = {"f"},
       .files = with(kNoConv, ".vekdef", "VEKFILE.OUTPUT: \"year,file\"\n"),
       .out = "-9999 f\n",
       .err = "",
       .status = 0},
      {.name = "program title",
       .args = {"-na", "alt", "f"},
       .files = with(kNoConv, ".vekdef", "alt.output year\n"),
       .out = "-9999\n",
       .err = "",
       .status = 0},
      {.name = "program title with +",
       .args = {"-na", "+alt", "f"},
       .files = with(kNoConv, ".vekdef", "vekfile.alt.output year\n"),
       .out = "-9999\n",
       .err = "",
       .status = 0},
      {.name = "default search list reads ./.vekdef",
       .args = {"f"},
       .env = {{"vekdefault", ""}},
       .files = with(kNoConv, ".vekdef", "vekfile.output year\n"),
       .out = "-9999\n",
       .err = "",
       .status = 0},
      {.name = "directory element finds vek.cfg first",
       .args = {"f"},
       .env = {{"vekdefault", "etc"}},
       .files = with(with(kNoConv, "etc/vek.cfg", "vekfile.output year\n"), "etc/Vek.res",
                     "vekfile.output file,file\n"),
       .out = "-9999\n",
       .err = "",
       .status = 0},
      {.name = "else without if",
       .args = {"f"},
       .files = with(kNoConv, ".vekdef", "ELSE\n"),
       .out = "f\n",
       .err = "DEF_get: else without an if\n",
       .status = 0},
  });
}

TEST(DefaultsFiles, UnreadableFilesNeverStopTheProgram) {
  // A missing file and a directory with no defaults file are passed over silently. The
  // 600-character value makes the first line too long, so it is skipped and reported by its first
  // 40 characters and an ellipsis. The second line then sets year.
  check_cli_cases({
      {.name = "missing file",
       .args = {"f"},
       .env = {{"vekdefault", "nosuch:.vekdef"}},
       .files = kNoConv,
       .out = "f\n",
       .err = "",
       .status = 0},
      {.name = "a directory without defaults",
       .args = {"f"},
       .env = {{"vekdefault", "emptydir"}},
       .files = with(kNoConv, "emptydir/.keep", ""),
       .out = "f\n",
       .err = "",
       .status = 0},
      {.name = "overlong line",
       .args = {"f"},
       .files = with(kNoConv, ".vekdef",
                     "vekfile.output " + std::string(600, 'y') + "\nvekfile.output year\n"),
       .out = "-9999\n",
       .err = "DEF_get: line longer than 249 characters skipped: vekfile.output "
              "yyyyyyyyyyyyyyyyyyyyyyyyy...\n",
       .status = 0},
  });
}

// With @ before fi= the result reaches both standard output and the file. regex_match must cover
// the whole log: one stamp before -9999 and a second before the lone line end.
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
  // Without @ the result goes to the file only: standard output is empty and the file holds the
  // bare -9999 line.
  run.args = {"-me", "fi=log.txt,print", "-ou", "year", "f"};
  RunResult r = run();
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(vektest::read_file(dir.file("log.txt")), "-9999\n");

  // A message file that cannot be opened: one warning naming it, results still shown.
  std::filesystem::create_directory(dir.file("adir"));
  // A directory cannot be opened as the message file; a warning names it and the result still
  // appears on standard output.
  run.args = {"-me", "fi=adir,print", "-ou", "year", "f"};
  r = run();
  EXPECT_EQ(r.out, "-9999\n");
  EXPECT_NE(r.err.find("adir"), std::string::npos) << r.err;
  EXPECT_EQ(r.status, 0);
}

}  // namespace
