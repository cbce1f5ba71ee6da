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
  TempDir dir;
  HourlyData() {
    write_file(dir.file("name_conv"),
               "# type template header minimum\n"
               "sfc    %Y%m%d%h.sfc  -  100\n"
               "tenmin %Y%m%d%h%10n.obs\n");
    write_sized_file(dir.file("2024030512.sfc"), 2000);
    write_sized_file(dir.file("2024030513.sfc"), 500);
    write_sized_file(dir.file("2024030516.sfc"), 300);
  }
};

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::string out;
  std::map<std::string, std::string> env = {};
  std::optional<std::string> input = std::nullopt;
  std::string err = "";
  int status = 0;
};

RunResult run_in(const std::string& cwd, const Case& c) {
  vektest::Run run;
  run.cwd = cwd;
  run.args = c.args;
  run.env = c.env;
  if (!run.env.count("vekcurtime")) run.env["vekcurtime"] = "2024030514";
  run.input = c.input;
  return run();
}

void check_cases(const std::string& cwd, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = run_in(cwd, c);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

TEST(CurrentFile, OffsetsAndPresetHoursFromTheReferenceTime) {
  HourlyData data;
  check_cases(
      data.dir.path(),
      {
          {"cu", {"-if", "sfc", "-cu", "cu"}, "2024030514.sfc\n"},
          {"-1d as the resource", {"-if", "sfc", "-cu", "-1d"}, "2024030414.sfc\n"},
          {"cu-6", {"-if", "sfc", "cu-6"}, "2024030508.sfc\n"},
          {"-6 as the value", {"-if", "sfc", "-cu", "-6"}, "2024030508.sfc\n"},
          {"cu+1d", {"-if", "sfc", "cu+1d"}, "2024030614.sfc\n"},
          {"cu-1d2:00", {"-if", "sfc", "Cu-1d2:00"}, "2024030412.sfc\n"},
          {"preset hour 18 is yesterday's",
           {"-if", "sfc", "-ho", "18", "-cu", ""},
           "2024030418.sfc\n"},
          {"preset hour 12", {"-if", "sfc", "-ho", "12", "-cu", "cu"}, "2024030512.sfc\n"},
          {"preset minute 30 is the previous hour's",
           {"-if", "@%Y%m%d%h%n.x", "-ho", ":30", "-cu", ""},
           "202403051330.x\n",
           {{"vekcurtime", "202403051410"}}},
          {"#date", {"-if", "sfc", "-cu", "#2024030512"}, "2024030512.sfc\n"},
          {"#date without hours", {"-if", "sfc", "-cu", "#20240305"}, "2024030500.sfc\n"},
          {"given name cu-2", {"-if", "sfc", "-ou", "file,hour", "cu-2"}, "2024030512.sfc 12\n"},
      });
}

TEST(CurrentFile, LatestFileSearch) {
  HourlyData data;
  check_cases(
      data.dir.path(),
      {
          // 14 is missing; 13 (500 bytes) is above the convention's 100.
          {"la", {"-if", "sfc", "-cu", "la", "-ou", "file,ex"}, "2024030513.sfc exist\n"},
          {"la#1 tries once and ends a step on", {"-if", "sfc", "-cu", "la#1"}, "2024030513.sfc\n"},
          {"la-3", {"-if", "sfc", "-cu", "la-3"}, "2024030510.sfc\n"},
          {"+la searches forwards", {"-if", "sfc", "-cu", "+la"}, "2024030516.sfc\n"},
          {"cu+la searches forwards", {"-if", "sfc", "cu+la"}, "2024030516.sfc\n"},
          {"#date then la", {"-if", "sfc", "-cu", "#2024030512la"}, "2024030512.sfc\n"},
          {"batch mode takes the latest file", {"-if", "sfc", "-ba"}, "2024030513.sfc\n"},
          {"given name la", {"-if", "sfc", "la"}, "2024030513.sfc\n"},
      });

  // With a minimum size of 1000 bytes the 500-byte file at 13 h is passed over.
  write_file(data.dir.file("name_conv"), "sfc %Y%m%d%h.sfc - 1000\n");
  check_cases(data.dir.path(), {{"minimum size", {"-if", "sfc", "-cu", "la"}, "2024030512.sfc\n"}});
}

TEST(CurrentFile, BadRequestsAreBounded) {
  HourlyData data;
  // A search of a template without date fields must end; so must a huge limit.
  RunResult r = run_in(data.dir.path(), {"no interval", {"-if", "@fixed.dat", "-cu", "la"}, ""});
  EXPECT_EQ(r.out, "fixed.dat\n");
  EXPECT_EQ(r.status, 0);
  r = run_in(data.dir.path(), {"huge limit", {"-if", "sfc", "-cu", "la#999999"}, ""});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.size(), std::string("2024030513.sfc\n").size()) << r.out;
  for (const char* req : {"cu+", "cu-x", "#20x", "#2", "la#", "cu-1d:"}) {
    SCOPED_TRACE(req);
    r = run_in(data.dir.path(), {"garbage", {"-if", "sfc", "-cu", req}, ""});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.size(), std::string("2024030513.sfc\n").size()) << r.out;
  }
}

