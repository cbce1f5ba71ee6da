// Tests of the file-naming module: paths and file-system helpers, name conventions and
// keys, building names from dates, decoding given names, and the current and latest file.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "test_util.h"
#include "vek/files.h"
#include "vek/mess.h"
#include "vek/resrc.h"

using vektest::TempDir;
using vektest::write_file;

namespace {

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
      {"/data", "sfc.dat", "/data/sfc.dat"}, {"/data/", "sfc.dat", "/data/sfc.dat"},
      {nullptr, "sfc.dat", "sfc.dat"},       {"", "sfc.dat", "sfc.dat"},
      {"/data", "./sfc.dat", "./sfc.dat"},   {"/data", "~/sfc.dat", "~/sfc.dat"},
      {"/data", "/x/sfc.dat", "/x/sfc.dat"}, {"/data", ".sfc", ".sfc"},
      {"/data", "-", "-"},                   {"/data", "STD", "STD"},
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
  } rows[] = {{"", 1},      {"-", 1},       {"std", 1}, {"STD", 1}, {"Stdn", 1},
              {"STDOUT", 0}, {"--", 0},     {"stdin", 0}, {"x", 0}};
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
  pclose(pipe);
  EXPECT_EQ(vektest::read_file(out), "a\nb\n");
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

}  // namespace
