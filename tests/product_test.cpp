// Tests of the product as shipped: the manual page documents every option of the usage,
// and an installed copy of the program runs the example data.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "test_util.h"

namespace {

using vektest::RunResult;
using vektest::TempDir;

// The manual page with roff's escaped dashes turned back into plain ones.
std::string manual_text() {
  std::string man = vektest::read_file(std::string(VEK_SOURCE_DIR) + "/vekfile.1");
  std::string plain;
  for (size_t i = 0; i < man.size(); i++) {
    if (man[i] == '\\' && i + 1 < man.size() && man[i + 1] == '-') continue;
    plain += man[i];
  }
  return plain;
}

TEST(ManualPage, DocumentsEveryOptionOfTheUsage) {
  TempDir dir;
  vektest::Run run;
  run.cwd = dir.path();
  run.args = {"-h"};
  RunResult r = run();
  ASSERT_EQ(r.status, 0);

  // Each entry of the usage begins with a blank and the option ("-nh hour[,step]").
  std::set<std::string> options;
  std::regex entry("^ (-[a-z]+)");
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, entry)) options.insert(m[1]);
  }
  ASSERT_GE(options.size(), 28u) << r.out;

  const std::string man = manual_text();
  for (const std::string& option : options) {
    SCOPED_TRACE(option);
    // An option is the tag of a paragraph: ".B -h" or ".BI -me \" level\"".
    bool tagged = man.find("\n.B " + option + "\n") != std::string::npos ||
                  man.find("\n.BI " + option + " ") != std::string::npos;
    EXPECT_TRUE(tagged);
  }
}

TEST(Install, InstalledProgramRunsTheExample) {
  TempDir prefix;
  std::string cmd = std::string(CMAKE_COMMAND_PATH) + " --install " VEK_BUILD_DIR " --prefix " +
                    prefix.path() + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The manual page is installed compressed, as Debian keeps them, and unchanged.
  std::string man_gz = prefix.file("share/man/man1/vekfile.1.gz");
  ASSERT_TRUE(std::filesystem::exists(man_gz));
  std::string unzip = "gzip -dc " + man_gz + " > " + prefix.file("vekfile.1");
  ASSERT_EQ(std::system(unzip.c_str()), 0);
  EXPECT_EQ(vektest::read_file(prefix.file("vekfile.1")),
            vektest::read_file(std::string(VEK_SOURCE_DIR) + "/vekfile.1"));
  EXPECT_TRUE(std::filesystem::exists(prefix.file("share/vek/name_conv")));
  EXPECT_TRUE(std::filesystem::exists(prefix.file("share/bash-completion/completions/vekfile")));

  vektest::Run run;
  run.program = prefix.file("bin/vekfile");
  run.cwd = prefix.file("share/vek");
  run.env = {{"vekdefault", ".vekdef"}, {"vekcurtime", "202612071400"}};
  run.args = {"-if", "sfc", "-cu", "la", "-nh", "-12,3", "-ou", "file,ex,size,date"};
  RunResult r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "data/sfc/2026120700_sao.dat exist 108 00Z  7 DEC 26\n"
            "data/sfc/2026120703_sao.dat exist 108 03Z  7 DEC 26\n"
            "data/sfc/2026120706_sao.dat not found -1 06Z  7 DEC 26\n"
            "data/sfc/2026120709_sao.dat exist 108 09Z  7 DEC 26\n"
            "data/sfc/2026120712_sao.dat exist 108 12Z  7 DEC 26\n");
}

}  // namespace
