// Tests of the trust boundary's pieces: escaping quoted text, the guarded open (regular
// files only, never blocking, reads capped), the ownership check of found files and its
// "veksafe" list, and the check of loop-window queues.
#include "trust.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "test_util.h"
#include "vek/files.h"
#include "vek/mess.h"

using vektest::EnvOverride;
using vektest::TempDir;

namespace {

// A uid other than the runner's, given to files, links and queues so that they belong to someone
// else; the owner test switches to uid 1 when the run itself has this uid.
constexpr uid_t kNobody = 65534;

// Give `path` (not what a link points to) to another user; false when this run cannot.
bool give_away(const std::string& path) { return lchown(path.c_str(), kNobody, kNobody) == 0; }

// Each test gets a fresh temporary directory and freshly reset MESS and TRUST state, so warnings
// that an earlier test already reported are not suppressed here.
class TrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MESS_reset();
    TRUST_reset();
  }
  // Resetting again on the way out keeps remembered reports from reaching tests that run after
  // this fixture.
  void TearDown() override { TRUST_reset(); }

  // Opens `name`, reads all of it; the text, or nullopt when the open failed. `err` gets
  // what was warned.
  std::optional<std::string> read_all(const std::string& name, TRUST_origin origin) {
    // Stays nullopt unless the open succeeds, so a refused or missing file (nullopt) stays
    // distinct from an empty one ("").
    std::optional<std::string> text;
    // Everything written to standard error inside the lambda, including the open's own warning,
    // ends up in c.err.
    auto c = vektest::capture([&] {
      FILE* f = TRUST_open_read(name.c_str(), origin);
      if (!f) return;
      text.emplace();
      // Reads in 64 KiB chunks until fread returns 0, which happens at end of file or once the cap
      // has cut the stream short.
      char buf[65536];
      size_t got;
      while ((got = fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, got);
      FILE_close(f);
    });
    // Overwritten on every call, so each read_all reports only its own warnings; the once-per-run
    // test depends on the second call seeing "".
    err = c.err;
    return text;
  }

  TempDir dir;
  std::string err;
};

// Every byte below 0x20, and 0x7f, becomes \x with two lowercase hex digits. Bytes from 0x80 up,
// such as the two bytes of the UTF-8 é, pass through unchanged. A backslash is not doubled.
TEST(TrustEscape, ControlCharactersBecomeHexEscapes) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"plain text", "vek.cfg", "vek.cfg"},
      {"escape sequence", "\x1b[2J\x1b]0;x\x07", "\\x1b[2J\\x1b]0;x\\x07"},
      {"newline, tab, return", "a\nb\tc\r", "a\\x0ab\\x09c\\x0d"},
      {"delete", "x\x7fy", "x\\x7fy"},
      {"non-ASCII kept", "caf\xc3\xa9", "caf\xc3\xa9"},
      {"backslash kept", "a\\x", "a\\x"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TRUST_escape(c.in), c.want);
  }
}

// ---- The guarded open

TEST_F(TrustTest, OnlyRegularFilesAreReadAndNothingBlocks) {
  vektest::write_file(dir.file("plain"), "vekfile.model eta\n");
  // A FIFO with no writer would block a plain open for reading, so this table only finishes if the
  // guarded open never waits on it.
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  // The links check that the test is applied to the file a link points to: a link to a FIFO or a
  // device is refused, and a link to a regular file is read.
  ASSERT_EQ(symlink(dir.file("fifo").c_str(), dir.file("to-fifo").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", dir.file("to-zero").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("plain").c_str(), dir.file("to-plain").c_str()), 0);
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  struct Case {
    const char* name;
    std::string path;
    std::optional<std::string> text;
    std::string warning;
  } cases[] = {
      {"regular file", dir.file("plain"), "vekfile.model eta\n", ""},
      {"link to a regular file", dir.file("to-plain"), "vekfile.model eta\n", ""},
      {"FIFO without a writer", dir.file("fifo"), std::nullopt, "not a regular file"},
      {"link to a FIFO", dir.file("to-fifo"), std::nullopt, "not a regular file"},
      {"device", "/dev/zero", std::nullopt, "not a regular file"},
      {"link to a device", dir.file("to-zero"), std::nullopt, "not a regular file"},
      {"directory", dir.file("sub"), std::nullopt, "not a regular file"},
      {"missing file: the caller reports it", dir.file("gone"), std::nullopt, ""},
  };
  // TRUST_NAMED keeps the ownership check out of play, so the only thing tested here is the kind
  // of file. A missing file gives nullopt with no warning of its own.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_all(c.path, TRUST_NAMED), c.text);
    EXPECT_EQ(err,
              c.warning.empty() ? "" : "vekfile: ignoring " + c.path + ": " + c.warning + "\n");
  }
}

// The second open of the same FIFO still fails, but nothing is printed, because the path's report
// is remembered until TRUST_reset.
TEST_F(TrustTest, AFileIsReportedOncePerRun) {
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(read_all(fifo, TRUST_NAMED));
  EXPECT_NE(err, "");
  EXPECT_FALSE(read_all(fifo, TRUST_NAMED));
  EXPECT_EQ(err, "");
}

// "-" is answered with stdin itself, even as a found file; StdinFrom feeds it the text from a file
// in the temporary directory.
TEST_F(TrustTest, StandardInputStaysAvailableByName) {
  vektest::StdinFrom in(dir, "from stdin\n");
  FILE* f = TRUST_open_read("-", TRUST_FOUND);
  EXPECT_EQ(f, stdin);
  char line[32] = "";
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "from stdin\n");
  FILE_close(f);
}

