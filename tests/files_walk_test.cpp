// Tests of file selection, listing and the series walk of the file-naming module: the first
// file from "filename", "current", batch mode or the prompt, the listing of available files,
// and walks of names and series of times.
#include "files_walk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_util.h"
#include "vek/date.h"
#include "vek/files.h"
#include "vek/flag.h"
#include "vek/mess.h"
#include "vek/resrc.h"

using vektest::TempDir;

namespace {

// A clean module state, a temporary directory and helpers to run the walk as the driver does.
class Walk : public ::testing::Test {
 protected:
  void SetUp() override { reset_all(); }
  void TearDown() override { reset_all(); }
  static void reset_all() {
    FILE_reset();
    RES_reset();
    MESS_reset();
    FLAG_reset(VEK_MISSING);
  }
  void set_name(const std::string& type) {
    std::vector<char> buf(type.begin(), type.end());
    buf.push_back('\0');
    FILE_set_name(buf.data());
  }
  // The "filename" values as the command line gives them: one per line.
  void filenames(const std::string& lines) {
    RES_new(VEK_MISSING, "filename", lines.c_str(), CV_strings);
  }
  // Settle the first file and start the walk from it, as the driver does.
  static void start_walk() {
    char file[FILE_NAME_LEN] = "";
    FILE_get_file_only("Enter the filename: ", file);
    Date date;
    DATE_init(&date);
    FILE_get_date(&date);
    FILE_first(&date);
  }
  // Settle the first file, then hand out every name of the walk.
  std::vector<std::string> walk() {
    start_walk();
    char file[FILE_NAME_LEN] = "";
    std::vector<std::string> names;
    while (FILE_get_next(file)) {
      FILE_reset_time();
      names.push_back(file);
    }
    return names;
  }
  // What `fn` wrote to standard output (fd 1) or standard error (fd 2).
  template <class Fn>
  std::string output_of(int fd, Fn fn) {
    std::string path = dir.file("captured.txt");
    {
      vektest::StdRedirect redirect(fd, path);
      fn();
    }
    return vektest::read_file(path);
  }
  TempDir dir;
};

std::vector<std::string> hours(const char* day, std::initializer_list<int> list,
                               const char* suffix = ".sfc") {
  std::vector<std::string> out;
  for (int h : list) {
    char buf[64];
    snprintf(buf, sizeof buf, "%s%2.2d%s", day, h, suffix);
    out.push_back(buf);
  }
  return out;
}

// ---- Spans and skips

TEST_F(Walk, SpansAndSkipsAreReadFromNumHour) {
  set_name("@%Y%m%d%h.sfc");
  struct Row {
    const char* num_hour;
    long span;
    long skip;
  } rows[] = {
      {"6", 21600, 3600},
      {"-6", -21600, 3600},
      {"24,6", 86400, 21600},
      {":30", 1800, 3600},
      {"-0:30", -1800, 3600},
      {"-1:30", -5400, 3600},
      {"12,:30", 43200, 1800},
      {"1:15,2:30", 4500, 9000},
      {"abc", 0, 3600},
      // A century of hours does not fit an int of seconds.
      {"876600", 876600L * 3600, 3600},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.num_hour);
    RES_put("num_hour", row.num_hour);
    EXPECT_EQ(FILE_num_hour(), row.span);
    EXPECT_EQ(FILE_get_skip(), row.skip);
  }
}

// ---- The walk

TEST_F(Walk, NamesOfTheFilenameListAreHandedOutInOrder) {
  set_name("@%Y%m%d%h.sfc");
  filenames("2024030512\n2024030600.sfc\n@other.dat");
  EXPECT_EQ(walk(), (std::vector<std::string>{"2024030512.sfc", "2024030600.sfc", "other.dat"}));
}