TEST(GivenNames, DecodedByTheTemplate) {
  HourlyData data;
  check_cases(
      data.dir.path(),
      {
          {"hourly name",
           {"-if", "sfc", "-ou", "file,date", "2024030512.sfc"},
           "2024030512.sfc 12Z  5 MAR 24\n"},
          {"data path completes the name",
           {"-if", "@%D/%Y%m%d.sfc", "-dp", "/data", "-ou", "file,day", "20240305.sfc"},
           "/data/20240305.sfc 05\n"},
          {"directory taken from a full name",
           {"-if", "@%D/%Y%m%d.sfc", "-dp", "/data", "/home/me/x/20240305.sfc"},
           "/home/me/x/20240305.sfc\n"},
          {"two-digit year 99", {"-if", "@%y%m%d.dat", "-ou", "year", "991231.dat"}, "1999\n"},
          {"two-digit year 49", {"-if", "@%y%m%d.dat", "-ou", "year", "491231.dat"}, "2049\n"},
          {"day of the year", {"-if", "@%Y%j.dat", "-ou", "mon,day", "2024065.dat"}, "3 05\n"},
          {"month name", {"-if", "@%Y%b%d.txt", "-ou", "mon,month", "2024mar05.txt"}, "3 MAR\n"},
          {"unknown month name",
           {"-if", "@%Y%b%d.txt", "-ou", "file,day", "2024xyz05.txt"},
           "2024xyz05.txt -9999\n"},
          {"mismatch before any field",
           {"-if", "@sao_%Y%m%d", "-ou", "file,year", "20240305"},
           "20240305 -9999\n"},
          {"date suffix without a template",
           {"-if", "none", "-ou", "file,date", "obs.dat#2024030512"},
           "obs.dat 12Z  5 MAR 24\n"},
          {"standard stream", {"-if", "sfc", "-ou", "file", "-"}, "-\n"},
          {"literal name after @",
           {"-if", "sfc", "-ou", "file,year", "@/tmp/x.dat"},
           "/tmp/x.dat -9999\n"},
          {"short name against %Y", {"-if", "sfc", "-ou", "file", "12"}, "12\n"},
          {"EXIT ends the program", {"-if", "sfc", "EXIT"}, ""},
      });
}