// Only a byte beyond the cap triggers the warning: at exactly TRUST_READ_MAX bytes the whole file
// is read with no message, and above it the text is cut to TRUST_READ_MAX.
TEST_F(TrustTest, ReadingStopsAtTheLimitWithOneWarning) {
  struct Case {
    const char* name;
    long size;
    long want;
    bool warned;
  } cases[] = {
      {"one byte short", TRUST_READ_MAX - 1, TRUST_READ_MAX - 1, false},
      {"exactly the limit", TRUST_READ_MAX, TRUST_READ_MAX, false},
      {"one byte more", TRUST_READ_MAX + 1, TRUST_READ_MAX, true},
      {"much more", 2 * TRUST_READ_MAX, TRUST_READ_MAX, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file("big");
    vektest::write_file(path, "");
    // truncate extends the empty file with zero bytes without writing them, so the cases up to
    // twice the cap cost no real writes.
    ASSERT_EQ(truncate(path.c_str(), c.size), 0);
    auto text = read_all(path, TRUST_NAMED);
    ASSERT_TRUE(text);
    EXPECT_EQ(static_cast<long>(text->size()), c.want);
    // The expected message spells the cap out as a literal byte count, so this string must change
    // together with TRUST_READ_MAX.
    EXPECT_EQ(err, c.warned ? "vekfile: " + path + ": reading stopped after 16777216 bytes\n" : "");
  }
}

// A rewound capped stream reads from the start again (the city database is read twice).
TEST_F(TrustTest, CappedStreamRewindsAndGivesItsDescriptor) {
  vektest::write_file(dir.file("c"), "first\nsecond\n");
  int fd = -1;
  // The optional third argument receives the descriptor under the stream; comparing inode numbers
  // below proves it is the same file that was named.
  FILE* f = TRUST_open_read(dir.file("c").c_str(), TRUST_NAMED, &fd);
  ASSERT_NE(f, nullptr);
  EXPECT_GE(fd, 0);
  struct stat by_fd {
  }, by_name{};
  ASSERT_EQ(fstat(fd, &by_fd), 0);
  ASSERT_EQ(stat(dir.file("c").c_str(), &by_name), 0);
  EXPECT_EQ(by_fd.st_ino, by_name.st_ino);
  char line[32];
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "second\n");
  // After two lines have been read, rewinding must go back to the first line, so the cap must not
  // stop the stream from seeking back.
  rewind(f);
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "first\n");
  FILE_close(f);
}

// ---- Ownership of found files

