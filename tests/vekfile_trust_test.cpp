// Command-line tests of what the program trusts: defaults and convention files that another
// user left where the program is run are skipped with a warning (so their commands never
// run, and nothing is removed or written), the same files are read when the user named
// them, owns them or lists their directory in veksafe; files that are not regular files
// never hold the program; quoted text cannot drive the terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

using vektest::RunResult;
using vektest::TempDir;
using vektest::write_file;

// The tests give "foreign" files to this uid; lchown to it succeeds only with enough privilege, so
// every test that needs it skips itself when the call fails.
constexpr uid_t kNobody = 65534;
// Matched by value, so a variable can never be set to the literal text "(unset)" through run_in.
constexpr const char* kUnset = "(unset)";  // an env value: the variable is removed

// `file` must be spelled as the program reports it, which differs by how the file was found:
// "./.vekdef" when vekdefault is unset or ".", ".vekdef" when it is empty, "sub/Vek.res" when it
// is "sub".
std::string owned_by_nobody(const std::string& file) {
  return "vekfile: ignoring " + file +
         ": owned by uid 65534, not by you (add its directory to veksafe to trust it)\n";
}

// The search resumes one past each hit, so overlapping matches count: "aa" in "aaa" gives 2. The
// tests use it to demand that a warning appears exactly once.
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Runs the program under a time limit (a hang fails the test instead of holding it), in
// `dir`, with a fixed reference time; an env value kUnset removes the variable.
RunResult run_in(const TempDir& dir, const std::vector<std::string>& args,
                 std::map<std::string, std::string> env = {}) {
  vektest::Run run;
  run.cwd = dir.path();
  // timeout runs /usr/bin/env, which runs the program, so `env -u NAME` can remove variables
  // before it starts; a hang is ended by KILL after 20 seconds.
  run.program = "/usr/bin/timeout";
  run.args = {"-s", "KILL", "20", "/usr/bin/env"};
  // Moves each kUnset entry out of the map into "-u NAME" arguments. erase returns the next
  // iterator, so the loop advances only when nothing was erased; `env` is a copy, so the caller's
  // map is untouched.
  for (auto it = env.begin(); it != env.end();) {
    if (it->second == kUnset) {
      run.args.insert(run.args.end(), {"-u", it->first});
      it = env.erase(it);
    } else {
      ++it;
    }
  }
  // The program's path must follow env's own options and come before the test's arguments.
  run.args.push_back(VEKFILE_BIN);
  run.args.insert(run.args.end(), args.begin(), args.end());
  run.env = env;
  // A caller's own vekcurtime wins; otherwise every run gets the same reference time.
  if (!run.env.count("vekcurtime")) run.env["vekcurtime"] = "2024030514";
  return run();
}

// What hostile settings files try: run a command (it makes PWNED), remove or overwrite the
// file "victim", or make directories.
struct Scene {
  TempDir dir;
  // Any content other than "keep" afterwards counts as the victim being removed or overwritten.
  Scene() { write_file(dir.file("victim"), "keep"); }
  // check compares this with `honoured`, so each trusted case must cause at least one of the three
  // effects.
  bool harmed() const {
    return std::filesystem::exists(dir.file("PWNED")) ||
           vektest::read_file(dir.file("victim")) != "keep" ||
           std::filesystem::exists(dir.file("newdir"));
  }
};

// Its value starts with "|", which these cases treat as a command; if run, it creates PWNED.
const char* kPipeConv = "*.name_conv \"|touch PWNED; cat /dev/null\"\n";

struct TrustCase {
  const char* name;
  std::map<std::string, std::string> files;  // relative path -> content
  // Owners change through lchown, so for a link or directory the entry itself changes owner, not
  // what it holds or points to.
  std::vector<std::string> foreign;          // relative paths given to uid 65534
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // "$DIR" in a value stands for the directory
  std::string warning;                     // the one warning expected, or none
  bool honoured;                           // whether the hostile setting took effect
};