TEST(Walks, SeriesAroundTheFirstFile) {
  HourlyData data;
  check_cases(data.dir.path(),
              {
                  {"-nh 6",
                   {"-if", "sfc", "-nh", "6", "2024030512.sfc"},
                   "2024030512.sfc\n2024030513.sfc\n2024030514.sfc\n2024030515.sfc\n"
                   "2024030516.sfc\n2024030517.sfc\n2024030518.sfc\n"},
                  {"-nh -6",
                   {"-if", "sfc", "-nh", "-6", "2024030512.sfc"},
                   "2024030506.sfc\n2024030507.sfc\n2024030508.sfc\n2024030509.sfc\n"
                   "2024030510.sfc\n2024030511.sfc\n2024030512.sfc\n"},
                  {"-nh 24,6",
                   {"-if", "sfc", "-nh", "24,6", "2024030512.sfc"},
                   "2024030512.sfc\n2024030518.sfc\n2024030600.sfc\n2024030606.sfc\n"
                   "2024030612.sfc\n"},
                  {"-nh :30 with ten-minute files",
                   {"-if", "tenmin", "-nh", ":30", "202403051200.obs"},
                   "202403051200.obs\n202403051210.obs\n202403051220.obs\n202403051230.obs\n"},
                  {"-nh -0:30 is half an hour back",
                   {"-if", "tenmin", "-nh", "-0:30", "-ou", "file", "202403051200.obs"},
                   "202403051130.obs\n202403051140.obs\n202403051150.obs\n202403051200.obs\n"},
                  {"-nh 1,:30",
                   {"-if", "tenmin", "-nh", "1,:30", "202403051200.obs"},
                   "202403051200.obs\n202403051230.obs\n202403051300.obs\n"},
                  {"no date field steps a day at a time",
                   {"-if", "@fixed.dat", "-nh", "24", "fixed.dat"},
                   "fixed.dat\n"},
                  {"latest and the hours before",
                   {"-if", "sfc", "-cu", "la", "-nh", "-2", "-ou", "file,ex"},
                   "2024030511.sfc not found\n2024030512.sfc exist\n2024030513.sfc exist\n"},
                  {"prev and next",
                   {"-if", "sfc", "-ou", "prev,file,next", "2024030512.sfc"},
                   "2024030511.sfc 2024030512.sfc 2024030513.sfc\n"},
              });

  // A century of hourly names: the span does not overflow.
  RunResult r =
      run_in(data.dir.path(), {"century", {"-if", "sfc", "-nh", "876600", "2000010100.sfc"}, ""});
  EXPECT_EQ(r.status, 0);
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
    if (args.back().find(".sfc") == std::string::npos) args.push_back("2024030512.sfc");
    const RunResult fast = run_in(data.dir.path(), {"block", args, ""});
    args.insert(args.end() - 1, {"-pa", "status"});
    const RunResult routed = run_in(data.dir.path(), {"route", args, ""});
    EXPECT_EQ(fast.status, 0);
    EXPECT_GT(std::count(fast.out.begin(), fast.out.end(), '\n'), 1);
    EXPECT_EQ(fast.out, routed.out);
    EXPECT_EQ(fast.err, routed.err);
  }
}

TEST(Listing, ListsTheFilesOfTheTypeAndEnds) {
  HourlyData data;
  write_file(data.dir.file("not a match.txt"), "");
  check_cases(
      data.dir.path(),
      {{"list", {"-if", "sfc", "list"}, "2024030512.sfc  2024030513.sfc  2024030516.sfc\n"}});
}

TEST(Prompt, AnsweredThroughStandardInput) {
  HourlyData data;
  const std::string listing =
      "List of available files:\n2024030512.sfc  2024030513.sfc  2024030516.sfc\n\n";
  check_cases(
      data.dir.path(),
      {
          {"set command, then a name",
           {"-if", "sfc", "-ou", "file,ex"},
           listing + "Enter the filename: Enter the filename: 2024030512.sfc exist\n",
           {},
           "set hour=12\n2024030512.sfc\n"},
          {"exit", {"-if", "sfc"}, listing + "Enter the filename: ", {}, "exit\n"},
          {"list asks again",
           {"-if", "sfc"},
           listing + "Enter the filename: 2024030512.sfc  2024030513.sfc  2024030516.sfc\n" +
               "Enter the filename: 2024030513.sfc\n",
           {},
           "list\n2024030513.sfc\n"},
          {"closed input ends the program",
           {"-if", "sfc"},
           listing + "Enter the filename: ",
           {},
           std::nullopt},
          {"latest file from the prompt",
           {"-if", "sfc"},
           listing + "Enter the filename: 2024030513.sfc\n",
           {},
           "la\n"},
      });
}

}  // namespace