TEST_F(Walk, SeriesAroundTheFirstFile) {
  struct Row {
    const char* tmpl;
    const char* num_hour;
    std::vector<std::string> want;
  } rows[] = {
      {"%Y%m%d%h.sfc", nullptr, {"2024030512.sfc"}},
      {"%Y%m%d%h.sfc", "6", hours("20240305", {12, 13, 14, 15, 16, 17, 18})},
      {"%Y%m%d%h.sfc", "-6", hours("20240305", {6, 7, 8, 9, 10, 11, 12})},
      {"%Y%m%d%h.sfc",
       "24,6",
       {"2024030512.sfc", "2024030518.sfc", "2024030600.sfc", "2024030606.sfc", "2024030612.sfc"}},
      // A skip that is no multiple of the interval steps by the largest multiple below it.
      {"%Y%m%d%3h.sfc", "12,7", {"2024030512.sfc", "2024030518.sfc", "2024030600.sfc"}},
      {"%Y%m%d%h.sfc", "-1:30", hours("20240305", {10, 11, 12})},
      {"%Y%m%d%h.sfc", ":30", hours("20240305", {12})},
      {"%Y%m%d%h%10n.sfc", "1,:30", {"202403051200.sfc", "202403051230.sfc", "202403051300.sfc"}},
      // Without a date field the step is 100000 seconds: one name in a day.
      {"%Y%m.mon", "24", {"202403.mon"}},
      // -48 hours is rounded away from zero to two steps; the date read has no day, so the
      // reference is the 1st of the month.
      {"%Y%m.mon", "-48", {"202402.mon", "202402.mon", "202403.mon"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.tmpl) + " " + (row.num_hour ? row.num_hour : "none"));
    reset_all();
    set_name(std::string("@") + row.tmpl);
    filenames("2024030512");
    if (row.num_hour) RES_put("num_hour", row.num_hour);
    EXPECT_EQ(walk(), row.want);
  }
}

// The driver's own walk, which takes each name where it is built, hands out the names
// FILE_get_next gives, with their true lengths, and leaves the same last name and date.
TEST_F(Walk, TheDriversWalkGivesTheNamesOfFileGetNext) {
  struct Row {
    const char* tmpl;
    const char* files;
    const char* num_hour;
  } rows[] = {
      {"%Y%m%d%h.sfc", "2024030512", "30"},
      {"%Y%m%d%h.sfc", "2024030512", "-30,6"},
      {"%Y%m%d%h%10n.sfc", "2024030512", "2,:30"},
      {"%Y%j/a%h%2n%h", "2024030512", "50"},
      {"%Y%m%d%h.sfc", "2024030512\n2024030600.sfc\n@other.dat", nullptr},  // a list
      {"%Y%m%d%h.sfc", "2024030512", nullptr},                              // one name
      {"%Y%m%d%h.sfc", "9999123122", "4"},  // the walk ends at the last year
      {"", "some.dat", "3"},                // no template: the name as it stands
  };
  struct Result {
    std::vector<std::string> names;
    std::string last;
    Date date;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.tmpl) + " " + (row.num_hour ? row.num_hour : "none"));
    auto set_up = [&] {
      reset_all();
      if (row.tmpl[0] != '\0') set_name(std::string("@") + row.tmpl);
      filenames(row.files);
      if (row.num_hour) RES_put("num_hour", row.num_hour);
    };
    auto finish = [](Result& r) {
      r.last = FILE_get_filename();
      FILE_get_date(&r.date);
    };
    set_up();
    Result want;
    want.names = walk();
    finish(want);

    set_up();
    start_walk();
    Result got;
    size_t len = 0;
    while (const char* name = naming::walk_next(len)) {
      FILE_reset_time();
      EXPECT_EQ(len, std::strlen(name));
      got.names.emplace_back(name, len);
    }
    finish(got);
    EXPECT_FALSE(want.names.empty());
    EXPECT_EQ(got.names, want.names);
    EXPECT_EQ(got.last, want.last);
    EXPECT_EQ(std::memcmp(&got.date, &want.date, sizeof(Date)), 0);
  }
}

TEST_F(Walk, ACenturyOfHourlyNamesIsWalkedWhole) {
  // Spans beyond about 596,000 hours overflowed a count of seconds held in an int.
  set_name("@%Y%m%d%h.sfc");
  filenames("2000010100");
  RES_put("num_hour", "876600");
  char file[FILE_NAME_LEN];
  FILE_get_file_only("", file);
  Date date;
  FILE_get_date(&date);
  FILE_first(&date);
  long count = 0;
  std::string first, last;
  while (FILE_get_next(file)) {
    if (count++ == 0) first = file;
    last = file;
  }
  EXPECT_EQ(count, 876601);
  EXPECT_EQ(first, "2000010100.sfc");
  EXPECT_EQ(last, "2100010100.sfc");
}

TEST_F(Walk, NeighboursReferToTheStartOfTheSeries) {
  set_name("@%Y%m%d%h.sfc");
  filenames("2024030512");
  RES_put("num_hour", "-3");
  std::vector<std::string> names = walk();
  ASSERT_EQ(names.size(), 4u);
  char file[FILE_NAME_LEN];
  EXPECT_EQ(FILE_next_file(file), 1);
  EXPECT_STREQ(file, "2024030510.sfc");
  EXPECT_EQ(FILE_prev_file(file), 1);
  EXPECT_STREQ(file, "2024030508.sfc");
}