// Each case gets a fresh Scene, so effects never leak between cases.
void check(const std::vector<TrustCase>& cases) {
  for (const TrustCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    for (auto& [path, content] : c.files) write_file(scene.dir.file(path), content);
    bool given = true;
    for (auto& path : c.foreign)
      given &= lchown(scene.dir.file(path).c_str(), kNobody, kNobody) == 0;
    // GTEST_SKIP returns from check, so the cases after this one are not run either.
    if (!given) GTEST_SKIP() << "giving files to uid 65534 needs root";
    std::map<std::string, std::string> env = c.env;
    // Only the first "$DIR" in each value is replaced, e.g. "/nowhere:$DIR" keeps its first entry
    // and gets the scene's path as its second.
    for (auto& [name, value] : env)
      if (size_t at = value.find("$DIR"); at != std::string::npos)
        value.replace(at, 4, scene.dir.path());
    RunResult r = run_in(scene.dir, c.args, env);
    // Skipping a file is only a warning; the run must still succeed.
    EXPECT_EQ(r.status, 0) << r.err;
    // Exactly one "ignoring" line when a warning is expected, none otherwise; the next check
    // confirms it is the expected one.
    EXPECT_EQ(count(r.err, "vekfile: ignoring"), c.warning.empty() ? 0u : 1u) << r.err;
    if (!c.warning.empty()) {
      EXPECT_EQ(count(r.err, c.warning), 1u) << r.err;
    }
    EXPECT_EQ(scene.harmed(), c.honoured);
  }
}

const std::vector<std::string> kLatestSfc = {"-if", "sfc", "-cu", "la"};
// In trusted cases this removes "victim", the name the convention file gives for sfc.
const std::vector<std::string> kRemoveLatest = {"-if", "sfc", "-cu", "la", "-ou", "file,rm"};

TEST(FoundSettings, OtherUsersFilesInTheWorkingDirectoryAreSkipped) {
  // Every case here gives the file, or for the last-but-one only its directory, to uid 65534. A
  // file the user still owns is skipped too when it sits in another user's directory.
  check({
      {"name_conv command in .vekdef, built-in list",
       {{".vekdef", kPipeConv}},
       {".vekdef"},
       kLatestSfc,
       {{"vekdefault", kUnset}},
       owned_by_nobody("./.vekdef"),
       false},
      {"file_path command in .vekdef",
       {{".vekdef", "*.file_path \"|touch PWNED #\"\n"}},
       {".vekdef"},
       kLatestSfc,
       {{"vekdefault", kUnset}},
       owned_by_nobody("./.vekdef"),
       false},
      {"message file command in vek.cfg, even for help",
       {{"vek.cfg", "*.message \"-fi=|touch PWNED\"\n"}},
       {"vek.cfg"},
       {"-h"},
       {{"vekdefault", kUnset}},
       owned_by_nobody("./vek.cfg"),
       false},
      {"file name from .vekdef removed",
       {{".vekdef", "*.filename @victim\n"}},
       {".vekdef"},
       {"-ou", "file,rm", "-cu", "la"},
       {{"vekdefault", kUnset}},
       owned_by_nobody("./.vekdef"),
       false},
      {"message file overwritten",
       {{"vek.cfg", "*.message -fi=victim\n"}},
       {"vek.cfg"},
       {"-h"},
       {{"vekdefault", kUnset}},
       owned_by_nobody("./vek.cfg"),
       false},
      {"message file makes directories",
       {{"vek.cfg", "*.message -fi=newdir/a/b/c.log\n"}},
       {"vek.cfg"},
       {"-h"},
       {{"vekdefault", kUnset}},
       owned_by_nobody("./vek.cfg"),
       false},
      {"vekdefault \".\"",
       {{".vekdef", kPipeConv}},
       {".vekdef"},
       kLatestSfc,
       {{"vekdefault", "."}},
       owned_by_nobody("./.vekdef"),
       false},
      {"empty vekdefault",
       {{".vekdef", kPipeConv}},
       {".vekdef"},
       kLatestSfc,
       {{"vekdefault", ""}},
       owned_by_nobody(".vekdef"),
       false},
      {"relative directory in vekdefault",
       {{"sub/Vek.res", kPipeConv}},
       {"sub/Vek.res"},
       kLatestSfc,
       {{"vekdefault", "sub"}},
       owned_by_nobody("sub/Vek.res"),
       false},
      {"own file in a directory of another user",
       {{"sub/vek.cfg", kPipeConv}},
       {"sub"},
       kLatestSfc,
       {{"vekdefault", "sub/"}},
       owned_by_nobody("sub/vek.cfg"),
       false},
      {"convention file that removes the victim",
       {{"name_conv", "sfc victim\n"}},
       {"name_conv"},
       kRemoveLatest,
       {},
       owned_by_nobody("name_conv"),
       false},
  });
}

