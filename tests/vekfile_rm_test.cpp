// Command-line tests of deleting files ("rm"/"del"): a file is removed only when its name
// stands for a date the program really has, keys and spans that do not fit stop the run,
// walks stay inside the years 1 to 9999, cu/la words need the request grammar, labels that
// begin with "del" stay labels, type none gives no file for a request, a signal ends the walk
// without losing a line, and paths that cannot be examined are reported.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>

#include "test_util.h"
#include "vek/vek.h"

namespace {

using vektest::expect_cli_result;
using vektest::run_cli_case;
using vektest::RunResult;
using vektest::TempDir;
using vektest::write_file;
namespace fs = std::filesystem;

// A surface convention under the data directory, an ensemble convention keyed by model,
// and the files an adversary would like to see deleted. "loop" is a symbolic link to itself.
const std::vector<std::string> kFiles = {
    "data/sfc/1980010100_sao.dat",
    "data/sfc/2026010100_sao.dat",
    "data/sfc/2026120700_sao.dat",
    "data/ens/ecmwf_ensemble_member_numbr_1_2026120800.grd",
    "filename",
};

// Each case builds its own store, so a file deleted in one case is back for the next. In the
// convention file, ens names a file by the key x, then the date. With "-d data" the names begin
// "data/sfc/" and "data/ens/"; without -d they begin "./sfc/".
struct Store {
  TempDir dir;
  Store() {
    write_file(dir.file("name_conv"),
               "sfc %D/sfc/%Y%m%d%h_sao.dat\n"
               "ens %D/ens/%x_%Y%m%d%h.grd\n");
    for (const std::string& f : kFiles) write_file(dir.file(f), "data");
    // The relative target is the link's own name, so every path through "loop" fails with too many
    // levels of symbolic links; the tests pass "-d loop" to reach that failure.
    fs::create_symlink("loop", dir.file("loop"));
  }
  // The fixture's files that are gone.
  std::vector<std::string> removed() const {
    // Only the names in kFiles are checked, in their listed order, so a case can compare this
    // result with an ordered vector; the link and the convention file are never counted.
    std::vector<std::string> gone;
    for (const std::string& f : kFiles)
      if (!fs::exists(dir.file(f))) gone.push_back(f);
    return gone;
  }
};

// "{dir}" in a text stands for the temporary directory.
std::string in_dir(std::string text, const std::string& dir) {
  // Each pass searches again from the start of the text, so every "{dir}" is replaced; 5 is the
  // length of "{dir}".
  for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

// A run against a fresh store, and the files of the store it must delete.
struct RmCase {
  vektest::CliCase run{};
  // Left empty, it demands that the run delete none of the fixture's files.
  std::vector<std::string> removed{};
};

// "{dir}" in the arguments and the expected texts stands for the store's directory.
void check_cases(const std::vector<RmCase>& cases) {
  for (const RmCase& rc : cases) {
    // Names the case in any failure message, because many cases run inside one test.
    SCOPED_TRACE(rc.run.name);
    Store store;
    vektest::CliCase c = rc.run;
    // The substitution covers the arguments and both expected texts, so absolute names like
    // "{dir}/data/sfc/..." match the store made for this case.
    for (std::string& a : c.args) a = in_dir(a, store.dir.path());
    c.out = in_dir(c.out, store.dir.path());
    c.err = in_dir(c.err, store.dir.path());
    // vekcurtime is fixed at 2026120800, so "cu" means 2026-12-08 00 h and "la" searches back from
    // there; the relative "data/..." names only resolve because the run takes place in the store's
    // directory.
    expect_cli_result(c, run_cli_case(c, store.dir.path(), {{"vekcurtime", "2026120800"}}));
    // The deletions are checked after the output, so a case that prints the right lines but
    // deletes the wrong file still fails.
    EXPECT_EQ(store.removed(), rc.removed);
  }
}

const std::string kSfc = "%D/sfc/%Y%m%d%h_sao.dat";
// Its first 29 characters, "ecmwf_ensemble_member_numbr_1", are exactly the key in the fixture's
// ens file name.
const std::string kLongKey = "ecmwf_ensemble_member_numbr_12";  // 30 characters
// One message is shared by every case and row that walks or names a date beyond the allowed years.
const std::string kOutsideYears = "vekfile: a date outside the years 1 to 9999 has no name\n";

// A name that the sfc template cannot read still produces printed lines, but each one says "not
// removed" and the fixture keeps every file. Only a name the template reads (2026120700) is
// deleted. An "@" name and a name under type none are deleted as given. The same refusal turns
// into status 1 only with "-pa status"; without rm, nothing is written to standard error.
TEST(Removal, OnlyNamesOfADateTheProgramHas) {
  check_cases({
      // Removed 1980010100, a date made up for a name with none.
      {.run = {.name = "a name that does not decode",
               .args = {"-if", "sfc", "-d", "data", "-nh", "3", "-ou", "file,rm", "notadate"},
               .out = "data/sfc/1980010100_sao.dat not removed\n",
               .err = "vekfile: notadate cannot be read by the template " + kSfc +
                      ": nothing removed\n",
               .status = 0}},
      // Removed 2026010100: the month O3 is no number, so the walk began on 1 January.
      {.run = {.name = "a letter O in the month",
               .args = {"-if", "sfc", "-d", "data", "-nh", "48", "-ou", "file,rm",
                        "{dir}/data/sfc/2026O3051200"},
               .out = "data/sfc/2026010100_sao.dat not removed\ndata/sfc/2026010203_sao.dat not "
                      "removed\n",
               .err = "vekfile: {dir}/data/sfc/2026O3051200 cannot be read by the template " +
                      kSfc + ": nothing removed\n",
               .status = 0}},
      {.run = {.name = "in a list only the unread name is refused",
               .args = {"-if", "sfc", "-d", "data", "-ou", "file,rm", "{dir}/data/sfc/2026O3051200",
                        "{dir}/data/sfc/2026120700_sao.dat"},
               .out = "{dir}/data/sfc/2026O3051200 not removed\n{dir}/data/sfc/2026120700_sao.dat "
                      "removed\n",
               .err = "vekfile: {dir}/data/sfc/2026O3051200 cannot be read by the template " +
                      kSfc + ": nothing removed\n",
               .status = 0},
       .removed = {"data/sfc/2026120700_sao.dat"}},
      {.run = {.name = "printing without rm is unchanged and quiet",
               .args = {"-if", "sfc", "-d", "data", "-nh", "3", "-ou", "file", "notadate"},
               .out = "data/sfc/1980010100_sao.dat\n",
               .err = "",
               .status = 0}},
      {.run = {.name = "with status a refused deletion is a failure",
               .args = {"-if", "sfc", "-d", "data", "-pa", "status", "-ou", "file,rm", "notadate"},
               .out = "data/sfc/date not removed\n",
               .err = "vekfile: notadate cannot be read by the template " + kSfc +
                      ": nothing removed\n",
               .status = 1}},
      {.run = {.name = "a dry run says the same",
               .args = {"-if", "sfc", "-d", "data", "-nh", "3", "-pa", "dry", "-ou", "file,rm",
                        "notadate"},
               .out = "data/sfc/1980010100_sao.dat not removed\n",
               .err = "vekfile: notadate cannot be read by the template " + kSfc +
                      ": nothing removed\n",
               .status = 0}},
      {.run = {.name = "an @name is the user's own",
               .args = {"-if", "sfc", "-ou", "rm", "@filename"},
               .out = "removed\n",
               .err = "",
               .status = 0},
       .removed = {"filename"}},
      {.run = {.name = "with type none a name is the user's own",
               .args = {"-if", "none", "-ou", "rm", "filename"},
               .out = "removed\n",
               .err = "",
               .status = 0},
       .removed = {"filename"}},
  });
}

// A key over 29 characters, given by option or inside the type after ':', ends the run with status
// 2 before any name is printed. Because a 29-character cut of kLongKey is the fixture's member
// name, the empty removed list proves that nothing was cut and deleted. When two keys are too
// long, both are reported, level before variable. The last case shows that exactly 29 characters
// are accepted and delete that file.
TEST(Removal, KeysThatDoNotFitStopTheRun) {
  check_cases({
      // Removed the file of member numbr_1: the key was cut to 29 characters.
      {.run = {.name = "model",
               .args = {"-if", "ens", "-d", "data", "-cu", "#2026120800", "-mo", kLongKey, "-ou",
                        "file,rm"},
               .out = "",
               .err =
                   "vekfile: model (key x) longer than 29 characters refused: " + kLongKey + "\n",
               .status = 2}},
      {.run = {.name = "key set in the type",
               .args = {"-if", "ens:x=" + kLongKey, "-d", "data", "-cu", "#2026120800", "-ou",
                        "file,rm"},
               .out = "",
               .err = "vekfile: key x longer than 29 characters refused: " + kLongKey + "\n",
               .status = 2}},
      {.run = {.name = "level and variable, each named",
               .args = {"-if", "ens", "-le", kLongKey, "-va", kLongKey, "-cu", "#2026120800", "-ou",
                        "rm"},
               .out = "",
               .err = "vekfile: level (key l) longer than 29 characters refused: " + kLongKey +
                      "\nvekfile: variable (key v) longer than 29 characters refused: " + kLongKey +
                      "\n",
               .status = 2}},
      {.run = {.name = "29 characters fit",
               .args = {"-if", "ens", "-d", "data", "-cu", "#2026120800", "-mo",
                        kLongKey.substr(0, 29), "-ou", "file,rm"},
               .out = "data/ens/ecmwf_ensemble_member_numbr_1_2026120800.grd removed\n",
               .err = "",
               .status = 0},
       .removed = {"data/ens/ecmwf_ensemble_member_numbr_1_2026120800.grd"}},
  });
}

// The walk stops at the edge of year 9999 with kOutsideYears and status 0. A first name before
// year 1 prints no lines at all. A walk that is too long is refused with status 2 before it
// starts. In the last two cases the step is 10 hours, as the printed 00, 10 and 20 h show.
// 99,999,990 / 10 + 1 = 10,000,000 names are walked, and 100,000,000 / 10 + 1 = 10,000,001 are
// refused. Only three names fit before year 9999 ends.
TEST(Removal, WalksStayInsideTheYearsAndSpansAreBounded) {
  check_cases({
      // Removed 2026120700: year 20260 was written 2026.
      {.run = {.name = "a step past 9999 ends the walk",
               .args = {"-if", "sfc", "-d", "data", "-cu", "#2026120800", "-nh",
                        "159835944,159835944", "-ou", "file,date,year,rm"},
               .out = "data/sfc/2026120800_sao.dat 00Z  8 DEC 26 2026 not found\n",
               .err = kOutsideYears,
               .status = 0}},
      {.run = {.name = "a first name before year 1 prints nothing",
               .args = {"-if", "sfc", "-d", "data", "-cu", "#2026120800", "-nh",
                        "-159835944,159835944", "-ou", "file,rm"},
               .out = "",
               .err = kOutsideYears,
               .status = 0}},
      // Clamped to 2^31 names before.
      {.run =
           {.name = "a huge span is refused",
            .args = {"-if", "sfc", "-d", "data", "-cu", "#2026120800", "-nh", "1000000000000",
                     "-ou", "rm"},
            .out = "",
            .err =
                "vekfile: a span of 2147483648 names refused: at most 10000000 names are walked\n",
            .status = 2}},
      {.run = {.name = "10,000,001 names are refused",
               .args = {"-if", "sfc", "-cu", "#9999123100", "-nh", "100000000,10", "-ou", "rm"},
               .out = "",
               .err =
                   "vekfile: a span of 10000001 names refused: at most 10000000 names are walked\n",
               .status = 2}},
      {.run = {.name = "10,000,000 names are walked, up to the end of 9999",
               .args = {"-if", "sfc", "-cu", "#9999123100", "-nh", "99999990,10"},
               .out =
                   "./sfc/9999123100_sao.dat\n./sfc/9999123110_sao.dat\n./sfc/9999123120_sao.dat\n",
               .err = kOutsideYears,
               .status = 0}},
  });
}

TEST(Removal, CuAndLaWordsNeedTheRequestGrammar) {
  // Every case of a name the template cannot read ends its message with this suffix.
  const std::string unread = ": nothing removed\n";
  // Only whole request words count as requests. "labels.txt" is a file name, and since the
  // template cannot read it, nothing is removed. "Current" is now, 2026120800. "la" is the latest
  // existing file, 2026120700. "cu-24" is 24 hours before 2026-12-08 00 h, the same file, and
  // "del" removes it like "rm".
  check_cases({
      // Removed the latest surface file.
      {.run = {.name = "labels.txt is a file name",
               .args = {"-if", "sfc", "-d", "data", "-ou", "file,rm", "labels.txt"},
               .out = "data/sfc/ls.txt not removed\n",
               .err = "vekfile: labels.txt cannot be read by the template " + kSfc + unread,
               .status = 0}},
      {.run = {.name = "current.dat and cu_sfc.dat are file names, Current is now",
               .args = {"-if", "sfc", "-d", "data", "-ou", "file", "current.dat", "cu_sfc.dat",
                        "Current"},
               .out = "data/sfc/ent.dat\ndata/sfc/fc.dat\ndata/sfc/2026120800_sao.dat\n",
               .err = "",
               .status = 0}},
      {.run = {.name = "la is still the latest file",
               .args = {"-if", "sfc", "-d", "data", "-ou", "file,rm", "la"},
               .out = "data/sfc/2026120700_sao.dat removed\n",
               .err = "",
               .status = 0},
       .removed = {"data/sfc/2026120700_sao.dat"}},
      {.run = {.name = "cu-24 is still a request",
               .args = {"-if", "sfc", "-d", "data", "-ou", "file,del", "cu-24"},
               .out = "data/sfc/2026120700_sao.dat removed\n",
               .err = "",
               .status = 0},
       .removed = {"data/sfc/2026120700_sao.dat"}},
  });
}

// An output word that starts with "del" but holds a % field is printed as a label: %h gives 00 and
// %y gives 26 for 2026120700. Without a field, "delay" is still taken as a deletion and removes
// the file.
TEST(Removal, DelWithAFieldIsALabel) {
  check_cases({
      // Removed the file: Delayed-%h was taken for "del".
      {.run = {.name = "Delayed-%h and DEL%y are labels",
               .args = {"-if", "sfc", "-d", "data", "-cu", "#2026120700", "-ou",
                        "file,Delayed-%h,DEL%y"},
               .out = "data/sfc/2026120700_sao.dat Delayed-00 DEL26\n",
               .err = "",
               .status = 0}},
      {.run = {.name = "delay without a field still deletes",
               .args = {"-if", "sfc", "-d", "data", "-cu", "#2026120700", "-ou", "file,delay"},
               .out = "data/sfc/2026120700_sao.dat removed\n",
               .err = "",
               .status = 0},
       .removed = {"data/sfc/2026120700_sao.dat"}},
  });
}

TEST(Removal, TypeNoneGivesNoFileForARequest) {
  const std::string warning =
      "vekfile: no file for the request \"la\": type none has no template\n";
  // Type none has no template, so a request ("-cu la", batch mode or a series) cannot build a file
  // name. The run warns, exits 0 and leaves the fixture's "filename" in place.
  check_cases({
      // Removed ./filename, the placeholder of a name that could not be built.
      {.run = {.name = "-cu la",
               .args = {"-if", "none", "-cu", "la", "-ou", "file,rm"},
               .out = "",
               .err = warning,
               .status = 0}},
      {.run = {.name = "batch mode",
               .args = {"-if", "none", "-ba", "-ou", "file,rm"},
               .out = "",
               .err = warning,
               .status = 0}},
      {.run = {.name = "a series",
               .args = {"-if", "none", "-cu", "la", "-nh", "3", "-ou", "rm"},
               .out = "",
               .err = warning,
               .status = 0}},
  });
}

TEST(Removal, PathsThatCannotBeExaminedAreReported) {
  // Expected once per run in each case, however many names pass through the link.
  const std::string loop = "vekfile: cannot examine loop: Too many levels of symbolic links\n";
  // "-nh 1" from 2026120700 gives two names, 00 and 01 h; both are "not found" with size -1, yet
  // the link error appears only once. With "-pa status", the failed removal adds its own message
  // after the examine error and sets status 1. The exist parameter prints nothing, since no file
  // can be seen.
  check_cases({
      {.run = {.name = "once per reason and path, still not found",
               .args = {"-if", "sfc", "-d", "loop", "-cu", "#2026120700", "-nh", "1", "-ou",
                        "file,ex,size"},
               .out = "loop/sfc/2026120700_sao.dat not found -1\nloop/sfc/2026120701_sao.dat not "
                      "found -1\n",
               .err = loop,
               .status = 0}},
      {.run = {.name = "la does not end silently",
               .args = {"-if", "sfc", "-d", "loop", "-cu", "la", "-ou", "file,ex"},
               .out = "loop/sfc/2026111704_sao.dat not found\n",
               .err = loop,
               .status = 0}},
      {.run = {.name = "with status, a deletion that cannot be examined fails",
               .args = {"-if", "sfc", "-d", "loop", "-pa", "status", "-cu", "#2026120700", "-ou",
                        "file,rm"},
               .out = "loop/sfc/2026120700_sao.dat not removed\n",
               .err = loop + "vekfile: unable to remove loop/sfc/2026120700_sao.dat: Too many "
                             "levels of symbolic "
                             "links\n",
               .status = 1}},
      {.run = {.name = "the exist parameter",
               .args = {"-if", "sfc", "-d", "loop", "-pa", "exist", "-cu", "#2026120700"},
               .out = "",
               .err = loop,
               .status = 0}},
  });
}

// The run's record: what cannot be examined, a search that finds nothing, and a refused
// deletion are failures; a file that is simply missing is not one of them.
TEST(Removal, FailuresAreNoted) {
  // Runs the library in process, so the noted failures can be read back directly instead of
  // through an exit status.
  TempDir dir;
  fs::create_symlink("loop", dir.file("loop"));
  // Fixes the current time for the "la#3" row, as the runs above do through the environment.
  vektest::EnvOverride now("vekcurtime", "2026120800");
  struct Row {
    const char* name;
    std::string type;
    std::function<void()> act;
    // Whether the row's call must note exactly one failure.
    bool failure;
  } rows[] = {
      {"missing file", "none", [&] { FILE_exist(dir.file("nothing").c_str()); }, false},
      {"through a loop", "none", [&] { FILE_size(dir.file("loop/x").c_str()); }, true},
      {"la finds nothing", "@" + dir.file("%Y%m%d%h.x"),
       [] {
         // FILE_set_current writes the built name here; only the noted failure is checked.
         char out[FILE_NAME_LEN];
         FILE_set_current("la#3", out);
       },
       true},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clears the file and status state, so a failure noted by an earlier row is not counted again.
    FILE_reset();
    STATUS_reset();
    // Makes a writable copy of the type, ending in '\0', for FILE_set_name.
    std::vector<char> type(row.type.begin(), row.type.end());
    type.push_back('\0');
    // Collects the messages the calls print, so they do not reach the test's own output.
    vektest::capture([&] {
      FILE_set_name(type.data());
      row.act();
    });
    // A missing file must note nothing, while the loop and the empty "la" search must each note
    // exactly one failure.
    EXPECT_EQ(STATUS_noted(STATUS_FAILURE), row.failure ? 1 : 0);
  }
  // Clears the state once more, so later tests in the same process start without this test's
  // failures.
  FILE_reset();
  STATUS_reset();
}

// Year 20260 was written 2026, and a year below 1 as the "0000" of an unknown year.
TEST(Removal, NamesOnlyForTheYearsOneTo9999) {
  struct Row {
    int year;
    int result;
    const char* name;
  } rows[] = {
      {1, 0, "0001030512.x"},
      {9999, 0, "9999030512.x"},
      {VEK_MISSING, 0, "0000030512.x"},
      {0, -1, ""},
      {-16208, -1, ""},
      {10000, -1, ""},
      {20260, -1, ""},
  };
  // Each row names a file from a Date with month 3, day 5 and hour 12, using the template
  // @%Y%m%d%h.x. Years 1 and 9999 give four-digit years and result 0. VEK_MISSING gives the year
  // "0000". Years 0, -16208, 10000 and 20260 give result -1, an empty name and kOutsideYears.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.year);
    FILE_reset();
    char type[] = "@%Y%m%d%h.x";
    // It starts as "old", so a refused year must empty it; if it were left unchanged the
    // comparison would fail.
    char out[FILE_NAME_LEN] = "old";
    Date date = {row.year, 3, 5, 65, 2, 12, 0, 0};
    int result = 0;
    std::string err = vektest::capture([&] {
                        FILE_set_name(type);
                        result = FILE_set_date(&date, out);
                      }).err;
    EXPECT_EQ(result, row.result);
    EXPECT_STREQ(out, row.name);
    // The message appears only for a refused year.
    EXPECT_EQ(err, row.result < 0 ? kOutsideYears : "");
  }
  FILE_reset();
}

// A request is "cu"/"Current" or "la", in any case, with offsets such as -6, +1d or #24 after it,
// or any text after '#'. Any trailing text that is not such an offset makes the word a name:
// "cu-x", "la#24x", "cu_sfc.dat". The empty word is a name too.
TEST(RequestGrammar, WholeWordsOnly) {
  struct Row {
    const char* word;
    int request;
  } rows[] = {
      {"cu", 1},          {"CU", 1},         {"Current", 1},   {"cu-6", 1},      {"cu+1d", 1},
      {"Cu-1d2:00", 1},   {"cu+la", 1},      {"cu-6la-1d", 1}, {"la", 1},        {"LA", 1},
      {"la#24", 1},       {"la-3", 1},       {"#20240305", 1}, {"#anything", 1}, {"labels.txt", 0},
      {"current.dat", 0}, {"cu_sfc.dat", 0}, {"cu-x", 0},      {"last", 0},      {"la#24x", 0},
      {"currently", 0},   {"sfc.dat", 0},    {"", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(FILE_is_request(row.word), row.request);
  }
}

// ---- Runs that need more than a finished program: a pipe read while it runs, or another user

/// Start the program in `cwd` with `args`, standard output to `out_fd`, standard error to
/// `err_path`; as user and group `uid` when given. Returns the process id.
pid_t start(const std::string& cwd, const std::vector<std::string>& args, int out_fd,
            const std::string& err_path, std::optional<uid_t> uid = std::nullopt) {
  // The parent returns at once with the child's id; the child's stdin, stdout and stderr are
  // redirected, and then it runs the program.
  pid_t pid = fork();
  if (pid != 0) return pid;
  int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int in = open("/dev/null", O_RDONLY);
  dup2(in, 0);
  dup2(out_fd, 1);
  dup2(err, 2);
  // A failed chdir exits with 126, a failed user switch with 125 and a failed execve with 127.
  // This keeps those failures apart from the program's own statuses; the caller skips on 125.
  if (chdir(cwd.c_str()) != 0) _exit(126);
  // Supplementary groups are dropped and the group is set before the user, because once setuid
  // gives up root the group can no longer be changed. The group id reuses the number of the user
  // id.
  if (uid && (setgroups(0, nullptr) != 0 || setgid(*uid) != 0 || setuid(*uid) != 0)) _exit(125);
  // A small fixed environment: HOME is the run's directory, the defaults file is named relative to
  // it, and the current time is fixed.
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + cwd, "vekdefault=.vekdef",
                                  "vekcurtime=2026120800"};
  // Sanitizer settings of the test process are passed on, so an instrumented program keeps them.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = getenv(name)) env.push_back(std::string(name) + "=" + v);
  std::vector<char*> argv{const_cast<char*>(VEKFILE_BIN)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // The pointers point into env, which lives until execve replaces the process.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  execve(VEKFILE_BIN, argv.data(), envp.data());
  _exit(127);
}

// Counts only finished lines; a partial line at the end of the text is not counted.
size_t lines_in(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

int wait_status(pid_t pid) {
  int st = 0;
  waitpid(pid, &st, 0);
  // Maps an exit code through unchanged and a death by signal to 128 plus its number. For SIGTERM
  // (15) that gives 143, and for SIGINT (2) it gives 130; a program that exits with that same code
  // passes just as well.
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// Lost before: of 2,431 files deleted under SIGTERM, only 2,267 lines reached the output.
TEST(RemovalRecord, ASignalEndsTheWalkWithEveryDeletionOnRecord) {
  // Names one file per hour from 2024010100; "-nh" 2430 walks 2431 names, so the walk covers every
  // file.
  constexpr size_t kFileCount = 2431;
  constexpr size_t kLinesBeforeSignal = 100;
  struct Row {
    const char* name;
    int sig;
    int status;
  } rows[] = {{"SIGTERM", SIGTERM, 143}, {"SIGINT", SIGINT, 130}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    // The convention file holds no type; the run names its template directly with "@%Y%m%d%h.dat".
    write_file(dir.file("name_conv"), "# none\n");
    for (size_t h = 0; h < kFileCount; ++h) {
      // 1704067200 plus h hours; gmtime_r and strftime format it in UTC as YYYYMMDDHH, matching
      // the template's %Y%m%d%h.
      std::time_t t = 1704067200 + static_cast<std::time_t>(h) * 3600;  // hourly from 2024010100
      char name[32];
      std::tm parts{};
      gmtime_r(&t, &parts);
      std::strftime(name, sizeof name, "%Y%m%d%H.dat", &parts);
      write_file(dir.file(name), "data");
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // A small pipe: the program cannot run far ahead of the reader, so the signal comes
    // in the middle of the walk.
    fcntl(fds[0], F_SETPIPE_SZ, 4096);
    pid_t pid = start(dir.path(),
                      {"-if", "@%Y%m%d%h.dat", "-cu", "#2024010100", "-nh",
                       std::to_string(kFileCount - 1), "-ou", "file,rm"},
                      fds[1], dir.file("err"));
    // The parent closes its write end, so that read returns 0 once the child has exited.
    close(fds[1]);
    // Counts only ".dat" names; the "err" file and the convention file in the same directory are
    // not counted.
    auto files_left = [&] {
      size_t left = 0;
      for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().extension() == ".dat") ++left;
      return left;
    };
    std::string out;
    char buf[512];
    bool signalled = false;
    for (ssize_t got; (got = read(fds[0], buf, sizeof buf)) > 0;) {
      out.append(buf, static_cast<size_t>(got));
      if (!signalled && lines_in(out) >= kLinesBeforeSignal) {
        // Let the program run until the full pipe holds it: then it has deleted files whose
        // lines are still on their way, which a buffered walk would lose.
        for (size_t before = 0, stable = 0; stable < 3; usleep(20000)) {
          size_t now = files_left();
          stable = now == before ? stable + 1 : 0;
          before = now;
        }
        // Sent once, after at least 100 lines have been read; reading then continues until the
        // pipe is empty and closed.
        kill(pid, row.sig);
        // A moment for the signal to act before the pipe is drained: a writer woken by the
        // reader could otherwise get its buffer out first.
        usleep(100000);
        signalled = true;
      }
    }
    close(fds[0]);
    // The expected status is 128 plus the signal number, as wait_status maps it.
    EXPECT_EQ(wait_status(pid), row.status);
    size_t lines = lines_in(out);
    size_t removed_lines = 0;
    // Counts each " removed\n"; moving one character past a match makes the next search start
    // after it.
    for (size_t at = 0; (at = out.find(" removed\n", at)) != std::string::npos; ++at)
      ++removed_lines;
    size_t left = files_left();
    // Every line must be a finished "removed" line, with no cut line and no other text.
    EXPECT_EQ(removed_lines, lines) << "every line is a whole removed line";
    // Every deleted file must have its line: the count of deleted files is the number made minus
    // the number left.
    EXPECT_EQ(removed_lines, kFileCount - left) << "one line for each file deleted";
    EXPECT_GE(lines, kLinesBeforeSignal);
    // Some files must remain, which shows that the signal ended the walk before the last name.
    EXPECT_GT(left, 0u) << "the walk ended early";
    EXPECT_EQ(vektest::read_file(dir.file("err")), "");
  }
}

// Before, every file was "not found -1" and "la" ended 500 intervals back in silence.
TEST(RemovalRecord, AnUnreadableDirectoryIsNotTakenForAnEmptyOne) {
  // Root reads every directory, so the program runs as nobody; another user makes the
  // directory unreadable to itself.
  const bool root = geteuid() == 0;
  // 65534 is used as both user and group id when the test runs as root.
  const std::optional<uid_t> as = root ? std::optional<uid_t>(65534) : std::nullopt;
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    std::string err;
  } rows[] = {
      {"ex and size",
       {"-if", "sfc", "-d", "data", "-cu", "#2026120700", "-nh", "1", "-ou", "file,ex,size"},
       "data/sfc/2026120700_sao.dat not found -1\ndata/sfc/2026120701_sao.dat not found -1\n",
       "vekfile: cannot examine data/sfc: Permission denied\n"},
      {"la",
       {"-if", "sfc", "-d", "data", "-cu", "la", "-ou", "file,ex"},
       "data/sfc/2026111704_sao.dat not found\n",
       "vekfile: cannot examine data/sfc: Permission denied\n"},
      {"rm",
       {"-if", "sfc", "-d", "data", "-cu", "#2026120700", "-ou", "file,rm"},
       "data/sfc/2026120700_sao.dat not removed\n",
       "vekfile: cannot examine data/sfc: Permission denied\n"
       "vekfile: unable to remove data/sfc/2026120700_sao.dat: Permission denied\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Store store;
    // Others may read and enter the store's top directory, so the program, when it runs as 65534,
    // can reach data/ but not data/sfc.
    fs::permissions(store.dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
    const std::string sfc = store.dir.file("data/sfc");
    // As root, owner_all leaves the root-owned sfc closed to user 65534. Otherwise no permission
    // at all closes it to its own owner.
    fs::permissions(sfc, root ? fs::perms::owner_all : fs::perms::none);
    TempDir io;
    std::string out_path = io.file("out");
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = start(store.dir.path(), row.args, out, io.file("err"), as);
    close(out);
    int status = wait_status(pid);
    // Access is restored before the skip can return, so that later steps can list and delete the
    // directory.
    fs::permissions(sfc, fs::perms::owner_all);
    if (status == 125) GTEST_SKIP() << "cannot switch to user nobody (65534) here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(vektest::read_file(out_path), row.out);
    EXPECT_EQ(vektest::read_file(io.file("err")), row.err);
    // In every row, including rm, no fixture file may be deleted.
    EXPECT_EQ(store.removed(), std::vector<std::string>{});
  }
}

}  // namespace
