// Tests of the file-naming module: paths and file-system helpers, name conventions and
// keys, building names from dates, decoding given names, and the current and latest file.
#include "vek/files.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "test_util.h"
#include "vek/date.h"
#include "vek/mess.h"
#include "vek/resrc.h"

using vektest::TempDir;
using vektest::write_file;

namespace {

Date make_date(int year, int month, int day, int hour, int min = VEK_MISSING) {
  return Date{year, month, day, VEK_MISSING, VEK_MISSING, hour, min, 0};
}

// A preset time of day with only the hour (or minute, or day) fixed or stepped.
Date preset(int day, int hour, int min = VEK_MISSING) {
  return Date{VEK_MISSING, VEK_MISSING, day, VEK_MISSING, VEK_MISSING, hour, min, 0};
}

// A clean module state and a temporary directory that holds the name-convention file.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    FILE_reset();
    RES_reset();
    MESS_reset();
  }
  void TearDown() override {
    FILE_reset();
    RES_reset();
    MESS_reset();
  }
  // Write the convention file into the temporary directory and point "file_path" at it.
  void conventions(const std::string& text) {
    write_file(dir.file("name_conv"), text);
    RES_put("file_path", dir.path().c_str());
  }
  // FILE_set_name on a writable copy of `type`.
  int set_name(const std::string& type) {
    std::vector<char> buf(type.begin(), type.end());
    buf.push_back('\0');
    return FILE_set_name(buf.data());
  }
  // What `fn` wrote to standard error.
  template <class Fn>
  std::string stderr_of(Fn fn) {
    std::string path = dir.file("stderr.txt");
    {
      vektest::StdRedirect redirect(2, path);
      fn();
    }
    return vektest::read_file(path);
  }
  TempDir dir;
};

// ---- Paths and the file system

TEST(Paths, FullPathIsDecidedByTheFirstCharacter) {
  struct Row {
    const char* name;
    int full;
  } rows[] = {{"./x", 1}, {"../x", 1}, {".x", 1}, {"~/x", 1}, {"/x", 1},
              {"x/y", 0}, {"x", 0},    {"", 0},   {"-", 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FILE_fullpath(row.name), row.full);
  }
}