TEST_F(Walk, CurrentRequestsInFilenameWalkASeries) {
  vektest::EnvOverride now("vekcurtime", "2024030514");
  set_name("@%Y%m%d%h.sfc");
  filenames("cu-1");
  RES_put("num_hour", "-2");
  EXPECT_EQ(walk(), hours("20240305", {11, 12, 13}));
}

TEST_F(Walk, RefusedNamesAreNeverHandedOut) {
  set_name("@%Y%m%d%h.sfc");
  filenames("2024030512\n" + std::string(200, 'n') + "\n2024030513");
  std::vector<std::string> names;
  std::string err = output_of(2, [&] { names = walk(); });
  EXPECT_EQ(names, hours("20240305", {12, 13}));
  EXPECT_NE(err.find("name longer than 159 characters refused"), std::string::npos);
  // A series whose names cannot be made ends at once.
  reset_all();
  set_name("@%x%x%x%x%x%x_%Y%m%d%h");
  FILE_set_key('x', std::string(29, 'k').c_str());
  RES_put("current", "");
  RES_put("num_hour", "3");
  err = output_of(2, [&] { names = walk(); });
  EXPECT_TRUE(names.empty());
}

// ---- Settling the first file

TEST_F(Walk, FirstFileFromCurrentOrBatchMode) {
  vektest::EnvOverride now("vekcurtime", "2024030514");
  set_name("@" + dir.path() + "/%Y%m%d%h.sfc");
  vektest::write_sized_file(dir.file("2024030511.sfc"), 10);
  char file[FILE_NAME_LEN];
  RES_put("current", "-3");
  std::string out = output_of(1, [&] { EXPECT_EQ(FILE_get_file_only("", file), 1); });
  EXPECT_EQ(std::string(file), dir.file("2024030511.sfc"));
  EXPECT_EQ(out, "Current filename: " + dir.file("2024030511.sfc") + "\n");
  RES_put("current", "-2");
  EXPECT_EQ(FILE_get_file_only("", file), 0);
  EXPECT_EQ(std::string(file), dir.file("2024030512.sfc"));
  RES_reset();
  FLAG_set(19, 1);
  EXPECT_EQ(FILE_get_file_only("", file), 1);
  EXPECT_EQ(std::string(file), dir.file("2024030511.sfc"));
}

TEST_F(Walk, FirstFileFromFilenameReportsExistence) {
  set_name("@" + dir.path() + "/%Y%m%d%h.sfc");
  vektest::write_sized_file(dir.file("2024030511.sfc"), 10);
  char file[FILE_NAME_LEN];
  filenames(dir.file("2024030511.sfc"));
  EXPECT_EQ(FILE_get_file_only("", file), 1);
  EXPECT_EQ(std::string(file), dir.file("2024030511.sfc"));
  // A full name against a full template is taken as it stands, without reading a date.
  Date date;
  FILE_get_date(&date);
  EXPECT_EQ(date.hour, VEK_MISSING);
  // With a directory field the directory is taken from the name and the date read.
  set_name("@%D/%Y%m%d%h.sfc");
  filenames(dir.file("2024030511.sfc"));
  EXPECT_EQ(FILE_get_file_only("", file), 1);
  EXPECT_EQ(std::string(file), dir.file("2024030511.sfc"));
  FILE_get_date(&date);
  EXPECT_EQ(date.hour, 11);
  filenames("2024030512");
  EXPECT_EQ(FILE_get_file_only("", file), 0);
  // A name that cannot be made is no file, never a standard stream.
  set_name("@%D/%Y");
  RES_put("data_path", std::string(170, 'd').c_str());
  output_of(2, [&] { EXPECT_EQ(FILE_get_file_only("", file), 0); });
  EXPECT_STREQ(file, "");
}

