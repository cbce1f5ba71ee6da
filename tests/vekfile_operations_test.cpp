// Command-line tests of the operations words: lead walks, the completeness summary and
// "need", the chart, settle times, the run that covers a valid time, and the wait with a
// writer process, each run in a temporary directory at a fixed reference time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <chrono>

#include "test_util.h"

namespace {

using vektest::RunResult;
using vektest::TempDir;
using vektest::write_file;

// 2026-12-07 00 UTC.
constexpr long kDay7 = 1796601600;

// Written as name_conv into each case's directory. The last number on a line is the minimum size
// in bytes: under mod's 10, a one-byte grid counts as missing, while thr's 0 lets even an empty
// file exist.
const char* const kConventions =
    "thr d/%Y%m%d%3h.s - 0\n"
    "mod run/%Y%m%d%h_f%f.grd - 10\n"
    "sfc %Y%m%d%h_sao.dat - 0\n";

// Every case runs beside the conventions above at 2026-12-08 00 UTC in the C locale.
void check_cases(const std::vector<vektest::CliCase>& cases) {
  // vekcurtime fixes the reference time and LANG=C fixes the locale, so labels and the ASCII chart
  // do not depend on the machine. prepare writes the conventions before each case runs.
  vektest::check_cli_cases(cases, {.env = {{"vekcurtime", "2026120800"}, {"LANG", "C"}},
                                   .prepare = [](const TempDir& dir) {
                                     write_file(dir.file("name_conv"), kConventions);
                                   }});
}

// Model runs 2026-12-07 00 and 12 UTC; every file larger than the minimum of 10 bytes
// unless named in `small`.
std::map<std::string, std::string> grids(std::vector<std::string> names,
                                         std::vector<std::string> small = {}) {
  // Grids are 20 bytes, above mod's minimum, and names in `small` are one byte, below it. The
  // small loop runs second, so a name given in both lists ends up small.
  std::map<std::string, std::string> files;
  for (auto& n : names) files["run/" + n + ".grd"] = std::string(20, 'g');
  for (auto& n : small) files["run/" + n + ".grd"] = "g";
  return files;
}

// 3-hourly files of 2026-12-07 at the given hours.
std::map<std::string, std::string> three_hourly(std::vector<const char*> hours) {
  std::map<std::string, std::string> files;
  for (const char* h : hours) files[std::string("d/20261207") + h + ".s"] = "obs\n";
  return files;
}

// Per the expected outputs, this walk covers the two model runs, 00 and 12 of the day before the
// reference time.
const std::vector<std::string> kRuns = {"-if", "mod", "-cu", "#2026120700", "-nh", "12,12"};

// Takes base by value and appends `more` to the copy, so shared vectors such as kRuns are never
// changed.
std::vector<std::string> args(std::vector<std::string> base, std::vector<std::string> more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// The width of FIRST sets the padding of %f: "000" gives f006, "0" gives f6. "+9" adds one more
// lead, and "exist" drops the leads whose file is absent. A range that cannot be parsed exits with
// usage status 2.
TEST(Leads, ExpandEveryDateIntoItsLeads) {
  check_cases({
      {.name = "padded to the first number",
       .args = args(kRuns, {"-ou", "file", "-pa", "leads=000:12:6"}),
       .out = "run/2026120700_f000.grd\nrun/2026120700_f006.grd\nrun/2026120700_f012.grd\n"
              "run/2026120712_f000.grd\nrun/2026120712_f006.grd\nrun/2026120712_f012.grd\n",
       .err = "",
       .status = 0},
      {.name = "unpadded, two ranges",
       .args = {"-if", "mod", "-cu", "#2026120700", "-ou", "file", "-pa", "leads=0:6:6+9"},
       .out = "run/2026120700_f0.grd\nrun/2026120700_f6.grd\nrun/2026120700_f9.grd\n",
       .err = "",
       .status = 0},
      {.name = "the forecast hour of valid and label follows the lead, not time",
       .args = {"-if", "mod", "-cu", "#2026120712", "-ti", "48", "-ou", "valid,label,%f", "-pa",
                "leads=00:6:6"},
       .out = "12Z MON  7 DEC 26 Analysis for 12Z  7 DEC 26 0\n"
              "18Z MON  7 DEC 26 6 hour  valid 18Z MON  7 DEC 26 6\n",
       .err = "",
       .status = 0},
      {.name = "exist keeps the leads that are there",
       .args = args(kRuns, {"-ou", "file", "-pa", "leads=000:12:6,exist"}),
       .files = grids({"2026120700_f006", "2026120712_f012"}),
       .out = "run/2026120700_f006.grd\nrun/2026120712_f012.grd\n",
       .err = "",
       .status = 0},
      {.name = "a list that cannot be read is a usage error",
       .args = args(kRuns, {"-pa", "leads=0:x:3"}),
       .out = "",
       .err = "vekfile: leads=0:x:3: cannot read the range \"0:x:3\" (FIRST:LAST:STEP in hours, "
              "FIRST <= LAST <= 999, STEP > 0)\n",
       .status = 2},
  });
}

// Starting at 00, 21 hours of 3-hourly files give eight times, 00 through 21.
const std::vector<std::string> kThree = {"-if", "thr", "-cu", "#2026120700", "-nh", "21"};

// Lines on standard output are unchanged, and the summary goes to standard error. 5 of 8 gives
// 62.5%. Consecutive missing times are merged: 06 and 09 become "2026120706-2026120709 (2)". For
// runs, the one-byte f006 falls under the 10-byte minimum, so run 12 lacks f006 and f012, and 4 of
// 6 gives 66.7%.
TEST(Report, SummarisesOnStandardErrorAndKeepsTheLines) {
  auto present = three_hourly({"00", "03", "12", "15", "21"});
  check_cases({
      {.name = "series",
       .args = args(kThree, {"-ou", "file,ex", "-pa", "report"}),
       .files = present,
       .out = "d/2026120700.s exist\nd/2026120703.s exist\nd/2026120706.s not found\n"
              "d/2026120709.s not found\nd/2026120712.s exist\nd/2026120715.s exist\n"
              "d/2026120718.s not found\nd/2026120721.s exist\n",
       .err = "vekfile: 5 of 8 files found (62.5%)\n"
              "missing: 2026120706-2026120709 (2), 2026120718 (1)\n",
       .status = 0},
      {.name = "exist prints less, the summary counts every file",
       .args = args(kThree, {"-pa", "exist,report"}),
       .files = present,
       .out = "d/2026120700.s\nd/2026120703.s\nd/2026120712.s\nd/2026120715.s\nd/2026120721.s\n",
       .err = "vekfile: 5 of 8 files found (62.5%)\n"
              "missing: 2026120706-2026120709 (2), 2026120718 (1)\n",
       .status = 0},
      {.name = "runs of leads; a file at the minimum size is not found",
       .args = args(kRuns, {"-ou", "ex", "-pa", "leads=000:12:6,report"}),
       .files = grids({"2026120700_f000", "2026120700_f006", "2026120700_f012", "2026120712_f000"},
                      {"2026120712_f006"}),
       .out = "exist\nexist\nexist\nexist\nexist\nnot found\n",
       .err = "vekfile: 4 of 6 files found (66.7%)\n"
              "run 2026120700: 3 of 3 leads\n"
              "run 2026120712: 1 of 3 leads, missing f006-f012\n",
       .status = 0},
  });
}

// "need" prints the summary even without "report" and is met when the percentage is at least the
// value: 62.5 passes at 62.5 and fails at 62.51 with status 3, and need=0 always passes.
TEST(Report, NeedDecidesTheStatus) {
  auto present = three_hourly({"00", "03", "12", "15", "21"});
  const std::string summary =
      "vekfile: 5 of 8 files found (62.5%)\nmissing: 2026120706-2026120709 (2), 2026120718 (1)\n";
  struct Row {
    const char* need;
    int status;
  } rows[] = {{"need=62.5", 0}, {"need=62.51", 3}, {"need=0", 0}, {"need=100", 3}};
  for (const Row& row : rows) {
    check_cases({{.name = row.need,
                  .args = args(kThree, {"-ou", "hour", "-pa", row.need}),
                  .files = present,
                  .out = "00\n03\n06\n09\n12\n15\n18\n21\n",
                  .err = summary,
                  .status = row.status}});
  }
  // With "status" a missing file gives 1, unless "need" decides.
  check_cases({
      {.name = "status alone",
       .args = args(kThree, {"-ou", "hour", "-pa", "status,exist"}),
       .files = present,
       .out = "00\n03\n12\n15\n21\n",
       .err = "",
       .status = 1},
      {.name = "status with need met",
       .args = args(kThree, {"-ou", "hour", "-pa", "status,exist,need=50"}),
       .files = present,
       .out = "00\n03\n12\n15\n21\n",
       .err = summary,
       .status = 0},
      {.name = "status with need not met",
       .args = args(kThree, {"-ou", "hour", "-pa", "status,exist,need=75"}),
       .files = present,
       .out = "00\n03\n12\n15\n21\n",
       .err = summary,
       .status = 3},
  });
  // A percentage above 100 is a usage error with status 2.
  check_cases({{.name = "not a percentage",
                .args = args(kThree, {"-pa", "need=101"}),
                .out = "",
                .err = "vekfile: need=101: not a percentage from 0 to 100\n",
                .status = 2}});
}

// Each standard output line is a JSON object keyed by the -ou words. The text summary still goes
// to standard error, followed by a final object; "met":false gives status 3.
TEST(Report, JsonRecordsOnStandardOutputAndTheSummaryAsAFinalObject) {
  check_cases({
      {.name = "json",
       .args = args(kThree, {"-nh", "6", "-ou", "hour,ex", "-pa", "json,need=100"}),
       .files = three_hourly({"00", "06"}),
       .out = "{\"hour\":0,\"ex\":true}\n{\"hour\":3,\"ex\":false}\n{\"hour\":6,\"ex\":true}\n",
       .err = "vekfile: 2 of 3 files found (66.7%)\nmissing: 2026120703 (1)\n"
              "{\"found\":2,\"total\":3,\"percent\":66.7,\"need\":100,\"met\":false,\"missing\":"
              "[{\"first\":\"2026120703\",\"last\":\"2026120703\",\"count\":1}]}\n",
       .status = 3},
  });
}

// The chart goes to standard error with two characters per cell: # and . under the C locale, and a
// block and a middle dot once LC_ALL selects UTF-8. Series charts have one row per day, runs one
// row per run with leads as columns.
TEST(Chart, DrawsTheGridInAsciiOrUtf8) {
  auto present = three_hourly({"00", "03", "12", "15", "21"});
  check_cases({
      {.name = "series in ASCII",
       .args = args(kThree, {"-ou", "hour", "-pa", "chart"}),
       .files = present,
       .out = "00\n03\n06\n09\n12\n15\n18\n21\n",
       .err = "chart: # present, . missing; one row per day\n"
              "         00 03 06 09 12 15 18 21\n"
              "20261207 ## ## .. .. ## ## .. ##\n",
       .status = 0},
      {.name = "runs by leads in UTF-8",
       .args = args(kRuns, {"-ou", "hour", "-pa", "leads=0:12:6,chart"}),
       .env = {{"LC_ALL", "C.UTF-8"}},
       .files = grids({"2026120700_f0", "2026120700_f6", "2026120712_f12"}),
       .out = "00\n00\n00\n12\n12\n12\n",
       .err = "chart: \u2588 present, \u00b7 missing; one row per run\n"
              "           0  6  12\n"
              "2026120700 \u2588\u2588 \u2588\u2588 \u00b7\u00b7\n"
              "2026120712 \u00b7\u00b7 \u00b7\u00b7 \u2588\u2588\n",
       .status = 0},
  });
}

TEST(Settle, FilesStillBeingWrittenAreNotThere) {
  // The reference time is 2026-12-08 00 UTC; 00 was written an hour before, 03 a minute
  // before (still being written), 06 is empty.
  std::map<std::string, std::string> files = three_hourly({"00", "03"});
  // The file is empty but still exists without settle, because thr's minimum size is 0. Once
  // settle is given, it counts as missing even though its time is a day old.
  files["d/2026120706.s"] = "";
  // kDay7 + 86400 is the reference time, so subtracting 3600 puts 00 an hour before it and
  // subtracting 60 puts 03 a minute before it. settle=10m therefore rejects 03 and settle=30s
  // accepts it.
  std::map<std::string, long> mtimes = {{"d/2026120700.s", kDay7 + 86400 - 3600},
                                        {"d/2026120703.s", kDay7 + 86400 - 60},
                                        {"d/2026120706.s", kDay7}};
  const std::vector<std::string> walk = {"-if", "thr", "-cu", "#2026120700", "-nh", "6"};
  check_cases({
      {.name = "without settle",
       .args = args(walk, {"-ou", "ex"}),
       .files = files,
       .mtimes = mtimes,
       .out = "exist\nexist\nexist\n",
       .err = "",
       .status = 0},
      {.name = "settle=10m",
       .args = args(walk, {"-ou", "ex", "-pa", "settle=10m,report"}),
       .files = files,
       .mtimes = mtimes,
       .out = "exist\nnot found\nnot found\n",
       .err = "vekfile: 1 of 3 files found (33.3%)\nmissing: 2026120703-2026120706 (2)\n",
       .status = 0},
      {.name = "settle=30s",
       .args = args(walk, {"-ou", "ex", "-pa", "settle=30s"}),
       .files = files,
       .mtimes = mtimes,
       .out = "exist\nexist\nnot found\n",
       .err = "",
       .status = 0},
      {.name = "exist with settle",
       .args = args(walk, {"-pa", "settle=10m,exist"}),
       .files = files,
       .mtimes = mtimes,
       .out = "d/2026120700.s\n",
       .err = "",
       .status = 0},
      {.name = "la skips files that have not settled",
       .args = {"-if", "thr", "-cu", "#2026120703la", "-pa", "settle=10m"},
       .files = files,
       .mtimes = mtimes,
       .out = "d/2026120700.s\n",
       .err = "",
       .status = 0},
      {.name = "la without settle",
       .args = {"-if", "thr", "-cu", "#2026120703la"},
       .files = files,
       .mtimes = mtimes,
       .out = "d/2026120703.s\n",
       .err = "",
       .status = 0},
  });
}

// Among the runs walked, the newest one whose lead for the valid time is in the leads list and
// whose file is at least the minimum size is printed. Only the runs of 00 and 12 are counted ("0
// of 2"), since the 12 run of the day before would need lead 30, beyond 24.
TEST(Valid, PrintsTheLatestRunThatCoversTheTime) {
  const std::vector<std::string> runs = {"-if", "mod", "-cu", "#2026120712", "-nh", "-24,12"};
  check_cases({
      {.name = "the newest run has the lead",
       .args = args(runs, {"-ou", "file,valid", "-pa", "leads=000:24:6,valid=2026120718"}),
       .files = grids({"2026120700_f018", "2026120712_f006"}),
       .out = "run/2026120712_f006.grd 18Z MON  7 DEC 26\n",
       .err = "",
       .status = 0},
      {.name = "the newest run lacks the file",
       .args = args(runs, {"-ou", "file,label", "-pa", "leads=000:24:6,valid=2026120718"}),
       .files = grids({"2026120700_f018", "2026120612_f030"}),
       .out = "run/2026120700_f018.grd 18 hour  valid 18Z MON  7 DEC 26\n",
       .err = "",
       .status = 0},
      {.name = "a file at the minimum size does not count",
       .args = args(runs, {"-ou", "file", "-pa", "leads=000:24:6,valid=2026120718"}),
       .files = grids({"2026120700_f018"}, {"2026120712_f006"}),
       .out = "run/2026120700_f018.grd\n",
       .err = "",
       .status = 0},
      {.name = "a lead that is not in the list does not count",
       .args = args(runs, {"-ou", "file", "-pa", "leads=000:12:6,valid=2026120718"}),
       .files = grids({"2026120700_f018", "2026120706_f012"}),
       .out = "",
       .err = "",
       .status = 0},
      // The run of 12 UTC on the 6th would need lead 30: it is no candidate.
      {.name = "none qualifies",
       .args = args(runs, {"-ou", "file", "-pa", "leads=000:24:6,valid=2026120718,report"}),
       .out = "",
       .err = "vekfile: 0 of 2 files found (0.0%)\nmissing: 2026120700-2026120712 (2)\n",
       .status = 0},
      {.name = "none qualifies, with status",
       .args = args(runs, {"-ou", "file", "-pa", "leads=000:24:6,valid=2026120718,status"}),
       .out = "",
       .err = "",
       .status = 1},
      {.name = "valid needs leads",
       .args = args(runs, {"-pa", "valid=2026120718"}),
       .out = "",
       .err = "vekfile: valid= needs leads= (the leads a run has)\n",
       .status = 2},
      {.name = "a time that cannot be read",
       .args = args(runs, {"-pa", "leads=0,valid=20261207"}),
       .out = "",
       .err = "vekfile: valid=20261207: not a time YYYYMMDDHH or YYYYMMDDHHNN\n",
       .status = 2},
  });
}

// ---- Waiting, with a writer process

TEST(Wait, PrintsOnceTheFilesAreThere) {
  // Each row has the 00 file in place before the run, while a DelayedWriter writes the 03 file
  // after 300 ms. A type starting with @ is an inline pattern whose directories appear only during
  // the wait. VEK_WAIT_NO_INOTIFY forces polling every 0.1 s.
  struct Row {
    const char* name;
    const char* type;  // the file of 03 UTC is written during the wait
    const char* target;
    std::map<std::string, std::string> env;
    const char* words;
  } rows[] = {
      {"inotify", "thr", "d/2026120703.s", {}, "wait=20"},
      {"directories made during the wait",
       "@d/x/y/%Y%m%d%3h.s",
       "d/x/y/2026120703.s",
       {},
       "wait=20"},
      {"polls only", "thr", "d/2026120703.s", {{"VEK_WAIT_NO_INOTIFY", "1"}}, "wait=20,poll=0.1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    write_file(dir.file("name_conv"), kConventions);
    // Derives the 00 file from the target: for "d/2026120703.s" the two characters four from the
    // end are "03", which become "00".
    write_file(dir.file(std::string(row.target).replace(strlen(row.target) - 4, 2, "00")), "obs\n");
    vektest::DelayedWriter writer(dir.file(row.target), 300, "obs\n");
    vektest::Run run;
    run.args = {"-if", row.type, "-cu",     "#2026120700", "-nh",
                "3",   "-ou",    "hour,ex", "-pa",         row.words};
    run.env = row.env;
    run.env["vekcurtime"] = "2026120800";
    run.cwd = dir.path();
    // Only the run is timed; finishing in under 10 s shows that the new file was noticed while the
    // wait was still going on.
    auto start = std::chrono::steady_clock::now();
    RunResult r = run();
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.out, "00 exist\n03 exist\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // Long before the 30 s poll (or the time-out) would have seen it.
    EXPECT_LT(took, std::chrono::seconds(10));
  }
}

// A time-out exits with status 4 and still prints every line. With need also missed, status 4
// beats need's 3, and both messages are printed.
TEST(Wait, TimesOutWithStatusFour) {
  check_cases({
      {.name = "time-out prints the lines as they stand",
       .args = args(kThree, {"-ou", "hour,ex", "-nh", "6", "-pa", "wait=0.3"}),
       .files = three_hourly({"00"}),
       .out = "00 exist\n03 not found\n06 not found\n",
       .err = "vekfile: wait timed out, 2 of 3 files still missing\n",
       .status = 4},
      {.name = "valid waits for one run",
       .args = args(kRuns, {"-ou", "file", "-pa", "leads=0:12:6,valid=2026120718,wait=0.3"}),
       .out = "",
       .err = "vekfile: wait timed out, no run that covers the valid time has its file (1 looked "
              "at)\n",
       .status = 4},
      {.name = "with need the higher status wins",
       .args = args(kThree, {"-ou", "hour", "-nh", "3", "-pa", "wait=0.2,need=100"}),
       .files = three_hourly({"00"}),
       .out = "00\n03\n",
       .err = "vekfile: wait timed out, 1 of 2 files still missing\n"
              "vekfile: 1 of 2 files found (50.0%)\nmissing: 2026120703 (1)\n",
       .status = 4},
  });
}

// Each signal must end a 60-second wait within 5 s, with exit status 128 plus the signal number,
// as a normal exit rather than death by signal, and with nothing printed. The directory holds only
// name_conv, so no file can arrive during the wait.
TEST(Wait, SignalsEndItPromptly) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    write_file(dir.file("name_conv"), kConventions);
    std::string out = dir.file("out"), err = dir.file("err");
    pid_t pid = fork();
    if (pid == 0) {
      // Distinct codes, 126 for chdir and 127 for exec, tell the parent which step failed. _exit
      // skips the stdio buffers and exit handlers that the child copied from the test process.
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(o, 1);
      dup2(e, 2);
      const char* argv[] = {VEKFILE_BIN, "-if",  "thr", "-cu",     "#2026120700",
                            "-ou",       "hour", "-pa", "wait=60", nullptr};
      // The child gets a small explicit environment, so nothing from the test's own environment
      // reaches the program.
      const char* envp[] = {"PATH=/usr/bin:/bin", "vekdefault=.vekdef", "HOME=/nonexistent",
                            nullptr};
      execve(VEKFILE_BIN, const_cast<char**>(argv), const_cast<char**>(envp));
      _exit(127);
    }
    // Waits 300 ms so that the child is already inside the wait when the signal arrives.
    usleep(300 * 1000);
    kill(pid, sig);
    int st = 0;
    // Only waitpid is timed, so the limit measures how quickly the signal ends the wait.
    auto start = std::chrono::steady_clock::now();
    waitpid(pid, &st, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 128 + sig);
    EXPECT_EQ(vektest::read_file(out), "");
    EXPECT_EQ(vektest::read_file(err), "");
  }
}

}  // namespace