TEST(Paths, AddPathJoinsBareNamesOnly) {
  struct Row {
    const char* path;
    const char* file;
    const char* want;
  } rows[] = {
      {"/data", "sfc.dat", "/data/sfc.dat"},
      {"/data/", "sfc.dat", "/data/sfc.dat"},
      {nullptr, "sfc.dat", "sfc.dat"},
      {"", "sfc.dat", "sfc.dat"},
      {"/data", "./sfc.dat", "./sfc.dat"},
      {"/data", "~/sfc.dat", "~/sfc.dat"},
      {"/data", "/x/sfc.dat", "/x/sfc.dat"},
      {"/data", ".sfc", ".sfc"},
      {"/data", "-", "-"},
      {"/data", "STD", "STD"},
      {"/data", "x/y", "/data/x/y"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    char out[FILE_NAME_LEN];
    EXPECT_EQ(FILE_add_path(row.path, row.file, out), out);
    EXPECT_STREQ(out, row.want);
  }
}

TEST(Paths, AddPathRefusesANameThatWouldNotFit) {
  // A cut name could be opened or written to; the join is refused instead.
  std::string dir(150, 'd');
  char out[FILE_NAME_LEN];
  EXPECT_EQ(FILE_add_path(dir.c_str(), "twelve_chars", out), nullptr);
  EXPECT_STREQ(out, "");
  // 147 + '/' + 12 is 160 characters, one too many; 146 fits exactly.
  EXPECT_EQ(FILE_add_path(std::string(147, 'd').c_str(), "twelve_chars", out), nullptr);
  EXPECT_EQ(FILE_add_path(std::string(146, 'd').c_str(), "twelve_chars", out), out);
  EXPECT_EQ(std::strlen(out), 159u);
}

TEST(Paths, AddPathDelimAppendsOneSlashWhenThereIsRoom) {
  char path[8] = "/data";
  EXPECT_EQ(FILE_add_path_delim(path, sizeof path), 0);
  EXPECT_STREQ(path, "/data/");
  EXPECT_EQ(FILE_add_path_delim(path, sizeof path), 0);
  EXPECT_STREQ(path, "/data/");
  char empty[4] = "";
  EXPECT_EQ(FILE_add_path_delim(empty, sizeof empty), 0);
  EXPECT_STREQ(empty, "");
  char full[4] = "abc";
  EXPECT_EQ(FILE_add_path_delim(full, sizeof full), -1);
  EXPECT_STREQ(full, "abc");
}

TEST(Paths, StandardStreamNames) {
  struct Row {
    const char* name;
    int stdio;
  } rows[] = {{"", 1},       {"-", 1},  {"std", 1},   {"STD", 1}, {"Stdn", 1},
              {"STDOUT", 0}, {"--", 0}, {"stdin", 0}, {"x", 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FILE_is_stdio(row.name), row.stdio);
  }
}

TEST(Paths, TildeExpandsToHomeDirectories) {
  struct passwd* me = getpwuid(getuid());
  ASSERT_NE(me, nullptr);
  std::string home = me->pw_dir;
  char out[FILE_NAME_LEN];
  ASSERT_EQ(FILE_add_user_path("~", out), 0);
  EXPECT_EQ(std::string(out), home);
  ASSERT_EQ(FILE_add_user_path("~/x", out), 0);
  EXPECT_EQ(std::string(out), home + "/x");
  if (struct passwd* root = getpwnam("root")) {
    std::string root_home = root->pw_dir;
    ASSERT_EQ(FILE_add_user_path("~root", out), 0);
    EXPECT_EQ(std::string(out), root_home);
    ASSERT_EQ(FILE_add_user_path("~root/data/x", out), 0);
    EXPECT_EQ(std::string(out), root_home + "/data/x");
  }
  ASSERT_EQ(FILE_add_user_path("~nosuchuser_vektest/x", out), 0);
  EXPECT_STREQ(out, "~nosuchuser_vektest/x");
  ASSERT_EQ(FILE_add_user_path("plain/~x", out), 0);
  EXPECT_STREQ(out, "plain/~x");
  // A user name longer than 19 characters is looked up as it stands.
  ASSERT_EQ(FILE_add_user_path("~a_user_name_of_thirty_chars_x/y", out), 0);
  EXPECT_STREQ(out, "~a_user_name_of_thirty_chars_x/y");
}

TEST(Paths, TildeExpansionRefusesANameThatWouldNotFit) {
  std::string longname = "~/" + std::string(170, 'x');
  char out[FILE_NAME_LEN] = "old";
  EXPECT_EQ(FILE_add_user_path(longname.c_str(), out), -1);
  EXPECT_STREQ(out, "");
}

TEST(Paths, ExistSizeAndDelete) {
  TempDir dir;
  std::string empty = dir.file("empty"), full = dir.file("full"), missing = dir.file("none");
  vektest::write_file(empty, "");
  vektest::write_sized_file(full, 1234);
  EXPECT_EQ(FILE_exist(empty.c_str()), 1);
  EXPECT_EQ(FILE_exist(missing.c_str()), 0);
  EXPECT_EQ(FILE_exist(dir.path().c_str()), 1);
  EXPECT_EQ(FILE_exist("-"), 1);
  EXPECT_EQ(FILE_exist(""), 1);
  EXPECT_EQ(FILE_is_dir(dir.path().c_str()), 1);
  EXPECT_EQ(FILE_is_dir(full.c_str()), 0);
  EXPECT_EQ(FILE_is_dir(missing.c_str()), 0);
  EXPECT_EQ(FILE_size(empty.c_str()), 0);
  EXPECT_EQ(FILE_size(full.c_str()), 1234);
  EXPECT_EQ(FILE_size(missing.c_str()), -1);
  EXPECT_EQ(FILE_size("-"), -1);
  EXPECT_EQ(FILE_delete(full.c_str()), 0);
  EXPECT_EQ(FILE_exist(full.c_str()), 0);
  errno = 0;
  EXPECT_EQ(FILE_delete(missing.c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(Paths, OpenStandardStreamsAndPipes) {
  EXPECT_EQ(FILE_open("std", "r"), stdin);
  EXPECT_EQ(FILE_open("std", "w"), stdout);
  EXPECT_EQ(FILE_open("-", "a"), stdout);
  EXPECT_EQ(FILE_open("", "r"), stdin);
  TempDir dir;
  std::string out = dir.file("piped");
  std::string cmd = "|sort > " + out;
  FILE* pipe = FILE_open(cmd.c_str(), "w");
  ASSERT_NE(pipe, nullptr);
  fputs("b\na\n", pipe);
  EXPECT_EQ(FILE_close(pipe), 0);  // a pipe is waited for: its output is complete
  EXPECT_EQ(vektest::read_file(out), "a\nb\n");

  FILE* failing = FILE_open("|exit 3", "r");
  ASSERT_NE(failing, nullptr);
  EXPECT_NE(FILE_close(failing), 0);  // the command's status, as pclose reports it

  EXPECT_EQ(FILE_close(FILE_open("std", "w")), 0);  // standard streams stay open
  EXPECT_NE(fflush(stdout), EOF);
}

TEST(Paths, OpenForWritingMakesTheDirectories) {
  TempDir dir;
  std::string name = dir.path() + "\\a\\b\\c.txt";
  FILE* f = FILE_open(name.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("x", f);
  fclose(f);
  EXPECT_EQ(vektest::read_file(dir.file("a/b/c.txt")), "x");
  // Reading uses the name unchanged, so the backslash name is not found.
  EXPECT_EQ(FILE_open(name.c_str(), "r"), nullptr);
  // A missing directory is not made for reading.
  EXPECT_EQ(FILE_open(dir.file("q/r.txt").c_str(), "r"), nullptr);
  EXPECT_EQ(FILE_exist(dir.file("q").c_str()), 0);
}

TEST(Paths, MakeDirReportsAnExistingParent) {
  TempDir dir;
  std::string name = dir.path() + "//x/y/z.dat";
  char buf[FILE_NAME_LEN];
  snprintf(buf, sizeof buf, "%s", name.c_str());
  EXPECT_EQ(FILE_make_dir(buf, 1), 0);
  EXPECT_EQ(FILE_is_dir(dir.file("x/y").c_str()), 1);
  EXPECT_EQ(FILE_exist(dir.file("x/y/z.dat").c_str()), 0);
  EXPECT_EQ(FILE_make_dir(buf, 1), 1);
  snprintf(buf, sizeof buf, "%s\\p\\q", dir.path().c_str());
  EXPECT_EQ(FILE_make_dir(buf, 0), 0);
  EXPECT_EQ(std::string(buf), dir.path() + "/p/q");
  EXPECT_EQ(FILE_is_dir(dir.file("p/q").c_str()), 1);
}

// ---- Name conventions and keys

TEST_F(Files, ConventionLinesMatchWholeOrPartialTypeNames) {
  conventions(
      "# type template header size\n"
      "sfc    %Y%m%d%h_sao.dat  %Y%m%d.hdr  1000\n"
      "sfc_dat x%Y.dat\n"
      "grid   %D/%Y%m%d_%e.grd  -  12\n"
      "upa\n");
  struct Row {
    const char* type;
    int result;
    const char* conv;
    const char* hconv;
    const char* ext;
    int min_size;
  } rows[] = {
      {"sfc", 1, "%Y%m%d%h_sao.dat", "%Y%m%d.hdr", "", 1000},
      {"SFC", 1, "%Y%m%d%h_sao.dat", "%Y%m%d.hdr", "", 1000},
      // The earlier line sfc takes sfc_dat as a partial match; the exact line is not reached.
      {"sfc_dat", 1, "%Y%m%d%h_sao.dat", "%Y%m%d.hdr", "dat", 1000},
      {"grid_eta", 1, "%D/%Y%m%d_%e.grd", "", "eta", 12},
      {"gridx", 1, "%D/%Y%m%d_%e.grd", "", "", 12},
      {"upa", 1, "", "", "", 0},
      {"raob", 0, "raob", "", "", 0},
      {"%Y%m%d%h.sfc", 0, "%Y%m%d%h.sfc", "", "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    FILE_reset();
    EXPECT_EQ(set_name(row.type), row.result);
    EXPECT_STREQ(FILE_get_conv(), row.conv);
    EXPECT_STREQ(FILE_get_hconv(), row.hconv);
    EXPECT_STREQ(FILE_get_ext(), row.ext);
    EXPECT_EQ(FILE_get_min_size(), row.min_size);
  }
}

TEST_F(Files, NoneAndAtTemplatesNeedNoConventionFile) {
  std::string err = stderr_of([&] {
    EXPECT_EQ(set_name("@%Y%m%d.txt"), 1);
    EXPECT_STREQ(FILE_get_conv(), "%Y%m%d.txt");
    EXPECT_EQ(set_name("none"), 0);
    EXPECT_STREQ(FILE_get_conv(), "");
  });
  EXPECT_EQ(err, "");
}

TEST_F(Files, MissingConventionFileMakesTheTypeTheTemplate) {
  RES_put("file_path", dir.path().c_str());
  std::string err = stderr_of([&] { EXPECT_EQ(set_name("%Y%m%d%h.sfc"), 0); });
  EXPECT_STREQ(FILE_get_conv(), "%Y%m%d%h.sfc");
  EXPECT_EQ(err, "FILE_set_name: No file name convention file: " + dir.file("name_conv") + "\n");
}

TEST_F(Files, ConventionFileNameComesFromTheResources) {
  write_file(dir.file("conv/my_conv"), "obs obs_%Y.txt\n");
  RES_put("file_path", dir.file("conv").c_str());
  RES_put("name_conv", "my_conv");
  EXPECT_EQ(set_name("obs"), 1);
  EXPECT_STREQ(FILE_get_conv(), "obs_%Y.txt");
  // A full path is not given the directory of "file_path".
  write_file(dir.file("other"), "obs other_%Y.txt\n");
  RES_put("name_conv", dir.file("other").c_str());
  EXPECT_EQ(set_name("obs"), 1);
  EXPECT_STREQ(FILE_get_conv(), "other_%Y.txt");
}

TEST_F(Files, KeySettingsAreCutOffTheType) {
  conventions("sfc %x_%l.dat\n");
  EXPECT_EQ(set_name("sfc:x=eta:l=500"), 1);
  EXPECT_STREQ(FILE_get_key('x'), "eta");
  EXPECT_STREQ(FILE_get_key('l'), "500");
  EXPECT_STREQ(FILE_get_conv(), "%x_%l.dat");
  EXPECT_EQ(set_name("sfc:x=my model"), 1);
  EXPECT_STREQ(FILE_get_key('x'), "my_model");
  // A colon not followed by c=value stays in the type.
  EXPECT_EQ(set_name("a:b:v=t"), 0);
  EXPECT_STREQ(FILE_get_conv(), "a:b");
  EXPECT_STREQ(FILE_get_key('v'), "t");
}

TEST_F(Files, KeysKeepTwentyNineCharactersWithBlanksAsUnderscores) {
  FILE_set_key('x', "a b");
  EXPECT_STREQ(FILE_get_key('x'), "a_b");
  std::string forty(40, 'k');
  FILE_set_key('l', forty.c_str());
  EXPECT_EQ(std::string(FILE_get_key('l')), forty.substr(0, 29));
  FILE_set_key('\xff', "high");
  EXPECT_STREQ(FILE_get_key('\xff'), "high");
  EXPECT_STREQ(FILE_get_key('q'), "");
}

TEST_F(Files, FirstSelectionClearsKeysSetBefore) {
  FILE_set_key('r', "early");
  set_name("none");
  EXPECT_STREQ(FILE_get_key('r'), "");
  FILE_set_key('r', "late");
  set_name("none");
  EXPECT_STREQ(FILE_get_key('r'), "late");
}

TEST_F(Files, OverlongConventionInputIsReadSafely) {
  std::string long_type(25, 't');
  std::string long_line = "lng " + std::string(200, 'z') + "\n";
  conventions("# a comment that is far longer than the line buffer " + std::string(300, 'c') +
              "\n" + long_type + " long_%Y.txt\n" + long_line +
              std::string("bin\x01\x02 b\x7f%Y.dat\n") + "last last_%Y.txt");  // no newline
  struct Row {
    std::string type;
    int result;
    std::string conv;
  } rows[] = {
      // A type name longer than 19 characters never matches, not even its first 19.
      {long_type, 0, long_type},
      {long_type.substr(0, 19), 0, long_type.substr(0, 19)},
      // A line longer than 160 characters is skipped whole; no piece of it is a line.
      {"lng", 0, "lng"},
      {std::string(160, 'z'), 0, ""},
      {"bin\x01\x02", 1, "b\x7f%Y.dat"},
      {"last", 1, "last_%Y.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type.substr(0, 30));
    FILE_reset();
    std::string err = stderr_of([&] { EXPECT_EQ(set_name(row.type), row.result); });
    EXPECT_EQ(std::string(FILE_get_conv()), row.conv);
    EXPECT_NE(err.find("line longer than 160 characters skipped"), std::string::npos);
  }
}

TEST_F(Files, OverlongTypesAndKeySettingsAreRefused) {
  conventions("sfc %x.dat\n");
  std::string long_value(170, 'v');
  std::string err = stderr_of([&] { EXPECT_EQ(set_name("sfc:x=" + long_value), 1); });
  EXPECT_STREQ(FILE_get_key('x'), "");
  EXPECT_NE(err.find("key setting x longer than 159 characters refused"), std::string::npos);
  // A type used as the template would not fit: no template rather than a cut one.
  std::string long_type(170, 'y');
  err = stderr_of([&] { EXPECT_EQ(set_name(long_type), 0); });
  EXPECT_STREQ(FILE_get_conv(), "");
  EXPECT_NE(err.find("longer than 159 characters refused"), std::string::npos);
  err = stderr_of([&] { set_name("@" + long_type); });
  EXPECT_STREQ(FILE_get_conv(), "");
  EXPECT_NE(err.find("longer than 159 characters refused"), std::string::npos);
}

// The types offered for completion are exactly the ones FILE_set_name can match, read from
// the same file by the same rules.
TEST_F(Files, ConventionTypesAreListedAsTheConventionFileIsRead) {
  std::string long_type(20, 't');
  conventions("# comment\nsfc %Y.sfc\n\n   \nupa %Y.upa - 10\n#grid %Y.grd\n" + long_type +
              " %Y.x\nlng " + std::string(200, 'z') + "\nSfc again_%Y.sfc\nlast last_%Y");
  std::vector<std::string> types;
  auto collect = [](const char* type, void* data) {
    static_cast<std::vector<std::string>*>(data)->push_back(type);
  };
  std::string err = stderr_of([&] { EXPECT_EQ(FILE_conv_types(collect, &types), 4); });
  EXPECT_EQ(types, (std::vector<std::string>{"sfc", "upa", "Sfc", "last"}));
  EXPECT_NE(err.find("line longer than 160 characters skipped"), std::string::npos);
  for (const std::string& type : types) {
    SCOPED_TRACE(type);
    stderr_of([&] { EXPECT_EQ(set_name(type), 1); });
  }
  // The file named by "name_conv" in the "file_path" directory; none there is no list.
  write_file(dir.file("alt"), "obs %Y.obs\n");
  RES_put("name_conv", "alt");
  types.clear();
  EXPECT_EQ(FILE_conv_types(collect, &types), 1);
  EXPECT_EQ(types, std::vector<std::string>{"obs"});
  RES_put("name_conv", "missing");
  err = stderr_of([&] { EXPECT_EQ(FILE_conv_types(collect, &types), -1); });
  EXPECT_EQ(err, "");
}

TEST_F(Files, PresetTimeIsSetAndReset) {
  Date preset = {2024, 3, 5, 65, 2, 12, 30, 7};
  FILE_set_time(&preset);
  Date got = FILE_get_time();
  EXPECT_EQ(got.year, 2024);
  EXPECT_EQ(got.hour, 12);
  FILE_reset_time();
  got = FILE_get_time();
  EXPECT_EQ(got.year, VEK_MISSING);
  EXPECT_EQ(got.month, VEK_MISSING);
  EXPECT_EQ(got.day, VEK_MISSING);
  EXPECT_EQ(got.hour, VEK_MISSING);
  EXPECT_EQ(got.min, VEK_MISSING);
  EXPECT_EQ(got.jday, 65);
  EXPECT_EQ(got.sec, 7);
}

// ---- Building names from a date

TEST_F(Files, TemplatesFillTheirFieldsFromTheDate) {
  RES_put("grid_path", "/grids");
  RES_put("my_dir", "/mine");
  struct Row {
    const char* tmpl;
    Date date;
    Date set;
    const char* want;
    long interval;
  } rows[] = {
      {"%Y%m%d%h_sao.dat", make_date(2024, 3, 5, 14, 37), preset(VEK_MISSING, VEK_MISSING),
       "2024030514_sao.dat", 3600},
      {"%y%m%d%3h.grd", make_date(2024, 3, 5, 14, 37), preset(VEK_MISSING, VEK_MISSING),
       "24030512.grd", 10800},
      {"%Y%m%d%h%10n", make_date(2024, 3, 5, 14, 37), preset(VEK_MISSING, VEK_MISSING),
       "202403051430", 600},
      {"%Y%m%d_%b.txt", make_date(2024, VEK_MISSING, 5, 14), preset(VEK_MISSING, VEK_MISSING),
       "20240005_xxx.txt", 86400},
      {"%Y%b%d", make_date(2024, 3, 5, 14), preset(VEK_MISSING, VEK_MISSING), "2024mar05", 86400},
      {"%Y%j.dat", make_date(2024, 3, 5, 14), preset(VEK_MISSING, VEK_MISSING), "2024065.dat",
       86400},
      {"%Y%j.dat", make_date(2023, 3, 5, 14), preset(VEK_MISSING, VEK_MISSING), "2023064.dat",
       86400},
      {"%Y%m%d%h", make_date(VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING),
       preset(VEK_MISSING, VEK_MISSING), "0000000000", 3600},
      // Preset hours: -306 is every 6 hours from 3, -6 every 6 hours from 0, 0 fixed.
      {"%Y%m%d%h", make_date(2024, 3, 5, 14), preset(VEK_MISSING, -306), "2024030515", 21600},
      {"%Y%m%d%h", make_date(2024, 3, 5, 14), preset(VEK_MISSING, -6), "2024030512", 21600},
      {"%Y%m%d%h", make_date(2024, 3, 5, 14), preset(VEK_MISSING, 0), "2024030500", 3600},
      {"%Y%m%d%h", make_date(2024, 3, 5, 2), preset(VEK_MISSING, -306), "2024030503", 21600},
      // A step of 0 (-100) is taken as 1 rather than dividing by zero.
      {"%Y%m%d%h", make_date(2024, 3, 5, 14), preset(VEK_MISSING, -100), "2024030515", 3600},
      {"%Y%m%d%h%n", make_date(2024, 3, 5, 14, 37), preset(VEK_MISSING, VEK_MISSING, -15),
       "202403051430", 900},
      {"%Y%m%d", make_date(2024, 3, 14, 1), preset(-5, VEK_MISSING), "20240310", 432000},
      {"%Y%m%d", make_date(2024, 3, 14, 1), preset(1, VEK_MISSING), "20240301", 86400},
      {"%Y%m%d%3h", make_date(2024, 3, 5, 14), preset(VEK_MISSING, VEK_MISSING), "2024030512",
       10800},
      // No date field: no interval.
      {"%Y%m.mon", make_date(2024, 3, 5, 14), preset(VEK_MISSING, VEK_MISSING), "202403.mon",
       VEK_MISSING},
      {"%D/%Y%m%d.sfc", make_date(2024, 3, 5, 14), preset(VEK_MISSING, VEK_MISSING),
       "./20240305.sfc", 86400},
      {"%G/%Y.grd", make_date(2024, 3, 5, 14), preset(VEK_MISSING, VEK_MISSING), "/grids/2024.grd",
       VEK_MISSING},
      {"%{my_dir}/%{no_such}x%Y", make_date(2024, 3, 5, 14), preset(VEK_MISSING, VEK_MISSING),
       "/mine/x2024", VEK_MISSING},
      {"%x_%Y%m%d.grd", make_date(2024, 3, 5, 14), preset(VEK_MISSING, VEK_MISSING),
       "eta_20240305.grd", 86400},
      {"%2x_%Y.grd", make_date(2024, 3, 5, 14), preset(VEK_MISSING, VEK_MISSING), "et_2024.grd",
       VEK_MISSING},
      // A width beyond the key value writes the value unpadded; a width of 0 writes nothing.
      {"%5x_%0x_%Y", make_date(2024, 3, 5, 14), preset(VEK_MISSING, VEK_MISSING), "eta__2024",
       VEK_MISSING},
      {"%q_%Y", make_date(2024, 3, 5, 14), preset(VEK_MISSING, VEK_MISSING), "0_2024", VEK_MISSING},
      {"my file %Y", make_date(2024, 3, 5, 14), preset(VEK_MISSING, VEK_MISSING), "my_file_2024",
       VEK_MISSING},
      {"{%Y}%%{x}", make_date(2024, 3, 5, 14), preset(VEK_MISSING, VEK_MISSING), "2024%x",
       VEK_MISSING},
      // A lone % (or % and a number) at the end is written as it stands.
      {"%Y%", make_date(2024, 3, 5, 14), preset(VEK_MISSING, VEK_MISSING), "2024%", VEK_MISSING},
      {"%Y%12", make_date(2024, 3, 5, 14), preset(VEK_MISSING, VEK_MISSING), "2024%12",
       VEK_MISSING},
      // An unterminated %{name runs to the end of the template.
      {"%Y_%{my_dir", make_date(2024, 3, 5, 14), preset(VEK_MISSING, VEK_MISSING), "2024_/mine",
       VEK_MISSING},
      // A count of 0 rounds as 1.
      {"%Y%m%d%0h", make_date(2024, 3, 5, 14), preset(VEK_MISSING, VEK_MISSING), "2024030514",
       3600},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tmpl);
    std::string type = std::string("@") + row.tmpl;
    set_name(type);
    FILE_set_key('x', "eta");
    FILE_set_time(&row.set);
    Date date = row.date;
    char out[FILE_NAME_LEN];
    EXPECT_EQ(FILE_set_date(&date, out), 0);
    EXPECT_STREQ(out, row.want);
    EXPECT_STREQ(FILE_get_filename(), row.want);
    EXPECT_EQ(FILE_get_late_off(), row.interval);
    FILE_reset_time();
  }
}

TEST_F(Files, BuildingRecordsTheDateTheNameStandsFor) {
  set_name("@%y%m%d%3h.grd");
  Date date = make_date(2024, 3, 5, 14, 37);
  char out[FILE_NAME_LEN];
  FILE_set_date(&date, out);
  Date got;
  FILE_get_date(&got);
  EXPECT_EQ(got.year, 2024);
  EXPECT_EQ(got.month, 3);
  EXPECT_EQ(got.day, 5);
  EXPECT_EQ(got.hour, 12);
  EXPECT_EQ(got.min, VEK_MISSING);  // no minute field
  // A null date rebuilds from the date of the last name.
  set_name("@%Y%j_%h.dat");
  FILE_set_date(&date, out);
  FILE_get_date(&got);
  EXPECT_EQ(got.jday, 65);
  EXPECT_EQ(FILE_set_date(nullptr, out), 0);
  EXPECT_STREQ(out, "2024065_14.dat");
}

TEST_F(Files, NamesWithoutATemplateComeFromElsewhere) {
  set_name("none");
  char out[FILE_NAME_LEN];
  Date date = make_date(2024, 3, 5, 14);
  EXPECT_EQ(FILE_set_date(&date, out), 1);
  EXPECT_STREQ(out, "filename");
  FILE_set_file("obs.dat", out);
  EXPECT_EQ(FILE_set_date(&date, out), 1);
  EXPECT_STREQ(out, "obs.dat");
  set_name("@-");
  EXPECT_EQ(FILE_set_date(&date, out), 1);
  EXPECT_STREQ(out, "-");
  set_name("@STDN");
  EXPECT_EQ(FILE_set_date(&date, out), 1);
  EXPECT_STREQ(out, "-");
}

TEST_F(Files, AMissingYearKeepsTheUsersOwnName) {
  RES_put("filename", "20240301.sfc");
  set_name("@%Y%m%d.sfc");
  char out[FILE_NAME_LEN];
  FILE_get_file_only("", out);
  Date nodate = make_date(VEK_MISSING, 3, 5, 14);
  EXPECT_EQ(FILE_set_date(&nodate, out), 1);
  EXPECT_STREQ(out, "20240301.sfc");
}

TEST_F(Files, DirectoriesAreExtractedFromTheUsersFullName) {
  RES_put("data_path", "/data");
  RES_put("filename", "/data/vek/sfc/20240101.sfc");
  set_name("@%D/sfc/%Y%m%d.sfc");
  char out[FILE_NAME_LEN];
  FILE_get_file_only("", out);
  EXPECT_STREQ(out, "/data/vek/sfc/20240101.sfc");
  // A date without a year hands the user's name back and marks it as taken as it stands;
  // from then on new names take their directories from it.
  Date nodate = make_date(VEK_MISSING, 3, 5, 14);
  FILE_set_date(&nodate, out);
  Date date = make_date(2024, 3, 5, 14);
  EXPECT_EQ(FILE_set_date(&date, out), 0);
  EXPECT_STREQ(out, "/data/vek/sfc/20240305.sfc");
  // A name in / gives an empty directory part, which is still the user's directory.
  set_name("@%D/%Y%m%d.sfc");
  RES_put("filename", "@/20240301.sfc");
  FILE_get_file_only("", out);
  EXPECT_EQ(FILE_set_date(&date, out), 0);
  EXPECT_STREQ(out, "/20240305.sfc");
}

TEST_F(Files, HeaderNamesUseTheHeaderTemplate) {
  conventions("sfc %Y%m%d%h.dat %Y%m%d.hdr\nupa %Y%m%d%h.upa -\n");
  set_name("sfc");
  char out[FILE_NAME_LEN] = "untouched";
  Date date = make_date(2024, 3, 5, 14);
  EXPECT_EQ(FILE_hdr_set_date(&date, out), 1);
  EXPECT_STREQ(out, "20240305.hdr");
  Date nodate = make_date(VEK_MISSING, 3, 5, 14);
  snprintf(out, sizeof out, "untouched");
  EXPECT_EQ(FILE_hdr_set_date(&nodate, out), 0);
  EXPECT_STREQ(out, "untouched");
  // The data name is built with the data template again afterwards.
  EXPECT_EQ(FILE_set_date(&date, out), 0);
  EXPECT_STREQ(out, "2024030514.dat");
  set_name("upa");
  EXPECT_EQ(FILE_hdr_set_date(&date, out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_STREQ(FILE_get_filename(), "");
}

TEST_F(Files, OffsetsStepByTheInterval) {
  set_name("@%Y%m%d%h.sfc");
  Date date = make_date(2024, 3, 5, 14);
  char out[FILE_NAME_LEN];
  EXPECT_EQ(FILE_set_date_off(&date, -6 * 3600, out), -6);
  EXPECT_STREQ(out, "2024030508.sfc");
  EXPECT_EQ(FILE_set_date_off(&date, 36 * 3600 + 1800, out), 36);
  EXPECT_STREQ(out, "2024030702.sfc");
  EXPECT_EQ(FILE_get_offset(), 3600);
  set_name("@%Y%m.mon");
  EXPECT_EQ(FILE_set_date_off(&date, 250000, out), 2);
  EXPECT_EQ(FILE_get_late_off(), VEK_MISSING);
  EXPECT_EQ(FILE_get_offset(), 100000);
  // Offsets beyond the range of an int (a century of hours) are kept whole.
  set_name("@%Y%m%d%h.sfc");
  Date start = make_date(2000, 1, 1, 0);
  EXPECT_EQ(FILE_set_date_off(&start, 876600L * 3600, out), 876600);
  EXPECT_STREQ(out, "2100010100.sfc");
}

TEST_F(Files, ANameThatWouldNotFitIsRefused) {
  set_name("@%x%x%x%x%x_%Y%m%d%h");
  FILE_set_key('x', std::string(29, 'k').c_str());
  Date date = make_date(2024, 3, 5, 14);
  char out[FILE_NAME_LEN];
  EXPECT_EQ(FILE_set_date(&date, out), 0);  // 145 + 11 characters fit
  set_name("@%x%x%x%x%x%x_%Y%m%d%h");
  std::string err = stderr_of([&] { EXPECT_EQ(FILE_set_date(&date, out), -1); });
  EXPECT_STREQ(out, "");
  EXPECT_STREQ(FILE_get_filename(), "");
  EXPECT_NE(err.find("FILE_set_date: name longer than 159 characters refused"), std::string::npos);
  EXPECT_EQ(FILE_hdr_set_date(&date, out), 0);
}

// ---- Current file and latest-file search

// Hourly surface files in the temporary directory, with the clock fixed at 2024-03-05 14 h.
class Current : public Files {
 protected:
  void SetUp() override {
    Files::SetUp();
    set_name("@" + dir.path() + "/%Y%m%d%h.sfc");
  }
  std::string sfc(const char* stamp) { return dir.file(std::string(stamp) + ".sfc"); }
  std::string current(const char* request) {
    char out[FILE_NAME_LEN];
    FILE_set_current(request, out);
    return out;
  }
  vektest::EnvOverride now{"vekcurtime", "2024030514"};
};

TEST_F(Current, RequestsMoveTheReferenceTime) {
  struct Row {
    const char* request;
    const char* want;
  } rows[] = {
      {"", "2024030514"},
      {"-6", "2024030508"},
      {"+1d", "2024030614"},
      {"-1d2:00", "2024030412"},
      {"-1:30", "2024030512"},
      {"+", "2024030514"},
      {"-1d", "2024030414"},
      {"6", "2024030508"},
      {"-6xyz", "2024030508"},
      {"#2024030512", "2024030512"},
      {"#20240305", "2024030500"},
      {"#2024030512+2", "2024030514"},
      {"#2024030512-1d", "2024030412"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.request);
    EXPECT_EQ(current(row.request), sfc(row.want));
  }
}

TEST_F(Current, TheClockCanBeFixedWithOrWithoutHash) {
  {
    vektest::EnvOverride hash("vekcurtime", "#202403051230");
    EXPECT_EQ(current(""), sfc("2024030512"));
  }
  {
    // A short time reads what is there: the year 2024, month and day 0 (the last of 2023).
    vektest::EnvOverride shortened("vekcurtime", "2024");
    EXPECT_EQ(current(""), sfc("2023123100"));
  }
}

TEST_F(Current, PresetHoursMoveBackToTheirLastOccurrence) {
  Date at18 = preset(VEK_MISSING, 18);
  FILE_set_time(&at18);
  EXPECT_EQ(current(""), sfc("2024030418"));
  Date at12 = preset(VEK_MISSING, 12);
  FILE_set_time(&at12);
  EXPECT_EQ(current(""), sfc("2024030512"));
}

TEST_F(Current, LatestSearchFindsTheNewestExistingFile) {
  vektest::write_sized_file(sfc("2024030512"), 10);
  vektest::write_sized_file(sfc("2024030513"), 10);
  vektest::write_sized_file(sfc("2024030516"), 10);
  struct Row {
    const char* request;
    const char* want;
  } rows[] = {
      {"la", "2024030513"},
      // Only a lower-case l asks for the search.
      {"LA", "2024030514"},
      // One try at 14 h, then one step on.
      {"la#1", "2024030513"},
      {"la-3", "2024030510"},
      {"-1la", "2024030513"},
      {"+la", "2024030516"},
      {"la#", "2024030513"},
      {"#2024030512la", "2024030512"},
      {"#2024030515la", "2024030513"},
      {"#2024030612la#2", "2024030610"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.request);
    EXPECT_EQ(current(row.request), sfc(row.want));
  }
  char out[FILE_NAME_LEN];
  FILE_set_current(nullptr, out);
  EXPECT_EQ(std::string(out), sfc("2024030513"));
}

TEST_F(Current, LatestSearchSkipsFilesNotAboveTheMinimumSize) {
  conventions("sfc " + dir.path() + "/%Y%m%d%h.sfc - 1000\n");
  set_name("sfc");
  vektest::write_sized_file(sfc("2024030513"), 500);
  vektest::write_sized_file(sfc("2024030512"), 1000);
  vektest::write_sized_file(sfc("2024030511"), 1001);
  EXPECT_EQ(current("la"), sfc("2024030511"));
}

TEST_F(Current, SearchesAreBounded) {
  // The limit has at most four digits: 9999 tries (ending 9999 hours back), with a warning.
  std::string err = stderr_of([&] { EXPECT_EQ(current("la#999999"), sfc("2023011323")); });
  EXPECT_NE(err.find("search limit has more than 4 digits, 9999 used"), std::string::npos);
  // Without an interval the search steps by 100000 seconds, at most 500 times.
  set_name("@" + dir.path() + "/%Y.txt");
  vektest::write_sized_file(dir.file("2023.txt"), 10);
  EXPECT_EQ(current("la"), dir.file("2023.txt"));
  EXPECT_EQ(current("la#3"), dir.file("2024.txt"));
  char out[FILE_NAME_LEN];
  long t = FILE_set_current("la#1", out);
  EXPECT_EQ(t % 100000, 0);
}

TEST_F(Current, ResultIsTheTimeRoundedToTheInterval) {
  vektest::EnvOverride at("vekcurtime", "202403051437");
  char out[FILE_NAME_LEN];
  Date d = make_date(2024, 3, 5, 14, 0);
  EXPECT_EQ(FILE_set_current("", out), DATE_num_sec(&d));
}

// ---- Decoding a given name

TEST_F(Files, GivenNamesAreMatchedAgainstTheTemplate) {
  RES_put("data_path", "/data");
  struct Row {
    const char* tmpl;
    const char* name;
    const char* want;
    int year, month, day, hour, min;
    long interval;
  } rows[] = {
      {"%Y%m%d%h_sao.dat", "2024030512_sao.dat", "2024030512_sao.dat", 2024, 3, 5, 12, VEK_MISSING,
       3600},
      {"%D/%Y%m%d.sfc", "20240305.sfc", "/data/20240305.sfc", 2024, 3, 5, VEK_MISSING, VEK_MISSING,
       86400},
      // The directory of a full name stands for %D.
      {"%D/%Y%m%d.sfc", "/home/me/x/20240305.sfc", "/home/me/x/20240305.sfc", 2024, 3, 5,
       VEK_MISSING, VEK_MISSING, 86400},
      {"{%D/}%Y.sfc", "2024.sfc", "/data/2024.sfc", 2024, VEK_MISSING, VEK_MISSING, VEK_MISSING,
       VEK_MISSING, VEK_MISSING},
      {"%y%m%d.dat", "991231.dat", "991231.dat", 1999, 12, 31, VEK_MISSING, VEK_MISSING, 86400},
      {"%y%m%d.dat", "491231.dat", "491231.dat", 2049, 12, 31, VEK_MISSING, VEK_MISSING, 86400},
      {"%Y%j.dat", "2024065.dat", "2024065.dat", 2024, 3, 5, VEK_MISSING, VEK_MISSING, 86400},
      {"%Y%b%d.txt", "2024mar05.txt", "2024mar05.txt", 2024, 3, 5, VEK_MISSING, VEK_MISSING, 86400},
      {"%Y%b%d.txt", "2024xyz05.txt", "2024xyz05.txt", 2024, VEK_MISSING, VEK_MISSING, VEK_MISSING,
       VEK_MISSING, VEK_MISSING},
      // A mismatch before any field hands the name through without a date.
      {"sao_%Y%m%d", "20240305", "20240305", VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING,
       VEK_MISSING, VEK_MISSING},
      // A bare date is completed by the rest of the template.
      {"%Y%m%d%h.sfc", "2024030512", "2024030512.sfc", 2024, 3, 5, 12, VEK_MISSING, 3600},
      {"%Y%m%d%3h%10n.sfc", "202403051230.sfc", "202403051230.sfc", 2024, 3, 5, 12, 30, 600},
      // Short names are read as far as they go, never beyond their end.
      {"%Y%m%d", "12", "12", 12, VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING},
      {"%Y%b", "2024m", "2024m", 2024, VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING,
       VEK_MISSING},
      {"%Y%m%d%h", "2024031", "2024031", 2024, 3, 1, VEK_MISSING, VEK_MISSING, 3600},
      {"%Y*", "2024abc", "2024abc", 2024, VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING,
       VEK_MISSING},
      // After a field between braces, '*' and '{' keep their meaning.
      {"{%x*}", "eta_2024", "eta_2024", VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING,
       VEK_MISSING, VEK_MISSING},
      {"{%x{_}%Y", "eta2024", "eta_2024", 2024, VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING,
       VEK_MISSING},
      {"%x_%Y.grd", "eta_2024.grd", "eta_2024.grd", 2024, VEK_MISSING, VEK_MISSING, VEK_MISSING,
       VEK_MISSING, VEK_MISSING},
      {"%q_%Y.grd", "eta_2024.grd", "eta_2024.grd", VEK_MISSING, VEK_MISSING, VEK_MISSING,
       VEK_MISSING, VEK_MISSING, VEK_MISSING},
      // A lone % at the end of the template is an ordinary character.
      {"%Y%", "2024%", "2024%", 2024, VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING,
       VEK_MISSING},
      {"%Y%", "2024", "2024%", 2024, VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING,
       VEK_MISSING},
      // Names that are not matched leave the interval alone.
      {"/data/%Y.sfc", "/x/2024.sfc", "/x/2024.sfc", VEK_MISSING, VEK_MISSING, VEK_MISSING,
       VEK_MISSING, VEK_MISSING, 3600},
      {"%Y.sfc", "none", "none", VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING,
       3600},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.tmpl) + " " + row.name);
    FILE_reset();
    set_name(std::string("@") + row.tmpl);
    FILE_set_key('x', "eta");
    char out[FILE_NAME_LEN];
    EXPECT_EQ(FILE_set_file(row.name, out), 0);
    EXPECT_STREQ(out, row.want);
    Date got;
    FILE_get_date(&got);
    EXPECT_EQ(got.year, row.year);
    EXPECT_EQ(got.month, row.month);
    EXPECT_EQ(got.day, row.day);
    EXPECT_EQ(got.hour, row.hour);
    EXPECT_EQ(got.min, row.min);
    EXPECT_EQ(FILE_get_late_off(), row.interval);
  }
}

TEST_F(Files, SpecialNamesAreHandledBeforeMatching) {
  char out[FILE_NAME_LEN];
  set_name("@%Y%m%d.sfc");
  struct Row {
    const char* name;
    const char* want;
  } rows[] = {{"-", "-"}, {"std", "-"}, {"", "-"}, {"@/tmp/x.dat", "/tmp/x.dat"}, {"NONE", "NONE"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FILE_set_file(row.name, out);
    EXPECT_STREQ(out, row.want);
  }
  Date got;
  FILE_get_date(&got);
  EXPECT_EQ(got.year, VEK_MISSING);
  set_name("@-");
  FILE_set_file("20240305.sfc", out);
  EXPECT_STREQ(out, "-");
  set_name("none");
  FILE_set_file("obs.dat", out);
  EXPECT_STREQ(out, "obs.dat");
  EXPECT_STREQ(FILE_get_filename(), "obs.dat");
}

TEST_F(Files, ExtensionsAreLearnedFromTheName) {
  char out[FILE_NAME_LEN];
  set_name("@%Y%m%d.%e");
  FILE_set_file("20240305.grb", out);
  EXPECT_STREQ(out, "20240305.grb");
  EXPECT_STREQ(FILE_get_ext(), "grb");
  FILE_reset();
  set_name("@%Y%m%d_%e.grd");
  FILE_set_file("20240305_eta.grd", out);
  EXPECT_STREQ(out, "20240305_eta.grd");
  EXPECT_STREQ(FILE_get_ext(), "eta");
  // Once known, the extension is written and the name skips to the text after it.
  FILE_set_file("20250306_xyz.grd", out);
  EXPECT_STREQ(out, "20250306_eta.grd");
  Date got;
  FILE_get_date(&got);
  EXPECT_EQ(got.year, 2025);
  // Only a literal rest of the template is looked for: with fields after %e nothing is learned.
  FILE_reset();
  set_name("@sao_%e_%Y");
  FILE_set_file("sao_abc_2024", out);
  EXPECT_STREQ(out, "sao_abc_2024");
  EXPECT_STREQ(FILE_get_ext(), "");
  // An extension too long to keep is handed through but not learned.
  FILE_reset();
  set_name("@x.%e");
  std::string longext(30, 'e');
  FILE_set_file(("x." + longext).c_str(), out);
  EXPECT_EQ(std::string(out), "x." + longext);
  EXPECT_STREQ(FILE_get_ext(), "");
}

TEST_F(Files, DateSuffixesFixThePresetTime) {
  struct Row {
    const char* name;
    const char* want;
    int year, month, day, hour, min;
  } rows[] = {
      {"obs.dat#2024030512", "obs.dat", 2024, 3, 5, 12, VEK_MISSING},
      {"obs.dat#202403051230", "obs.dat", 2024, 3, 5, 12, 30},
      {"obs.dat#2024", "obs.dat", 2024, VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING},
      // Too few digits or letters: what is there is read, nothing past the end.
      {"x#20", "x", 20, VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING},
      {"x#2024031", "x", 2024, 3, 1, VEK_MISSING, VEK_MISSING},
      {"obs#2024ab12", "obs", 2024, VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING},
      {"obs#abc", "obs", VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING},
      {"obs#", "obs", VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING},
  };
  set_name("none");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FILE_reset_time();
    char out[FILE_NAME_LEN];
    FILE_set_file(row.name, out);
    EXPECT_STREQ(out, row.want);
    Date set = FILE_get_time();
    EXPECT_EQ(set.year, row.year);
    EXPECT_EQ(set.month, row.month);
    EXPECT_EQ(set.day, row.day);
    EXPECT_EQ(set.hour, row.hour);
    EXPECT_EQ(set.min, row.min);
  }
  // The given name is handed out as it is; names built for its date take the fixed year.
  FILE_reset_time();
  set_name("@%Y%m%d%h.sfc");
  char out[FILE_NAME_LEN];
  FILE_set_file("2024030500.sfc#2025", out);
  EXPECT_STREQ(out, "2024030500.sfc");
  FILE_set_date(nullptr, out);
  EXPECT_STREQ(out, "2025030500.sfc");
}

TEST_F(Files, CurrentRequestsInGivenNames) {
  vektest::EnvOverride now("vekcurtime", "2024030514");
  set_name("@" + dir.path() + "/%Y%m%d%h.sfc");
  vektest::write_sized_file(dir.file("2024030512.sfc"), 10);
  struct Row {
    const char* name;
    const char* want;
  } rows[] = {
      {"cu", "2024030514"},
      {"Current", "2024030514"},
      {"cu-6", "2024030508"},
      {"la", "2024030512"},
      {"LA-1", "2024030514"},
      {"#2024030509", "2024030509"},
      // The search limit of a la request is not a date suffix.
      {"la#1", "2024030513"},
      {"cu+la#3", "2024030517"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    char out[FILE_NAME_LEN];
    FILE_set_file(row.name, out);
    EXPECT_EQ(std::string(out), dir.file(std::string(row.want) + ".sfc"));
    EXPECT_EQ(FILE_get_time().year, VEK_MISSING);
  }
}

TEST_F(Files, ExitEndsTheProgram) {
  set_name("@%Y.sfc");
  char out[FILE_NAME_LEN];
  EXPECT_EXIT(FILE_set_file("EXIT", out), ::testing::ExitedWithCode(0), "");
}

TEST_F(Files, OverlongGivenNamesAreRefused) {
  set_name("@%D/%Y.sfc");
  RES_put("data_path", std::string(151, 'p').c_str());
  char out[FILE_NAME_LEN] = "old";
  std::string err = stderr_of([&] { EXPECT_EQ(FILE_set_file("2024.sfc", out), -1); });
  EXPECT_STREQ(out, "");
  EXPECT_NE(err.find("FILE_set_file: name longer than 159 characters refused"), std::string::npos);
  std::string longname(200, 'n');
  EXPECT_EQ(FILE_set_file(longname.c_str(), out), -1);
  EXPECT_STREQ(out, "");
}

}  // namespace