TEST_F(Walk, PromptListsAndAsksAgainUntilANameIsChosen) {
  set_name("@" + dir.path() + "/%Y%m%d%h.sfc");
  vektest::write_sized_file(dir.file("2024030511.sfc"), 10);
  // An empty answer and "list" choose nothing; the question is asked again.
  vektest::write_file(dir.file("answers"), "\nlist\n" + dir.file("2024030511.sfc") + "\n");
  char file[FILE_NAME_LEN];
  std::string out;
  {
    vektest::StdRedirect in(0, dir.file("answers"));
    out = output_of(1, [&] { EXPECT_EQ(FILE_get_file_only("Enter the filename: ", file), 1); });
  }
  EXPECT_EQ(std::string(file), dir.file("2024030511.sfc"));
  std::string listed = dir.file("2024030511.sfc") + "\n";
  EXPECT_EQ(out, "List of available files:\n" + listed +
                     "\nEnter the filename: Enter the filename: " + listed +
                     "Enter the filename: ");
  // A name chosen at the prompt is the user's own: new names take its directories.
  Date date = {2024, 3, 6, VEK_MISSING, VEK_MISSING, 0, VEK_MISSING, 0};
  RES_put("data_path", "/elsewhere");
  set_name("@%D/%Y%m%d%h.sfc");
  {
    vektest::write_file(dir.file("answers2"), dir.file("2024030511.sfc") + "\n");
    vektest::StdRedirect in(0, dir.file("answers2"));
    output_of(1, [&] { FILE_get_file_only("? ", file); });
  }
  FILE_set_date(&date, file);
  EXPECT_EQ(std::string(file), dir.file("2024030600.sfc"));
}

TEST_F(Walk, PromptAnswersCanAskForTheCurrentFile) {
  vektest::EnvOverride now("vekcurtime", "2024030514");
  set_name("@%Y%m%d%h.sfc");
  struct Row {
    const char* answer;
    const char* want;
  } rows[] = {{"cu-2", "2024030512.sfc"},
              {"#2024030100", "2024030100.sfc"},
              {"la#1", "2024030513.sfc"},
              {"2024030101", "2024030101.sfc"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer);
    vektest::write_file(dir.file("answers"), std::string(row.answer) + "\n");
    char file[FILE_NAME_LEN];
    vektest::StdRedirect in(0, dir.file("answers"));
    output_of(1, [&] { EXPECT_EQ(FILE_get_file_only("? ", file), 0); });
    EXPECT_STREQ(file, row.want);
  }
}

