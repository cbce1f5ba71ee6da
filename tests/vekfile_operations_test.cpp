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

const char* const kConventions =
    "thr d/%Y%m%d%3h.s - 0\n"
    "mod run/%Y%m%d%h_f%f.grd - 10\n"
    "sfc %Y%m%d%h_sao.dat - 0\n";

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::map<std::string, std::string> files;  // relative path -> content
  std::map<std::string, long> mtimes;        // relative path -> modification time
  std::string out;
  std::string err;
  int status;
  std::map<std::string, std::string> env = {};
};

RunResult run_case(const Case& c, const TempDir& dir) {
  write_file(dir.file("name_conv"), kConventions);
  for (auto& [path, content] : c.files) write_file(dir.file(path), content);
  for (auto& [path, secs] : c.mtimes) {
    timeval times[2] = {{secs, 0}, {secs, 0}};
    utimes(dir.file(path).c_str(), times);
  }
  vektest::Run run;
  run.args = c.args;
  run.env = c.env;
  run.env.emplace("vekcurtime", "2026120800");
  run.env.emplace("LANG", "C");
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

// Model runs 2026-12-07 00 and 12 UTC; every file larger than the minimum of 10 bytes
// unless named in `small`.
std::map<std::string, std::string> grids(std::vector<std::string> names,
                                         std::vector<std::string> small = {}) {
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

const std::vector<std::string> kRuns = {"-if", "mod", "-cu", "#2026120700", "-nh", "12,12"};

std::vector<std::string> args(std::vector<std::string> base, std::vector<std::string> more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

TEST(Leads, ExpandEveryDateIntoItsLeads) {
  check_cases({
      {"padded to the first number",
       args(kRuns, {"-ou", "file", "-pa", "leads=000:12:6"}),
       {},
       {},
       "run/2026120700_f000.grd\nrun/2026120700_f006.grd\nrun/2026120700_f012.grd\n"
       "run/2026120712_f000.grd\nrun/2026120712_f006.grd\nrun/2026120712_f012.grd\n",
       "",
       0},
      {"unpadded, two ranges",
       {"-if", "mod", "-cu", "#2026120700", "-ou", "file", "-pa", "leads=0:6:6+9"},
       {},
       {},
       "run/2026120700_f0.grd\nrun/2026120700_f6.grd\nrun/2026120700_f9.grd\n",
       "",
       0},
      {"the forecast hour of valid and label follows the lead, not time",
       {"-if", "mod", "-cu", "#2026120712", "-ti", "48", "-ou", "valid,label,%f", "-pa",
        "leads=00:6:6"},
       {},
       {},
       "12Z MON  7 DEC 26 Analysis for 12Z  7 DEC 26 0\n"
       "18Z MON  7 DEC 26 6 hour  valid 18Z MON  7 DEC 26 6\n",
       "",
       0},
      {"exist keeps the leads that are there",
       args(kRuns, {"-ou", "file", "-pa", "leads=000:12:6,exist"}),
       grids({"2026120700_f006", "2026120712_f012"}),
       {},
       "run/2026120700_f006.grd\nrun/2026120712_f012.grd\n",
       "",
       0},
      {"a list that cannot be read is a usage error",
       args(kRuns, {"-pa", "leads=0:x:3"}),
       {},
       {},
       "",
       "vekfile: leads=0:x:3: cannot read the range \"0:x:3\" (FIRST:LAST:STEP in hours, "
       "FIRST <= LAST <= 999, STEP > 0)\n",
       2},
  });
}

const std::vector<std::string> kThree = {"-if", "thr", "-cu", "#2026120700", "-nh", "21"};

TEST(Report, SummarisesOnStandardErrorAndKeepsTheLines) {
  auto present = three_hourly({"00", "03", "12", "15", "21"});
  check_cases({
      {"series",
       args(kThree, {"-ou", "file,ex", "-pa", "report"}),
       present,
       {},
       "d/2026120700.s exist\nd/2026120703.s exist\nd/2026120706.s not found\n"
       "d/2026120709.s not found\nd/2026120712.s exist\nd/2026120715.s exist\n"
       "d/2026120718.s not found\nd/2026120721.s exist\n",
       "vekfile: 5 of 8 files found (62.5%)\n"
       "missing: 2026120706-2026120709 (2), 2026120718 (1)\n",
       0},
      {"exist prints less, the summary counts every file",
       args(kThree, {"-pa", "exist,report"}),
       present,
       {},
       "d/2026120700.s\nd/2026120703.s\nd/2026120712.s\nd/2026120715.s\nd/2026120721.s\n",
       "vekfile: 5 of 8 files found (62.5%)\n"
       "missing: 2026120706-2026120709 (2), 2026120718 (1)\n",
       0},
      {"runs of leads; a file at the minimum size is not found",
       args(kRuns, {"-ou", "ex", "-pa", "leads=000:12:6,report"}),
       grids({"2026120700_f000", "2026120700_f006", "2026120700_f012", "2026120712_f000"},
             {"2026120712_f006"}),
       {},
       "exist\nexist\nexist\nexist\nexist\nnot found\n",
       "vekfile: 4 of 6 files found (66.7%)\n"
       "run 2026120700: 3 of 3 leads\n"
       "run 2026120712: 1 of 3 leads, missing f006-f012\n",
       0},
  });
}

TEST(Report, NeedDecidesTheStatus) {
  auto present = three_hourly({"00", "03", "12", "15", "21"});
  const std::string summary =
      "vekfile: 5 of 8 files found (62.5%)\nmissing: 2026120706-2026120709 (2), 2026120718 (1)\n";
  struct Row {
    const char* need;
    int status;
  } rows[] = {{"need=62.5", 0}, {"need=62.51", 3}, {"need=0", 0}, {"need=100", 3}};
  for (const Row& row : rows) {
    check_cases({{row.need,
                  args(kThree, {"-ou", "hour", "-pa", row.need}),
                  present,
                  {},
                  "00\n03\n06\n09\n12\n15\n18\n21\n",
                  summary,
                  row.status}});
  }
  // With "status" a missing file gives 1, unless "need" decides.
  check_cases({
      {"status alone",
       args(kThree, {"-ou", "hour", "-pa", "status,exist"}),
       present,
       {},
       "00\n03\n12\n15\n21\n",
       "",
       1},
      {"status with need met",
       args(kThree, {"-ou", "hour", "-pa", "status,exist,need=50"}),
       present,
       {},
       "00\n03\n12\n15\n21\n",
       summary,
       0},
      {"status with need not met",
       args(kThree, {"-ou", "hour", "-pa", "status,exist,need=75"}),
       present,
       {},
       "00\n03\n12\n15\n21\n",
       summary,
       3},
  });
  check_cases({{"not a percentage",
                args(kThree, {"-pa", "need=101"}),
                {},
                {},
                "",
                "vekfile: need=101: not a percentage from 0 to 100\n",
                2}});
}

TEST(Report, JsonRecordsOnStandardOutputAndTheSummaryAsAFinalObject) {
  check_cases({
      {"json",
       args(kThree, {"-nh", "6", "-ou", "hour,ex", "-pa", "json,need=100"}),
       three_hourly({"00", "06"}),
       {},
       "{\"hour\":0,\"ex\":true}\n{\"hour\":3,\"ex\":false}\n{\"hour\":6,\"ex\":true}\n",
       "vekfile: 2 of 3 files found (66.7%)\nmissing: 2026120703 (1)\n"
       "{\"found\":2,\"total\":3,\"percent\":66.7,\"need\":100,\"met\":false,\"missing\":"
       "[{\"first\":\"2026120703\",\"last\":\"2026120703\",\"count\":1}]}\n",
       3},
  });
}

TEST(Chart, DrawsTheGridInAsciiOrUtf8) {
  auto present = three_hourly({"00", "03", "12", "15", "21"});
  check_cases({
      {"series in ASCII",
       args(kThree, {"-ou", "hour", "-pa", "chart"}),
       present,
       {},
       "00\n03\n06\n09\n12\n15\n18\n21\n",
       "chart: # present, . missing; one row per day\n"
       "         00 03 06 09 12 15 18 21\n"
       "20261207 ## ## .. .. ## ## .. ##\n",
       0},
      {"runs by leads in UTF-8",
       args(kRuns, {"-ou", "hour", "-pa", "leads=0:12:6,chart"}),
       grids({"2026120700_f0", "2026120700_f6", "2026120712_f12"}),
       {},
       "00\n00\n00\n12\n12\n12\n",
       "chart: \u2588 present, \u00b7 missing; one row per run\n"
       "           0  6  12\n"
       "2026120700 \u2588\u2588 \u2588\u2588 \u00b7\u00b7\n"
       "2026120712 \u00b7\u00b7 \u00b7\u00b7 \u2588\u2588\n",
       0,
       {{"LC_ALL", "C.UTF-8"}}},
  });
}

TEST(Settle, FilesStillBeingWrittenAreNotThere) {
  // The reference time is 2026-12-08 00 UTC; 00 was written an hour before, 03 a minute
  // before (still being written), 06 is empty.
  std::map<std::string, std::string> files = three_hourly({"00", "03"});
  files["d/2026120706.s"] = "";
  std::map<std::string, long> mtimes = {{"d/2026120700.s", kDay7 + 86400 - 3600},
                                        {"d/2026120703.s", kDay7 + 86400 - 60},
                                        {"d/2026120706.s", kDay7}};
  const std::vector<std::string> walk = {"-if", "thr", "-cu", "#2026120700", "-nh", "6"};
  check_cases({
      {"without settle", args(walk, {"-ou", "ex"}), files, mtimes, "exist\nexist\nexist\n", "", 0},
      {"settle=10m", args(walk, {"-ou", "ex", "-pa", "settle=10m,report"}), files, mtimes,
       "exist\nnot found\nnot found\n",
       "vekfile: 1 of 3 files found (33.3%)\nmissing: 2026120703-2026120706 (2)\n", 0},
      {"settle=30s", args(walk, {"-ou", "ex", "-pa", "settle=30s"}), files, mtimes,
       "exist\nexist\nnot found\n", "", 0},
      {"exist with settle", args(walk, {"-pa", "settle=10m,exist"}), files, mtimes,
       "d/2026120700.s\n", "", 0},
      {"la skips files that have not settled",
       {"-if", "thr", "-cu", "#2026120703la", "-pa", "settle=10m"},
       files,
       mtimes,
       "d/2026120700.s\n",
       "",
       0},
      {"la without settle",
       {"-if", "thr", "-cu", "#2026120703la"},
       files,
       mtimes,
       "d/2026120703.s\n",
       "",
       0},
  });
}

TEST(Valid, PrintsTheLatestRunThatCoversTheTime) {
  const std::vector<std::string> runs = {"-if", "mod", "-cu", "#2026120712", "-nh", "-24,12"};
  check_cases({
      {"the newest run has the lead",
       args(runs, {"-ou", "file,valid", "-pa", "leads=000:24:6,valid=2026120718"}),
       grids({"2026120700_f018", "2026120712_f006"}),
       {},
       "run/2026120712_f006.grd 18Z MON  7 DEC 26\n",
       "",
       0},
      {"the newest run lacks the file",
       args(runs, {"-ou", "file,label", "-pa", "leads=000:24:6,valid=2026120718"}),
       grids({"2026120700_f018", "2026120612_f030"}),
       {},
       "run/2026120700_f018.grd 18 hour  valid 18Z MON  7 DEC 26\n",
       "",
       0},
      {"a file at the minimum size does not count",
       args(runs, {"-ou", "file", "-pa", "leads=000:24:6,valid=2026120718"}),
       grids({"2026120700_f018"}, {"2026120712_f006"}),
       {},
       "run/2026120700_f018.grd\n",
       "",
       0},
      {"a lead that is not in the list does not count",
       args(runs, {"-ou", "file", "-pa", "leads=000:12:6,valid=2026120718"}),
       grids({"2026120700_f018", "2026120706_f012"}),
       {},
       "",
       "",
       0},
      // The run of 12 UTC on the 6th would need lead 30: it is no candidate.
      {"none qualifies",
       args(runs, {"-ou", "file", "-pa", "leads=000:24:6,valid=2026120718,report"}),
       {},
       {},
       "",
       "vekfile: 0 of 2 files found (0.0%)\nmissing: 2026120700-2026120712 (2)\n",
       0},
      {"none qualifies, with status",
       args(runs, {"-ou", "file", "-pa", "leads=000:24:6,valid=2026120718,status"}),
       {},
       {},
       "",
       "",
       1},
      {"valid needs leads",
       args(runs, {"-pa", "valid=2026120718"}),
       {},
       {},
       "",
       "vekfile: valid= needs leads= (the leads a run has)\n",
       2},
      {"a time that cannot be read",
       args(runs, {"-pa", "leads=0,valid=20261207"}),
       {},
       {},
       "",
       "vekfile: valid=20261207: not a time YYYYMMDDHH or YYYYMMDDHHNN\n",
       2},
  });
}

// ---- Waiting, with a writer process

// A child that makes `path` (with its directories) after `delay_ms`; killed and reaped when
// the test ends.
class Writer {
 public:
  Writer(const std::string& path, int delay_ms) {
    pid_ = fork();
    if (pid_ == 0) {
      usleep(static_cast<useconds_t>(delay_ms) * 1000);
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
      if (FILE* f = fopen(path.c_str(), "w")) {
        fputs("obs\n", f);
        fclose(f);
      }
      _exit(0);
    }
  }
  ~Writer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

 private:
  pid_t pid_ = -1;
};

TEST(Wait, PrintsOnceTheFilesAreThere) {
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
    write_file(dir.file(std::string(row.target).replace(strlen(row.target) - 4, 2, "00")), "obs\n");
    Writer writer(dir.file(row.target), 300);
    vektest::Run run;
    run.args = {"-if", row.type, "-cu",     "#2026120700", "-nh",
                "3",   "-ou",    "hour,ex", "-pa",         row.words};
    run.env = row.env;
    run.env["vekcurtime"] = "2026120800";
    run.cwd = dir.path();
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

TEST(Wait, TimesOutWithStatusFour) {
  check_cases({
      {"time-out prints the lines as they stand",
       args(kThree, {"-ou", "hour,ex", "-nh", "6", "-pa", "wait=0.3"}),
       three_hourly({"00"}),
       {},
       "00 exist\n03 not found\n06 not found\n",
       "vekfile: wait timed out, 2 of 3 files still missing\n",
       4},
      {"valid waits for one run",
       args(kRuns, {"-ou", "file", "-pa", "leads=0:12:6,valid=2026120718,wait=0.3"}),
       {},
       {},
       "",
       "vekfile: wait timed out, no run that covers the valid time has its file (1 looked at)\n",
       4},
      {"with need the higher status wins",
       args(kThree, {"-ou", "hour", "-nh", "3", "-pa", "wait=0.2,need=100"}),
       three_hourly({"00"}),
       {},
       "00\n03\n",
       "vekfile: wait timed out, 1 of 2 files still missing\n"
       "vekfile: 1 of 2 files found (50.0%)\nmissing: 2026120703 (1)\n",
       4},
  });
}

TEST(Wait, SignalsEndItPromptly) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    write_file(dir.file("name_conv"), kConventions);
    std::string out = dir.file("out"), err = dir.file("err");
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(o, 1);
      dup2(e, 2);
      const char* argv[] = {VEKFILE_BIN, "-if",  "thr", "-cu",     "#2026120700",
                            "-ou",       "hour", "-pa", "wait=60", nullptr};
      const char* envp[] = {"PATH=/usr/bin:/bin", "vekdefault=.vekdef", "HOME=/nonexistent",
                            nullptr};
      execve(VEKFILE_BIN, const_cast<char**>(argv), const_cast<char**>(envp));
      _exit(127);
    }
    usleep(300 * 1000);
    kill(pid, sig);
    int st = 0;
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