// The link is the other user's even though what it points to is the user's own.
TEST(FoundSettings, SymbolicLinkOfAnotherUserIsSkipped) {
  Scene scene;
  write_file(scene.dir.file("real"), kPipeConv);
  // The link is made before lchown, which then changes the link's owner and leaves "real" the
  // user's own.
  ASSERT_EQ(symlink("real", scene.dir.file(".vekdef").c_str()), 0);
  if (lchown(scene.dir.file(".vekdef").c_str(), kNobody, kNobody) != 0)
    GTEST_SKIP() << "giving files to uid 65534 needs root";
  RunResult r = run_in(scene.dir, kLatestSfc, {{"vekdefault", kUnset}});
  EXPECT_EQ(count(r.err, owned_by_nobody("./.vekdef")), 1u) << r.err;
  EXPECT_FALSE(scene.harmed());
}

TEST(FoundSettings, TrustedWhenOwnNamedOrListedInVeksafe) {
  // Foreign files are read when veksafe lists their directory (a colon-separated list, or "*"), or
  // when -df, -nc, -fp, vekdefault or veknameconv names them. vekdefault as the absolute
  // "$DIR/sub" is trusted, while the relative "sub" above was skipped.
  check({
      {"own .vekdef", {{".vekdef", kPipeConv}}, {}, kLatestSfc, {{"vekdefault", kUnset}}, "", true},
      {"own convention file", {{"name_conv", "sfc victim\n"}}, {}, kRemoveLatest, {}, "", true},
      {"veksafe lists the directory",
       {{".vekdef", kPipeConv}},
       {".vekdef"},
       kLatestSfc,
       {{"vekdefault", kUnset}, {"veksafe", "/nowhere:$DIR"}},
       "",
       true},
      {"veksafe is *",
       {{"vek.cfg", "*.message -fi=victim\n"}},
       {"vek.cfg"},
       {"-h"},
       {{"vekdefault", kUnset}, {"veksafe", "*"}},
       "",
       true},
      {"veksafe lifts the convention file's check",
       {{"name_conv", "sfc victim\n"}},
       {"name_conv"},
       kRemoveLatest,
       {{"veksafe", "$DIR"}},
       "",
       true},
      {"-df names the file",
       {{".vekdef", kPipeConv}},
       {".vekdef"},
       {"-df", ".vekdef", "-if", "sfc", "-cu", "la"},
       {{"vekdefault", kUnset}},
       "",
       true},
      {"-df names the directory",
       {{".vekdef", kPipeConv}},
       {".vekdef"},
       {"-df", ".", "-if", "sfc", "-cu", "la"},
       {{"vekdefault", kUnset}},
       "",
       true},
      {"vekdefault names the file",
       {{".vekdef", kPipeConv}},
       {".vekdef"},
       kLatestSfc,
       {{"vekdefault", ".vekdef"}},
       "",
       true},
      {"vekdefault names an absolute directory",
       {{"sub/vek.cfg", kPipeConv}},
       {"sub", "sub/vek.cfg"},
       kLatestSfc,
       {{"vekdefault", "$DIR/sub"}},
       "",
       true},
      {"-nc names the convention file",
       {{"name_conv", "sfc victim\n"}},
       {"name_conv"},
       {"-nc", "name_conv", "-if", "sfc", "-cu", "la", "-ou", "file,rm"},
       {},
       "",
       true},
      {"-fp names its directory",
       {{"name_conv", "sfc victim\n"}},
       {"name_conv"},
       {"-fp", ".", "-if", "sfc", "-cu", "la", "-ou", "file,rm"},
       {},
       "",
       true},
      {"the environment names the convention file",
       {{"name_conv", "sfc victim\n"}},
       {"name_conv"},
       kRemoveLatest,
       {{"veknameconv", "name_conv"}},
       "",
       true},
  });
}