TEST_F(Walk, EndOfInputAtThePromptEndsTheProgram) {
  set_name("@%Y%m%d%h.sfc");
  vektest::write_file(dir.file("answers"), "\n\n");
  EXPECT_EXIT(
      {
        vektest::StdRedirect in(0, dir.file("answers"));
        char file[FILE_NAME_LEN];
        FILE_get_file_only("? ", file);
      },
      ::testing::ExitedWithCode(0), "");
  vektest::write_file(dir.file("exit"), "exit\n");
  EXPECT_EXIT(
      {
        vektest::StdRedirect in(0, dir.file("exit"));
        char file[FILE_NAME_LEN];
        FILE_get_file_only("? ", file);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---- Listing available files

// Run in the temporary directory for the scope of the object.
class InDir {
 public:
  explicit InDir(const std::string& path) {
    char buf[4096];
    old_ = getcwd(buf, sizeof buf) ? buf : "/";
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~InDir() { EXPECT_EQ(chdir(old_.c_str()), 0); }

 private:
  std::string old_;
};

TEST_F(Walk, ListingShowsTheFilesTheTemplatePatternMatches) {
  for (const char* name :
       {"2024030500.sfc", "2024030506.sfc", "2024030512.sfc", "2024030518.sfc", "2024030600.sfc",
        "2024030606.sfc", "2024030612.sfc", "notes.txt", "20240305.sfc", "x2024030500.sfc"})
    vektest::write_file(dir.file(name), "");
  InDir here(dir.path());
  set_name("@%Y%m%d%h.sfc");
  MESS_set(1, MESS_DEBUG);
  std::string out = output_of(1, [] { EXPECT_EQ(FILE_list_file(), 0); });
  EXPECT_EQ(out,
            "SEARCH: ls -x ?[0-9]??[0-9]?[0-9]?[0-9]?.sfc\n"
            "2024030500.sfc  2024030506.sfc  2024030512.sfc  2024030518.sfc  2024030600.sfc\n"
            "2024030606.sfc  2024030612.sfc\n");
}

TEST_F(Walk, ListingPatternsOfEveryField) {
  RES_put("data_path", "/d");
  RES_put("odd", "a*b");
  struct Row {
    const char* tmpl;
    const char* pattern;
  } rows[] = {
      {"%Y%m%d%h.sfc", "?[0-9]??[0-9]?[0-9]?[0-9]?.sfc"},
      {"%y%j_%n%%", "[0-9]??[0-9]?_[0-9]?%"},
      {"{%D/}%b.%e", "/d/?[a-z]?.*"},
      {"%G/%x_%3l_%v", "./eta_???_*"},
      // %{name} is no field of a listing: '{' is an empty key, the name and '}' text.
      {"%{odd}_%Y%", "*odd_?[0-9]??%"},
      {"%{odd}%2{_%Y", "*odd??_?[0-9]??"},
  };
  MESS_set(1, MESS_DEBUG);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tmpl);
    set_name(std::string("@") + row.tmpl);
    FILE_set_key('x', "eta");
    std::string out = output_of(1, [] { FILE_list_file(); });
    EXPECT_EQ(out, std::string("SEARCH: ls -x ") + row.pattern + "\n");
  }
}

TEST_F(Walk, ListingColumnsFollowLsX) {
  struct Row {
    const char* name;
    std::vector<std::string> files;
    std::string want;
  } rows[] = {
      {"mixed widths",
       {"a", "bb", "ccc", "dddd", "eeeee", "ffffff", "ggggggg", "hhhhhhhh", "iiiiiiiii",
        "jjjjjjjjjj", "kkkkkkkkkkk", "llllllllllll", "mmmmmmmmmmmmm", "nnnnnnnnnnnnnnnnnnnnnn", "o",
        "p", "q"},
       "a            bb            ccc            dddd                    eeeee\n"
       "ffffff       ggggggg       hhhhhhhh       iiiiiiiii               jjjjjjjjjj\n"
       "kkkkkkkkkkk  llllllllllll  mmmmmmmmmmmmm  nnnnnnnnnnnnnnnnnnnnnn  o\n"
       "p            q\n"},
      // A line of 80 characters does not fit; 79 does.
      {"eighty",
       {std::string(40, 'a'), std::string(38, 'b')},
       std::string(40, 'a') + "\n" + std::string(38, 'b') + "\n"},
      {"seventy-nine",
       {std::string(40, 'a'), std::string(37, 'b')},
       std::string(40, 'a') + "  " + std::string(37, 'b') + "\n"},
      {"byte order", {"b", "B", "a", "_", "A"}, "A  B  _  a  b\n"},
      {"nothing", {}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir sub;
    for (const std::string& f : row.files) vektest::write_file(sub.file(f), "");
    InDir here(sub.path());
    set_name("@*");
    EXPECT_EQ(output_of(1, [] { FILE_list_file(); }), row.want);
  }
}

TEST_F(Walk, ListingMatchesOddNamesAsTextAndRunsNothing) {
  // Blanks, quotes, ';' and '$' in paths and keys reach no shell.
  std::string odd = dir.file("my dir;'q\"$(touch pwned)`touch pwned2`");
  vektest::write_file(odd + "/2024030512.sfc", "");
  vektest::write_file(odd + "/v a;l$x_2024.grd", "");
  RES_put("data_path", odd.c_str());
  InDir here(dir.path());
  set_name("@%D/%Y%m%d%h.sfc");
  std::string out = output_of(1, [] { FILE_list_file(); });
  EXPECT_EQ(out, odd + "/2024030512.sfc\n");
  set_name("@%D/%v_%Y.grd");
  FILE_set_key('v', "v a;l$x");  // stored as v_a;l$x: no such file
  EXPECT_EQ(output_of(1, [] { FILE_list_file(); }), "");
  set_name("@%D/v a;l$x_%Y.grd");
  EXPECT_EQ(output_of(1, [] { FILE_list_file(); }), odd + "/v a;l$x_2024.grd\n");
  EXPECT_EQ(FILE_exist(dir.file("pwned").c_str()), 0);
  EXPECT_EQ(FILE_exist(dir.file("pwned2").c_str()), 0);
}

TEST_F(Walk, ListAsTheFilenameListsAndEnds) {
  vektest::write_file(dir.file("2024030512.sfc"), "");
  InDir here(dir.path());
  set_name("@%Y%m%d%h.sfc");
  filenames("LIST");
  // The listing is made by the ended process, whose output goes to the captured file.
  std::string out = output_of(1, [] {
    EXPECT_EXIT(
        {
          char file[FILE_NAME_LEN];
          FILE_get_file_only("", file);
        },
        ::testing::ExitedWithCode(0), "");
  });
  EXPECT_EQ(out, "2024030512.sfc\n");
}

}  // namespace
