// Command-line tests of file selection: current and latest files against a fixed reference
// time, given names decoded by their templates, series walks, batch mode, listings and the
// prompt answered through standard input.
#include <gtest/gtest.h>

#include "test_util.h"

namespace {

using vektest::RunResult;
using vektest::TempDir;
using vektest::write_file;
using vektest::write_sized_file;

// An hourly surface convention with a minimum size, and files for 12 and 13 h of
// 2024-03-05 (14 h, the reference hour, is missing).
struct HourlyData {
  // Kept for the whole test, so every case in a test sees the same three files. The sizes 2000,
  // 500 and 300 are all above the sfc minimum of 100. After the later rewrite to a minimum of
  // 1000, only the 2000-byte file is above it.
  TempDir dir;
  HourlyData() {
    // The sfc row sets a minimum of 100 bytes. The tenmin row gives only a type and a template,
    // and the walk tests use it for names that carry minutes.
    write_file(dir.file("name_conv"),
               "# type template header minimum\n"
               "sfc    %Y%m%d%h.sfc  -  100\n"
               "tenmin %Y%m%d%h%10n.obs\n");
    write_sized_file(dir.file("2024030512.sfc"), 2000);
    write_sized_file(dir.file("2024030513.sfc"), 500);
    // The file at 16 h lets forward searches from 14 h find something past the missing 14 and 15
    // h. With no file at 14 h, a backward search must step back to 13 h.
    write_sized_file(dir.file("2024030516.sfc"), 300);
  }
};

// Every run is made at 2024-03-05 14 UTC unless the case sets vekcurtime.
const std::map<std::string, std::string> kNow = {{"vekcurtime", "2024030514"}};

// Runs one case with the fixed reference time and returns its output and status, for checks looser
// than an exact match, such as the length of a line.
RunResult run_in(const std::string& cwd, const vektest::CliCase& c) {
  return vektest::run_cli_case(c, cwd, kNow);
}

// Compares each case's expected output with a run in cwd at the fixed reference time; a case that
// needs another time brings its own vekcurtime, as the preset-minute case does.
void check_cases(const std::string& cwd, const std::vector<vektest::CliCase>& cases) {
  vektest::check_cli_cases(cases, {.env = kNow, .cwd = cwd});
}

// Each result is counted from 14 h on day 05. cu-6 gives 08 h, cu+1d gives 14 h on day 06, and
// Cu-1d2:00 takes off 26 hours to reach 12 h on day 04, so the keyword is read in any case. A
// preset hour of 18 lies after 14, so the day before is taken; minute 30 against 14:10 falls to
// 13:30 for the same reason. A #date without hours reads as 00 h, and the given name cu-2 resolves
// to 12 h before output.
TEST(CurrentFile, OffsetsAndPresetHoursFromTheReferenceTime) {
  HourlyData data;
  check_cases(
      data.dir.path(),
      {
          {.name = "cu", .args = {"-if", "sfc", "-cu", "cu"}, .out = "2024030514.sfc\n"},
          {.name = "-1d as the resource",
           .args = {"-if", "sfc", "-cu", "-1d"},
           .out = "2024030414.sfc\n"},
          {.name = "cu-6", .args = {"-if", "sfc", "cu-6"}, .out = "2024030508.sfc\n"},
          {.name = "-6 as the value",
           .args = {"-if", "sfc", "-cu", "-6"},
           .out = "2024030508.sfc\n"},
          {.name = "cu+1d", .args = {"-if", "sfc", "cu+1d"}, .out = "2024030614.sfc\n"},
          {.name = "cu-1d2:00", .args = {"-if", "sfc", "Cu-1d2:00"}, .out = "2024030412.sfc\n"},
          {.name = "preset hour 18 is yesterday's",
           .args = {"-if", "sfc", "-ho", "18", "-cu", ""},
           .out = "2024030418.sfc\n"},
          {.name = "preset hour 12",
           .args = {"-if", "sfc", "-ho", "12", "-cu", "cu"},
           .out = "2024030512.sfc\n"},
          {.name = "preset minute 30 is the previous hour's",
           .args = {"-if", "@%Y%m%d%h%n.x", "-ho", ":30", "-cu", ""},
           .env = {{"vekcurtime", "202403051410"}},
           .out = "202403051330.x\n"},
          {.name = "#date",
           .args = {"-if", "sfc", "-cu", "#2024030512"},
           .out = "2024030512.sfc\n"},
          {.name = "#date without hours",
           .args = {"-if", "sfc", "-cu", "#20240305"},
           .out = "2024030500.sfc\n"},
          {.name = "given name cu-2",
           .args = {"-if", "sfc", "-ou", "file,hour", "cu-2"},
           .out = "2024030512.sfc 12\n"},
      });
}

// The backward search starts at the reference hour 14. 14 h is missing and 13 h holds 500 bytes,
// above the minimum of 100, so 13 h is the latest file. la-3 steps three hours back from that 13
// to give 10, not from 14. Forward searches pass the missing 15 h to the 300-byte file at 16 h. A
// #date followed by la starts at 12 h, which exists. Batch mode and a bare given name la both land
// on 13 h.
TEST(CurrentFile, LatestFileSearch) {
  HourlyData data;
  check_cases(
      data.dir.path(),
      {
          // 14 is missing; 13 (500 bytes) is above the convention's 100.
          {.name = "la",
           .args = {"-if", "sfc", "-cu", "la", "-ou", "file,ex"},
           .out = "2024030513.sfc exist\n"},
          {.name = "la#1 tries once and ends a step on",
           .args = {"-if", "sfc", "-cu", "la#1"},
           .out = "2024030513.sfc\n"},
          {.name = "la-3", .args = {"-if", "sfc", "-cu", "la-3"}, .out = "2024030510.sfc\n"},
          {.name = "+la searches forwards",
           .args = {"-if", "sfc", "-cu", "+la"},
           .out = "2024030516.sfc\n"},
          {.name = "cu+la searches forwards",
           .args = {"-if", "sfc", "cu+la"},
           .out = "2024030516.sfc\n"},
          {.name = "#date then la",
           .args = {"-if", "sfc", "-cu", "#2024030512la"},
           .out = "2024030512.sfc\n"},
          {.name = "batch mode takes the latest file",
           .args = {"-if", "sfc", "-ba"},
           .out = "2024030513.sfc\n"},
          {.name = "given name la", .args = {"-if", "sfc", "la"}, .out = "2024030513.sfc\n"},
      });

  // With a minimum size of 1000 bytes the 500-byte file at 13 h is passed over.
  write_file(data.dir.file("name_conv"), "sfc %Y%m%d%h.sfc - 1000\n");
  // The rewritten convention keeps only the sfc row. 13 h now fails at 500 bytes, and the search
  // goes on to 12 h at 2000 bytes.
  check_cases(
      data.dir.path(),
      {{.name = "minimum size", .args = {"-if", "sfc", "-cu", "la"}, .out = "2024030512.sfc\n"}});
}

// Each request here must end with status 0 and one name's worth of output; the test checks that it
// stops, not which hour it names.
TEST(CurrentFile, BadRequestsAreBounded) {
  HourlyData data;
  // A search of a template without date fields must end; so must a huge limit.
  RunResult r =
      run_in(data.dir.path(), {.name = "no interval", .args = {"-if", "@fixed.dat", "-cu", "la"}});
  // With no date field in the template, the search still ends and names the fixed file.
  EXPECT_EQ(r.out, "fixed.dat\n");
  EXPECT_EQ(r.status, 0);
  r = run_in(data.dir.path(), {.name = "huge limit", .args = {"-if", "sfc", "-cu", "la#999999"}});
  EXPECT_EQ(r.status, 0);
  // Only the length is compared: every hourly sfc name is 15 characters with its newline, so this
  // shows that one name-sized line came out, whatever hour the large limit reached.
  EXPECT_EQ(r.out.size(), std::string("2024030513.sfc\n").size()) << r.out;
  // Each malformed request must still give a single name-sized line and status 0. The requests are
  // a trailing sign, a non-numeric offset, a broken or short #date, an empty la limit and a
  // dangling colon.
  for (const char* req : {"cu+", "cu-x", "#20x", "#2", "la#", "cu-1d:"}) {
    SCOPED_TRACE(req);
    r = run_in(data.dir.path(), {.name = "garbage", .args = {"-if", "sfc", "-cu", req}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.size(), std::string("2024030513.sfc\n").size()) << r.out;
  }
}

// Day 065 of 2024 is 5 March: January's 31 days and February's 29 (2024 is a leap year) leave 5.
// Two-digit years split between centuries: 99 reads as 1999 and 49 as 2049. A field that cannot be
// decoded prints as -9999 while the name itself is kept. This covers an unknown month name and
// text that differs from the template before any field.
TEST(GivenNames, DecodedByTheTemplate) {
  HourlyData data;
  // A relative name with -dp gains the data path, while a full path keeps its own directory. Names
  // that cannot be decoded are kept as typed: - for the standard stream, a name after @ taken
  // literally with no year, and 12, too short for %Y. A #date suffix sets a name's time even
  // without a template, and EXIT produces no output at all.
  check_cases(
      data.dir.path(),
      {
          {.name = "hourly name",
           .args = {"-if", "sfc", "-ou", "file,date", "2024030512.sfc"},
           .out = "2024030512.sfc 12Z  5 MAR 24\n"},
          {.name = "data path completes the name",
           .args = {"-if", "@%D/%Y%m%d.sfc", "-dp", "/data", "-ou", "file,day", "20240305.sfc"},
           .out = "/data/20240305.sfc 05\n"},
          {.name = "directory taken from a full name",
           .args = {"-if", "@%D/%Y%m%d.sfc", "-dp", "/data", "/home/me/x/20240305.sfc"},
           .out = "/home/me/x/20240305.sfc\n"},
          {.name = "two-digit year 99",
           .args = {"-if", "@%y%m%d.dat", "-ou", "year", "991231.dat"},
           .out = "1999\n"},
          {.name = "two-digit year 49",
           .args = {"-if", "@%y%m%d.dat", "-ou", "year", "491231.dat"},
           .out = "2049\n"},
          {.name = "day of the year",
           .args = {"-if", "@%Y%j.dat", "-ou", "mon,day", "2024065.dat"},
           .out = "3 05\n"},
          {.name = "month name",
           .args = {"-if", "@%Y%b%d.txt", "-ou", "mon,month", "2024mar05.txt"},
           .out = "3 MAR\n"},
          {.name = "unknown month name",
           .args = {"-if", "@%Y%b%d.txt", "-ou", "file,day", "2024xyz05.txt"},
           .out = "2024xyz05.txt -9999\n"},
          {.name = "mismatch before any field",
           .args = {"-if", "@sao_%Y%m%d", "-ou", "file,year", "20240305"},
           .out = "20240305 -9999\n"},
          {.name = "date suffix without a template",
           .args = {"-if", "none", "-ou", "file,date", "obs.dat#2024030512"},
           .out = "obs.dat 12Z  5 MAR 24\n"},
          {.name = "standard stream", .args = {"-if", "sfc", "-ou", "file", "-"}, .out = "-\n"},
          {.name = "literal name after @",
           .args = {"-if", "sfc", "-ou", "file,year", "@/tmp/x.dat"},
           .out = "/tmp/x.dat -9999\n"},
          {.name = "short name against %Y",
           .args = {"-if", "sfc", "-ou", "file", "12"},
           .out = "12\n"},
          {.name = "EXIT ends the program", .args = {"-if", "sfc", "EXIT"}, .out = ""},
      });
}

// Both ends are included. -nh 6 from 12 h prints seven names, 12 to 18, and -nh -6 prints 06 to 12
// with the given file last. 24,6 spans a day in six-hour steps, giving five names from 12 h on day
// 05 to 12 h on day 06. The tenmin walks step ten minutes, so :30 gives four names, and 1,:30
// gives three at half-hour steps. With la, -nh -2 counts back from the found 13 h, so the missing
// 11 h is still listed, as not found.
TEST(Walks, SeriesAroundTheFirstFile) {
  HourlyData data;
  check_cases(
      data.dir.path(),
      {
          {.name = "-nh 6",
           .args = {"-if", "sfc", "-nh", "6", "2024030512.sfc"},
           .out = "2024030512.sfc\n2024030513.sfc\n2024030514.sfc\n2024030515.sfc\n"
                  "2024030516.sfc\n2024030517.sfc\n2024030518.sfc\n"},
          {.name = "-nh -6",
           .args = {"-if", "sfc", "-nh", "-6", "2024030512.sfc"},
           .out = "2024030506.sfc\n2024030507.sfc\n2024030508.sfc\n2024030509.sfc\n"
                  "2024030510.sfc\n2024030511.sfc\n2024030512.sfc\n"},
          {.name = "-nh 24,6",
           .args = {"-if", "sfc", "-nh", "24,6", "2024030512.sfc"},
           .out = "2024030512.sfc\n2024030518.sfc\n2024030600.sfc\n2024030606.sfc\n"
                  "2024030612.sfc\n"},
          {.name = "-nh :30 with ten-minute files",
           .args = {"-if", "tenmin", "-nh", ":30", "202403051200.obs"},
           .out = "202403051200.obs\n202403051210.obs\n202403051220.obs\n202403051230.obs\n"},
          {.name = "-nh -0:30 is half an hour back",
           .args = {"-if", "tenmin", "-nh", "-0:30", "-ou", "file", "202403051200.obs"},
           .out = "202403051130.obs\n202403051140.obs\n202403051150.obs\n202403051200.obs\n"},
          {.name = "-nh 1,:30",
           .args = {"-if", "tenmin", "-nh", "1,:30", "202403051200.obs"},
           .out = "202403051200.obs\n202403051230.obs\n202403051300.obs\n"},
          {.name = "no date field steps a day at a time",
           .args = {"-if", "@fixed.dat", "-nh", "24", "fixed.dat"},
           .out = "fixed.dat\n"},
          {.name = "latest and the hours before",
           .args = {"-if", "sfc", "-cu", "la", "-nh", "-2", "-ou", "file,ex"},
           .out = "2024030511.sfc not found\n2024030512.sfc exist\n2024030513.sfc exist\n"},
          {.name = "prev and next",
           .args = {"-if", "sfc", "-ou", "prev,file,next", "2024030512.sfc"},
           .out = "2024030511.sfc 2024030512.sfc 2024030513.sfc\n"},
      });

  // A century of hourly names: the span does not overflow.
  RunResult r =
      run_in(data.dir.path(),
             {.name = "century", .args = {"-if", "sfc", "-nh", "876600", "2000010100.sfc"}});
  EXPECT_EQ(r.status, 0);
  // From 2000 to 2100 there are 25 leap years, 2100 itself not being one, so the span is 36525
  // days, or exactly 876600 hours. With both ends counted that is 876601 lines, the last at 00 h
  // on 1 January 2100.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 876601);
  EXPECT_EQ(r.out.substr(r.out.size() - 15), "2100010100.sfc\n");
}

// Lines of names only go out a block at a time; with "status" each file is looked at, and
// the lines take the message layer's route. Both must give the same text, across several
// blocks, and a walk ended early must have written every line before its end.
TEST(Walks, LinesOfNamesOnlyAreThoseOfTheMessageRoute) {
  HourlyData data;
  struct Row {
    const char* name;
    std::vector<std::string> args;
  } rows[] = {
      {"one name a line, 10,001 lines", {"-if", "sfc", "-nh", "10000", "-ou", "file"}},
      {"the name twice a line", {"-if", "sfc", "-nh", "10000", "-ou", "file,file"}},
      {"a walk back", {"-if", "sfc", "-nh", "-5000", "-ou", "file"}},
      {"two names", {"-if", "sfc", "-nh", "1", "-ou", "file"}},
      // The walk ends at the last year it can name.
      {"cut at the year 9999", {"-if", "sfc", "-nh", "5000", "-ou", "file", "9999123000.sfc"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = row.args;
    // Rows without a given name walk from 12 h on day 05; the year-9999 row already ends in its
    // own .sfc name, so nothing is added.
    if (args.back().find(".sfc") == std::string::npos) args.push_back("2024030512.sfc");
    const RunResult fast = run_in(data.dir.path(), {.name = "block", .args = args});
    // Inserted before the final argument, so the file name stays the last positional argument.
    args.insert(args.end() - 1, {"-pa", "status"});
    const RunResult routed = run_in(data.dir.path(), {.name = "route", .args = args});
    EXPECT_EQ(fast.status, 0);
    // More than one line is required so the comparison covers more than a single name; the
    // two-names row is the smallest, with -nh 1 giving 2 lines.
    EXPECT_GT(std::count(fast.out.begin(), fast.out.end(), '\n'), 1);
    EXPECT_EQ(fast.out, routed.out);
    EXPECT_EQ(fast.err, routed.err);
  }
}

// All three sfc files print on one line, two spaces apart, and nothing else follows, so no prompt
// is shown.
TEST(Listing, ListsTheFilesOfTheTypeAndEnds) {
  HourlyData data;
  // This name fits no template, so it must be absent from the listing.
  write_file(data.dir.file("not a match.txt"), "");
  check_cases(data.dir.path(), {{.name = "list",
                                 .args = {"-if", "sfc", "list"},
                                 .out = "2024030512.sfc  2024030513.sfc  2024030516.sfc\n"}});
}

// With no given name, the program lists the files and then prints the prompt with no line end.
// Typed answers are not echoed, so successive prompts run together in the output. set hour=12 is
// taken as a command and asks again, which gives two prompts before the result. exit and closed
// input both end after one prompt. list reprints the names and asks again, and la at the prompt
// finds 13 h as it does on the command line.
TEST(Prompt, AnsweredThroughStandardInput) {
  HourlyData data;
  // The opening listing ends with a blank line before the first prompt.
  const std::string listing =
      "List of available files:\n2024030512.sfc  2024030513.sfc  2024030516.sfc\n\n";
  check_cases(
      data.dir.path(),
      {
          {.name = "set command, then a name",
           .args = {"-if", "sfc", "-ou", "file,ex"},
           .input = "set hour=12\n2024030512.sfc\n",
           .out = listing + "Enter the filename: Enter the filename: 2024030512.sfc exist\n"},
          {.name = "exit",
           .args = {"-if", "sfc"},
           .input = "exit\n",
           .out = listing + "Enter the filename: "},
          {.name = "list asks again",
           .args = {"-if", "sfc"},
           .input = "list\n2024030513.sfc\n",
           .out = listing + "Enter the filename: 2024030512.sfc  2024030513.sfc  2024030516.sfc\n" +
                  "Enter the filename: 2024030513.sfc\n"},
          {.name = "closed input ends the program",
           .args = {"-if", "sfc"},
           .out = listing + "Enter the filename: "},
          {.name = "latest file from the prompt",
           .args = {"-if", "sfc"},
           .input = "la\n",
           .out = listing + "Enter the filename: 2024030513.sfc\n"},
      });
}

}  // namespace