// Completion asks the program for the types of the convention file where the user types.
TEST(FoundSettings, CompletionListsNoTypesOfAnotherUsersConventionFile) {
  struct Case {
    const char* name;
    bool foreign;
    std::string out;
    std::string err;
  } cases[] = {
      {"own file", false, "sfc\n", ""},
      {"file of another user", true, "", owned_by_nobody("name_conv")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The convention file declares one type, "sfc", which is the whole expected completion output
    // when trusted.
    write_file(dir.file("name_conv"), "sfc %Y.sfc\n");
    // The own-file case runs first, so it has already been checked when a skip happens here.
    if (c.foreign && lchown(dir.file("name_conv").c_str(), kNobody, kNobody) != 0)
      GTEST_SKIP() << "giving files to uid 65534 needs root";
    RunResult r = run_in(dir, {"-pa", "complete=types"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    // Stderr must equal the warning exactly: nothing else may be printed.
    EXPECT_EQ(r.err, c.err);
  }
}

// FIFOs, devices and links to them are skipped at once, whoever names them.
TEST(FoundSettings, FilesThatAreNotRegularNeverHoldTheProgram) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string warning;
  } cases[] = {
      {".vekdef linked to /dev/zero", {"-h"}, {{"vekdefault", kUnset}}, "./.vekdef"},
      {"vek.cfg a FIFO", {"-h"}, {{"vekdefault", "fifo-dir"}}, "fifo-dir/vek.cfg"},
      {"-df /dev/zero", {"-df", "/dev/zero", "-h"}, {}, "/dev/zero"},
      {"-nc /dev/zero", {"-nc", "/dev/zero", "-if", "sfc", "-cu", "la"}, {}, "/dev/zero"},
      {"-nc a FIFO",
       {"-nc", "fifo-dir/vek.cfg", "-if", "sfc", "-cu", "la"},
       {},
       "fifo-dir/vek.cfg"},
      {"-df a directory's FIFO", {"-df", "fifo-dir", "-h"}, {}, "fifo-dir/vek.cfg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Every case shares one layout: .vekdef links to /dev/zero, and fifo-dir/vek.cfg is a FIFO.
    ASSERT_EQ(symlink("/dev/zero", dir.file(".vekdef").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("fifo-dir").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo-dir/vek.cfg").c_str(), 0644), 0);
    // Opening the FIFO for reading would block without a writer, and reading /dev/zero never ends.
    // Either would end in run_in's KILL and a nonzero status.
    RunResult r = run_in(dir, c.args, c.env);
    EXPECT_EQ(r.status, 0) << r.err;
    // The user owns these files, so the expected warning is "not a regular file", never the
    // ownership one.
    EXPECT_EQ(count(r.err, "vekfile: ignoring " + c.warning + ": not a regular file\n"), 1u)
        << r.err;
  }
}

TEST(FoundSettings, StandardInputIsReadWhenNamed) {
  TempDir dir;
  // Run directly instead of through run_in: no timeout and no vekcurtime.
  vektest::Run run;
  run.cwd = dir.path();
  // A convention file holding only a comment: the user's own, with no types.
  write_file(dir.file("name_conv"), "# none\n");
  run.args = {"-df", "-", "f"};
  run.input = "vekfile.output year\n";
  RunResult r = run();
  EXPECT_EQ(r.status, 0);
  // Reading settings from standard input must print no warning.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "-9999\n");
}

TEST(QuotedText, ControlCharactersInMessagesAreEscaped) {
  TempDir dir;
  // The 250-character tail checks that a long line is still reported; only its start is compared
  // below.
  std::string line = "vekfile.output \x1b[2J\x1b]0;owned\x07" + std::string(250, 'x') + "\n";
  write_file(dir.file(".vekdef"), line);
  write_file(dir.file("name_conv"), "# none\n");
  std::string odd = "e\x1b[31m";
  // A directory whose name holds an escape byte; only vek.cfg inside it is given away.
  write_file(dir.file(odd + "/vek.cfg"), "x\n");
  if (lchown(dir.file(odd + "/vek.cfg").c_str(), kNobody, kNobody) != 0)
    GTEST_SKIP() << "giving files to uid 65534 needs root";
  RunResult r =
      run_in(dir, {"-nc", "conv\x1b[5m", "-ou", "file", "f"}, {{"vekdefault", ".vekdef:" + odd}});
  // No raw escape byte may reach stderr from the settings line, the directory name or the -nc
  // argument.
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  // Control bytes appear as a backslash, "x" and two hex digits.
  EXPECT_NE(r.err.find("skipped: vekfile.output \\x1b[2J\\x1b]0;owned\\x07xxx"), std::string::npos)
      << r.err;
  EXPECT_EQ(count(r.err, owned_by_nobody("e\\x1b[31m/vek.cfg")), 1u) << r.err;
  // The argument of -nc is escaped the same way in the error about the missing file.
  EXPECT_NE(r.err.find("No file name convention file: conv\\x1b[5m\n"), std::string::npos) << r.err;
}

}  // namespace