TEST_F(TrustTest, FoundFilesOfOtherUsersAreSkippedUnlessVeksafeListsTheirDirectory) {
  std::string own_dir = dir.file("own"), their_dir = dir.file("theirs");
  vektest::write_file(own_dir + "/mine", "mine\n");
  vektest::write_file(own_dir + "/their-file", "theirs\n");
  vektest::write_file(their_dir + "/root-file", "root\n");
  ASSERT_EQ(symlink((own_dir + "/mine").c_str(), (own_dir + "/their-link").c_str()), 0);
  // The test needs root because lchown changes the owner of the link itself and not of its target;
  // the link case then checks the owner of the link, not of the file it reaches.
  if (!give_away(own_dir + "/their-file") || !give_away(their_dir) ||
      !give_away(own_dir + "/their-link"))
    GTEST_SKIP() << "giving files to uid 65534 needs root";

  const std::string owned =
      ": owned by uid 65534, not by you (add its directory to veksafe to "
      "trust it)\n";
  struct Case {
    const char* name;
    std::string path;
    TRUST_origin origin;
    std::optional<std::string> veksafe;
    bool read;
  } cases[] = {
      {"own file in own directory", own_dir + "/mine", TRUST_FOUND, std::nullopt, true},
      {"other user's file", own_dir + "/their-file", TRUST_FOUND, std::nullopt, false},
      {"own file in other user's directory", their_dir + "/root-file", TRUST_FOUND, std::nullopt,
       false},
      {"other user's link to own file", own_dir + "/their-link", TRUST_FOUND, std::nullopt, false},
      {"named by the user", own_dir + "/their-file", TRUST_NAMED, std::nullopt, true},
      {"named, in other user's directory", their_dir + "/root-file", TRUST_NAMED, std::nullopt,
       true},
      {"veksafe lists the directory", own_dir + "/their-file", TRUST_FOUND, own_dir, true},
      {"veksafe lists it among others", their_dir + "/root-file", TRUST_FOUND,
       "/nowhere::" + their_dir + "/", true},
      {"veksafe lists another directory", own_dir + "/their-file", TRUST_FOUND, their_dir, false},
      {"veksafe is *", their_dir + "/root-file", TRUST_FOUND, "*", true},
      {"veksafe empty", own_dir + "/their-file", TRUST_FOUND, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Several cases reuse the same path, and without a reset the warning remembered from an
    // earlier case would hide this case's message.
    TRUST_reset();
    // nullopt unsets veksafe for this case. The list is split at colons: empty entries ("::") are
    // skipped, a trailing slash still matches, "*" trusts every directory, and an empty value
    // trusts none.
    EnvOverride safe("veksafe", c.veksafe);
    auto text = read_all(c.path, c.origin);
    EXPECT_EQ(text.has_value(), c.read);
    EXPECT_EQ(err, c.read ? "" : "vekfile: ignoring " + c.path + owned);
  }
}

TEST_F(TrustTest, OnlyTheUserAndRootAreTrustedOwners) {
  EXPECT_TRUE(TRUST_owner(0));
  EXPECT_TRUE(TRUST_owner(geteuid()));
  // Only uid 0 and the effective uid count as trusted owners.
  EXPECT_FALSE(TRUST_owner(kNobody == geteuid() ? 1 : kNobody));
}

// Entries are compared after their real paths are resolved, so an alias reached through a link
// matches. A parent directory does not match, and neither does an entry that is only a string
// prefix ("re" of "real").
TEST_F(TrustTest, VeksafeMatchesDirectoriesByTheirRealPath) {
  ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
  ASSERT_EQ(symlink(dir.file("real").c_str(), dir.file("alias").c_str()), 0);
  struct Case {
    const char* name;
    std::optional<std::string> veksafe;
    std::string dir;
    bool want;
  } cases[] = {
      {"unset", std::nullopt, dir.file("real"), false},
      {"same path", dir.file("real"), dir.file("real"), true},
      {"through a link", dir.file("alias"), dir.file("real"), true},
      {"trailing slash", dir.file("real") + "/", dir.file("real"), true},
      {"parent is not enough", dir.path(), dir.file("real"), false},
      {"prefix is not enough", dir.file("re"), dir.file("real"), false},
      {"star among others", "/nowhere:*", dir.file("real"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvOverride safe("veksafe", c.veksafe);
    EXPECT_EQ(TRUST_safe_dir(c.dir.c_str()), c.want);
  }
}

// ---- Loop-window queues

TEST_F(TrustTest, QueuesOfOtherUsersOrWritableByOthersAreNotTrusted) {
  // Write permission for group or others (0622, 0666) makes a queue untrusted, but read permission
  // alone (0644) does not.
  struct Case {
    const char* name;
    int mode;
    bool give_away;
    bool want;
  } cases[] = {
      {"own, private", 0600, false, true},
      {"own, readable by others", 0644, false, true},
      {"own, writable by others", 0622, false, false},
      {"own, open to all", 0666, false, false},
      {"handed to another user", 0600, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // IPC_PRIVATE creates a new queue for each case, and the low bits of the flags set its
    // permissions.
    int q = msgget(IPC_PRIVATE, IPC_CREAT | c.mode);
    ASSERT_GE(q, 0);
    bool given = true;
    if (c.give_away) {
      msqid_ds st{};
      // Fetching the current settings first means the IPC_SET below changes only the owner's uid.
      msgctl(q, IPC_STAT, &st);
      st.msg_perm.uid = kNobody;
      // Without privilege IPC_SET fails; the case is then skipped rather than counted as failed.
      given = msgctl(q, IPC_SET, &st) == 0;
    }
    if (given) {
      EXPECT_EQ(TRUST_queue(q), c.want);
    }
    // The queue is removed before the skip so that no queue is left behind. The hand-over case is
    // last in the table, so skipping it also skips the -1 check below.
    msgctl(q, IPC_RMID, nullptr);
    if (!given) GTEST_SKIP() << "handing a queue to uid 65534 needs root";
  }
  // An invalid queue id is never trusted.
  EXPECT_FALSE(TRUST_queue(-1));
}

}  // namespace
