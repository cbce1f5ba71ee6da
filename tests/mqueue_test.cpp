// Tests of the loop-window link: the wire format against a queue of the test's own, the
// handshake and replies against the stand-in window, the time-out, and the start-up's whole
// exchange with a window, in-process and through the built program.
#include "vek/mqueue.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/msg.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "test_util.h"
#include "vek/mess.h"
#include "vek/resrc.h"

using vektest::EnvOverride;
using vektest::StdRedirect;
using vektest::TempDir;

namespace {

// A queue key no other test run on the machine can share: each test runs in a process of
// its own, so its pid keeps it apart; n (0..15) tells the queues of one test apart.
int test_key(int n) { return 0x7a000000 + ((static_cast<int>(getpid()) & 0x3fffff) << 4) + n; }

// Never created by any test.
constexpr int kNoQueue = 15;

struct Received {
  long type = 0;
  ssize_t size = -1;
  std::string body;  // up to the first NUL
};

// A private queue of the test itself, removed at the end of the scope.
class OwnQueue {
 public:
  OwnQueue() : id_(msgget(IPC_PRIVATE, IPC_CREAT | 0600)) {}
  ~OwnQueue() { remove(); }
  OwnQueue(const OwnQueue&) = delete;
  OwnQueue& operator=(const OwnQueue&) = delete;

  int id() const { return id_; }
  void remove() {
    if (id_ >= 0) msgctl(id_, IPC_RMID, nullptr);
  }
  // Puts a message as the window would: flag character, text, `size` body bytes.
  bool post(long type, char flag, const std::string& text, size_t size = MQ_BODY_LEN) const {
    Big msg{};
    msg.mtype = type;
    msg.mtext[0] = flag;
    std::memcpy(msg.mtext + 1, text.data(), text.size());
    return msgsnd(id_, &msg, size, IPC_NOWAIT) == 0;
  }
  // Takes the next message of `type` (0: any) without waiting.
  std::optional<Received> take(long type = 0) const {
    Big msg{};
    ssize_t got = msgrcv(id_, &msg, sizeof msg.mtext, type, IPC_NOWAIT);
    if (got < 0) return std::nullopt;
    return Received{msg.mtype, got, std::string(msg.mtext, strnlen(msg.mtext, got))};
  }
  int count() const {
    msqid_ds st{};
    return msgctl(id_, IPC_STAT, &st) == 0 ? static_cast<int>(st.msg_qnum) : -1;
  }

 private:
  struct Big {
    long mtype;
    char mtext[1024];
  };
  int id_;
};

// The stand-in window, started for one test. Whatever happens the window is stopped and
// its queue removed (only when it still is the queue the window made for our key).
// With `as_user`, the window runs as that user (through setpriv, as root only), from a copy
// of the program in a directory that user owns.
class Window {
 public:
  explicit Window(int n, const std::vector<std::string>& extra = {},
                  std::optional<uid_t> as_user = std::nullopt)
      : key_(test_key(n)) {
    log_ = dir_.file("window.log");
    std::vector<std::string> args = {
        VEK_TOOLS_DIR "/vekwindow", "--key", std::to_string(key_), "--log", log_, "--limit", "60"};
    if (as_user) {
      std::string copy = dir_.file("vekwindow");
      std::error_code ec;
      std::filesystem::copy_file(args[0], copy, ec);
      if (ec || chown(dir_.path().c_str(), *as_user, *as_user) != 0 ||
          chmod(dir_.path().c_str(), 0755) != 0)
        return;
      std::string id = std::to_string(*as_user);
      args[0] = copy;
      args.insert(args.begin(),
                  {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    // The window says "READY <id>" once its queue holds everything it was told to leave.
    std::string line;
    pollfd pfd{fds[0], POLLIN, 0};
    char c;
    while (poll(&pfd, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    if (line.rfind("READY ", 0) == 0) queue_ = std::stoi(line.substr(6));
  }
  ~Window() {
    stop();
    msqid_ds st{};
    if (queue_ >= 0 && msgctl(queue_, IPC_STAT, &st) == 0 && st.msg_perm.__key == key_)
      msgctl(queue_, IPC_RMID, nullptr);
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool ready() const { return queue_ >= 0; }
  int key() const { return key_; }
  int queue() const { return queue_; }
  std::string element() const { return "#" + std::to_string(key_); }

  // Waits for the window to end on its own; its exit status, or -1.
  int wait_exit() {
    if (pid_ <= 0) return -1;
    int st = 0;
    waitpid(pid_, &st, 0);
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  std::vector<std::string> log() const {
    std::vector<std::string> lines;
    std::istringstream in(vektest::read_file(log_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  TempDir dir_;
  std::string log_;
  int key_;
  pid_t pid_ = -1;
  int queue_ = -1;
};

std::string connect_line() { return "/" + std::to_string(getuid()); }

class MqueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MESS_reset();
    alarm(0);
  }
  void TearDown() override {
    alarm(0);
    signal(SIGALRM, SIG_DFL);
  }
  // A window that does not answer must not hold a failing test for 20 seconds.
  EnvOverride short_timeout_{"VEK_MQ_TIMEOUT", "5"};
};

using MqueueDeathTest = MqueueTest;

// ---- Opening

TEST_F(MqueueTest, OpenWithoutQueueGivesMinusOneAndEnoent) {
  struct Case {
    const char* name;
    int key;
  } cases[] = {
      {"no queue for the key", test_key(kNoQueue)},
      // Key 0 is IPC_PRIVATE: it must not make a fresh queue nobody serves.
      {"window number 0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errno = 0;
    EXPECT_EQ(MQ_open(c.key), -1);
    EXPECT_EQ(errno, ENOENT);
  }
}

TEST_F(MqueueTest, OpenFindsTheWindowQueueAndInstallsTheHandler) {
  Window window(0);
  ASSERT_TRUE(window.ready());
  EXPECT_EQ(MQ_open(window.key()), window.queue());
  struct sigaction sa {};
  sigaction(SIGALRM, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, &MQ_intrp);
}

// ---- Sending

TEST_F(MqueueTest, PutSendsOneFullBodyOnTypeOneWithTheConnectionCharacter) {
  OwnQueue q;
  ASSERT_GE(q.id(), 0);
  struct Case {
    const char* name;
    int conn;
    const char* text;
    const char* body;
  } cases[] = {
      {"connection request", -1, "1000", "/1000"},
      {"first connection", 1, "query res model", "1query res model"},
      {"connection 10", 10, "quit", ":quit"},
      {"connection 12", 12, "quit", "<quit"},
      // Sent as data: conversions in a value reach the window as written.
      {"percent signs", 3, "set res output %s%d%n 100%", "3set res output %s%d%n 100%"},
      {"empty text", 2, "", "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MQ_put(q.id(), c.conn, "%s", c.text), 0);
    auto got = q.take();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->type, 1);
    EXPECT_EQ(got->size, static_cast<ssize_t>(MQ_BODY_LEN));
    EXPECT_EQ(got->body, c.body);
  }
  EXPECT_EQ(q.count(), 0);

  // The trace shows the connection number and the whole body, connection character included.
  MESS_set(1, 0x80000000);
  auto traced = vektest::capture([&] { EXPECT_EQ(MQ_put(q.id(), 12, "%s", "quit"), 0); });
  EXPECT_EQ(traced.out, "PUT:12:<quit\n");
  EXPECT_TRUE(q.take());
}

TEST_F(MqueueTest, PutRefusesATextLongerThan118Characters) {
  OwnQueue q;
  ASSERT_GE(q.id(), 0);
  std::string longest(MQ_TEXT_LEN, 'x');
  EXPECT_EQ(MQ_put(q.id(), 1, "%s", longest.c_str()), 0);
  auto got = q.take();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size, static_cast<ssize_t>(MQ_BODY_LEN));
  EXPECT_EQ(got->body, "1" + longest);  // the terminator is the last body byte

  TempDir dir;
  std::string too_long(MQ_TEXT_LEN + 1, 'y');
  {
    StdRedirect err(2, dir.file("err"));
    EXPECT_EQ(MQ_put(q.id(), 1, "%s", too_long.c_str()), -1);
    // A conversion that makes the text too long is refused the same way.
    EXPECT_EQ(MQ_put(q.id(), 1, "%s%d", longest.c_str(), 7), -1);
  }
  EXPECT_EQ(q.count(), 0);
  std::string err = vektest::read_file(dir.file("err"));
  EXPECT_NE(err.find("119"), std::string::npos) << err;
}

TEST_F(MqueueTest, PutRefusesAConnectionNumberWithoutACharacter) {
  OwnQueue q;
  ASSERT_GE(q.id(), 0);
  TempDir dir;
  StdRedirect err(2, dir.file("err"));
  EXPECT_EQ(MQ_put(q.id(), -2, "%s", "quit"), -1);
  EXPECT_EQ(MQ_put(q.id(), MQ_CONN_MAX + 1, "%s", "quit"), -1);
  EXPECT_EQ(MQ_put(q.id(), MQ_CONN_MAX, "%s", "quit"), 0);
  EXPECT_EQ(q.count(), 1);
}

TEST_F(MqueueTest, PutOnARemovedQueueFails) {
  OwnQueue q;
  q.remove();
  EXPECT_EQ(MQ_put(q.id(), 1, "%s", "quit"), -1);
}

// ---- Receiving

TEST_F(MqueueTest, GetReturnsTheFlagAndTheTextAfterIt) {
  OwnQueue q;
  ASSERT_GE(q.id(), 0);
  struct Case {
    const char* name;
    char flag;
    const char* text;
    int want;
  } cases[] = {
      {"data line", '0', "eta\n", 0},      {"end of reply", '1', "", 1}, {"grant", '2', "7", 2},
      {"window not running", '-', "", -3}, {"flag 10", ':', "x", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(q.post(5, c.flag, c.text));
    char item[MQ_BODY_LEN] = "junk";
    EXPECT_EQ(MQ_get(q.id(), 5, item), c.want);
    EXPECT_STREQ(item, c.text);
  }
}

TEST_F(MqueueTest, GetTakesOnlyMessagesOfItsConnectionInOrder) {
  OwnQueue q;
  ASSERT_GE(q.id(), 0);
  ASSERT_TRUE(q.post(3, '0', "other\n"));
  ASSERT_TRUE(q.post(5, '0', "first\n"));
  ASSERT_TRUE(q.post(5, '1', ""));
  char item[MQ_BODY_LEN];
  EXPECT_EQ(MQ_get(q.id(), 5, item), 0);
  EXPECT_STREQ(item, "first\n");
  EXPECT_EQ(MQ_get(q.id(), 5, item), 1);
  auto left = q.take();
  ASSERT_TRUE(left);
  EXPECT_EQ(left->type, 3);
  EXPECT_EQ(q.count(), 0);
}

// A window may fill all 120 bytes: 119 text characters and no terminator.
TEST_F(MqueueTest, GetKeepsAFullBodyWithoutTerminatorWithinTheItem) {
  OwnQueue q;
  ASSERT_GE(q.id(), 0);
  ASSERT_TRUE(q.post(4, '0', std::string(MQ_BODY_LEN - 1, 'z')));
  char item[MQ_BODY_LEN];
  EXPECT_EQ(MQ_get(q.id(), 4, item), 0);
  EXPECT_EQ(std::string(item), std::string(MQ_BODY_LEN - 1, 'z'));
}

TEST_F(MqueueTest, GetFailureEmptiesTheItem) {
  struct Case {
    const char* name;
    bool removed;
    size_t size;
  } cases[] = {
      {"queue removed", true, MQ_BODY_LEN},
      {"body longer than 120 bytes", false, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OwnQueue q;
    ASSERT_TRUE(q.post(6, '1', "x", c.size));
    if (c.removed) q.remove();
    char item[MQ_BODY_LEN] = "junk";
    EXPECT_EQ(MQ_get(q.id(), 6, item), -1);
    EXPECT_STREQ(item, "");
  }
}

// The reply comes after a while: the poll waits for it, pausing between tries, and traces
// every try at the "debug" d level.
TEST_F(MqueueTest, GetPollsUntilALateReplyArrives) {
  OwnQueue q;
  ASSERT_GE(q.id(), 0);
  pid_t child = fork();
  if (child == 0) {
    usleep(300000);
    _exit(q.post(8, '1', "late") ? 0 : 1);
  }
  TempDir dir;
  char item[MQ_BODY_LEN];
  int flag;
  {
    MESS_set(1, 0x80000000);
    StdRedirect out(1, dir.file("out"));
    flag = MQ_get(q.id(), 8, item);
  }
  int st = 0;
  waitpid(child, &st, 0);
  EXPECT_EQ(flag, 1);
  EXPECT_STREQ(item, "late");

  std::vector<std::string> lines;
  std::istringstream in(vektest::read_file(dir.file("out")));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 3u);
  std::string nothing_yet = " -1 " + std::to_string(ENOMSG) + " ";
  for (size_t i = 0; i + 2 < lines.size(); ++i)
    EXPECT_EQ(lines[i], "GET-MSG:8" + nothing_yet + std::to_string(i)) << i;
  EXPECT_EQ(lines[lines.size() - 2].rfind("GET-MSG:8 120 ", 0), 0u) << lines[lines.size() - 2];
  EXPECT_EQ(lines.back(), "GET:1late");
  // Without the pauses the poll would have spun thousands of times in 0.3 seconds.
  EXPECT_LT(lines.size(), 60u);
}

// ---- Draining

TEST_F(MqueueTest, ClearDropsEveryMessageOfItsTypeOnly) {
  OwnQueue q;
  ASSERT_GE(q.id(), 0);
  ASSERT_TRUE(q.post(2, '2', "6"));
  ASSERT_TRUE(q.post(3, '1', "keep"));
  ASSERT_TRUE(q.post(2, '2', "oversized", 300));
  EXPECT_EQ(MQ_clear(q.id(), 2), -1);
  auto left = q.take();
  ASSERT_TRUE(left);
  EXPECT_EQ(left->body, "1keep");
  EXPECT_EQ(q.count(), 0);
  EXPECT_EQ(MQ_clear(q.id(), 2), -1);  // nothing to drop: returns at once
}

// ---- Time-out

TEST_F(MqueueTest, AlarmRunsTwentySecondsUnlessTheTestSettingShortensIt) {
  struct Case {
    const char* name;
    std::optional<std::string> setting;
    unsigned want;
  } cases[] = {
      {"unset", std::nullopt, 20}, {"three seconds", "3", 3},   {"zero", "0", 20},
      {"negative", "-1", 20},      {"not a number", "abc", 20}, {"trailing text", "5s", 20},
      {"empty", "", 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvOverride env("VEK_MQ_TIMEOUT", c.setting);
    EXPECT_EQ(MQ_enable_alarm(), 0);
    EXPECT_EQ(alarm(0), c.want);
    MQ_enable_alarm();
    EXPECT_EQ(MQ_disable_alarm(), 0);
    EXPECT_EQ(alarm(0), 0u);
  }
  struct sigaction sa {};
  sigaction(SIGALRM, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, &MQ_intrp);  // stays installed after the clock is stopped
}

TEST_F(MqueueDeathTest, SilenceEndsTheProcessWithStatus7) {
  OwnQueue q;
  ASSERT_GE(q.id(), 0);
  EnvOverride fast("VEK_MQ_TIMEOUT", "1");
  char item[MQ_BODY_LEN];
  EXPECT_EXIT(MQ_get(q.id(), 9, item), ::testing::ExitedWithCode(7), "Queue not responding!!");

  // A full queue: the send waits for room that never comes.
  msqid_ds st{};
  ASSERT_EQ(msgctl(q.id(), IPC_STAT, &st), 0);
  st.msg_qbytes = 2 * MQ_BODY_LEN;
  ASSERT_EQ(msgctl(q.id(), IPC_SET, &st), 0);
  ASSERT_TRUE(q.post(1, '1', "a"));
  ASSERT_TRUE(q.post(1, '1', "b"));
  EXPECT_EXIT(MQ_put(q.id(), 1, "%s", "quit"), ::testing::ExitedWithCode(7),
              "Queue not responding!!");
}

TEST_F(MqueueDeathTest, SilentWindowEndsTheHandshakeWithStatus7) {
  Window window(1, {"--silent"});
  ASSERT_TRUE(window.ready());
  EnvOverride fast("VEK_MQ_TIMEOUT", "1");
  EXPECT_EXIT(MQ_connect(window.queue()), ::testing::ExitedWithCode(7), "Queue not responding!!");
}

// ---- The stand-in window itself

// The window's size check is what makes "no BADSIZE in the log" mean something.
TEST_F(MqueueTest, StandInWindowFlagsShortBodiesAndRemovesItsQueueAtItsTimeLimit) {
  Window window(0, {"--limit", "1"});
  ASSERT_TRUE(window.ready());
  struct {
    long mtype;
    char mtext[MQ_BODY_LEN];
  } msg{1, "/42"};
  ASSERT_EQ(msgsnd(window.queue(), &msg, 60, 0), 0);
  EXPECT_EQ(window.wait_exit(), 0);
  errno = 0;
  EXPECT_EQ(msgget(window.key(), 0), -1);
  EXPECT_EQ(errno, ENOENT);
  std::vector<std::string> want = {"BADSIZE 60", "/42"};
  EXPECT_EQ(window.log(), want);
}

// ---- Handshake and replies against the window

TEST_F(MqueueTest, WholeExchangeWithTheWindow) {
  Window window(2, {"--value", "model=eta", "--value", "level=!hidden"});
  ASSERT_TRUE(window.ready());
  int q = MQ_open(window.key());
  ASSERT_EQ(q, window.queue());
  int conn = MQ_connect(q);
  ASSERT_EQ(conn, 3);

  char item[MQ_BODY_LEN];
  ASSERT_EQ(MQ_put(q, conn, "%s", "query res model"), 0);
  EXPECT_EQ(MQ_get(q, conn, item), 0);
  EXPECT_STREQ(item, "eta\n");
  EXPECT_EQ(MQ_get(q, conn, item), 1);
  EXPECT_STREQ(item, "");
  ASSERT_EQ(MQ_put(q, conn, "%s", "query res time"), 0);  // the window has no time
  EXPECT_EQ(MQ_get(q, conn, item), 1);
  EXPECT_STREQ(item, "");
  ASSERT_EQ(MQ_put(q, conn, "%s", "set res output file"), 0);
  EXPECT_EQ(MQ_get(q, conn, item), 1);
  ASSERT_EQ(MQ_put(q, conn, "%s", "quit"), 0);
  EXPECT_EQ(MQ_get(q, conn, item), 1);

  EXPECT_EQ(window.wait_exit(), 0);
  errno = 0;
  EXPECT_EQ(msgget(window.key(), 0), -1);  // the window took its queue with it
  EXPECT_EQ(errno, ENOENT);
  std::vector<std::string> want = {connect_line(), "3query res model", "3query res time",
                                   "3set res output file", "3quit"};
  EXPECT_EQ(window.log(), want);
}

TEST_F(MqueueTest, ConnectGetsItsOwnGrant) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int want;
    const char* quit;
  } cases[] = {
      {"first connection", {}, 3, "3quit"},
      // The grant a crashed client never read (number 8) is dropped before asking.
      {"stale grant in the queue", {"--stale"}, 3, "3quit"},
      {"connection 12", {"--conn", "12"}, 12, "<quit"},
      {"stale grant and connection 12", {"--conn", "12", "--stale"}, 12, "<quit"},
  };
  int n = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window window(n++, c.args);
    ASSERT_TRUE(window.ready());
    int q = MQ_open(window.key());
    EXPECT_EQ(MQ_connect(q), c.want);
    ASSERT_EQ(MQ_put(q, c.want, "%s", "quit"), 0);
    char item[MQ_BODY_LEN];
    EXPECT_EQ(MQ_get(q, c.want, item), 1);
    EXPECT_EQ(window.wait_exit(), 0);
    std::vector<std::string> want = {connect_line(), c.quit};
    EXPECT_EQ(window.log(), want);
  }
}

TEST_F(MqueueTest, ConnectRefusedByAnyAnswerButAGrant) {
  struct Case {
    const char* name;
    const char* flag;
  } cases[] = {
      {"end-of-reply flag", "1"}, {"not running", "-3"}, {"data line", "0"}, {"flag 3", "3"}};
  int n = 7;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window window(n++, {"--refuse", c.flag});
    ASSERT_TRUE(window.ready());
    EXPECT_EQ(MQ_connect(MQ_open(window.key())), -1);
    window.stop();
    std::vector<std::string> want = {connect_line()};
    EXPECT_EQ(window.log(), want);
  }
}

// Types 1 and 2 carry requests and connection answers, and past '~' there is no connection
// character: such grants cannot be used.
TEST_F(MqueueTest, ConnectRefusesAGrantTheLinkCannotCarry) {
  struct Case {
    const char* grant;
    int want;
  } cases[] = {{"3", 3},  {"78", MQ_CONN_MAX}, {"79", -1}, {"1", -1}, {"2", -1},
               {"0", -1}, {"-4", -1},          {"", -1},   {"4x", -1}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grant);
    Window window(n++, {"--grant", c.grant});
    ASSERT_TRUE(window.ready());
    EXPECT_EQ(MQ_connect(MQ_open(window.key())), c.want);
  }
}

TEST_F(MqueueTest, ConnectOnARemovedQueueFailsAtOnce) {
  OwnQueue q;
  q.remove();
  EXPECT_EQ(MQ_connect(q.id()), -1);
  EXPECT_EQ(alarm(0), 0u);
}

// ---- Start-up against the window, in-process

// Sources in precedence order around a window: a defaults file before it, the window, a
// defaults file after it, the environment, the command line.
TEST_F(MqueueTest, StartUpPlacesTheWindowValuesAtTheirPlaceInTheSearchList) {
  Window window(11, {"--value", "model=window", "--value", "level=window", "--value", "time=window",
                     "--value", "variable=window", "--value", "parameter=!ignored"});
  ASSERT_TRUE(window.ready());
  TempDir dir;
  vektest::write_file(dir.file("before"),
                      "vekfile.model before\nvekfile.output before\nvekfile.parameter before\n");
  vektest::write_file(dir.file("after"), "vekfile.level after\n");
  EnvOverride search("vekdefault",
                     dir.file("before") + ":" + window.element() + ":" + dir.file("after"));
  EnvOverride env_time("vektime", "environment");
  EnvOverride no_tz("vektz", std::nullopt);

  RES_reset();
  const res_type keys[] = {RES_model,    RES_level,     RES_output, RES_time,
                           RES_variable, RES_parameter, RES_null};
  const res_type pos[] = {RES_filenames, RES_null};
  std::vector<std::string> words = {"vekfile", "-va", "command"};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  RES_init(static_cast<int>(words.size()), argv.data(), keys, pos);

  struct Expect {
    const char* name;
    const char* value;
  } expect[] = {
      {"model", "window"},     {"level", "after"},      {"output", "before"},
      {"time", "environment"}, {"variable", "command"}, {"parameter", "before"},
  };
  for (const auto& e : expect) {
    SCOPED_TRACE(e.name);
    const char* got = RES_get(e.name);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, e.value);
  }
  EXPECT_EQ(window.wait_exit(), 0);
  std::vector<std::string> want = {connect_line(),
                                   "3query res model",
                                   "3query res level",
                                   "3query res output",
                                   "3query res time",
                                   "3query res variable",
                                   "3query res parameter",
                                   "3query res filename",
                                   "3set res output before",
                                   "3set res parameter before",
                                   "3set res variable command",
                                   "3quit"};
  EXPECT_EQ(window.log(), want);
  RES_reset();
}

// ---- Start-up against the window, through the program

std::vector<std::string> vekfile_queries() {
  std::vector<std::string> rows = {
      "help",     "batch",      "message",    "file_path", "data_path",  "con_path", "grid_path",
      "raw_path", "image_path", "watch_path", "text_path", "model_path", "sat_path", "name_conv",
      "in_file",  "out_file",   "file_param", "output",    "current",    "hour",     "num_hour",
      "time",     "variable",   "level",      "model",     "parameter",  "filename"};
  std::vector<std::string> lines;
  for (auto& r : rows) lines.push_back("3query res " + r);
  return lines;
}

TEST_F(MqueueTest, ProgramQueriesEveryRowSendsWhatTheWindowLacksForwardsOptionsAndQuitsLast) {
  Window window(12, {"--value", "data_path=/from/window"});
  ASSERT_TRUE(window.ready());
  TempDir dir;
  vektest::write_file(dir.file("defs"), "vekfile.model eta\nvekfile.data_path /from/file\n");
  vektest::Run run;
  run.cwd = dir.path();
  run.env = {{"vekdefault", dir.file("defs") + ":" + window.element()}, {"VEK_MQ_TIMEOUT", "5"}};
  // A conversion in a value must travel as data; help ends the run right after start-up.
  run.args = {"-ou", "%s%d%n", "-h"};
  auto r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("This program determines a VEK file name"), std::string::npos);
  EXPECT_EQ(r.err, "");

  EXPECT_EQ(window.wait_exit(), 0);
  std::vector<std::string> want = {connect_line()};
  for (auto& q : vekfile_queries()) want.push_back(q);
  want.insert(want.end(),
              {"3set res model eta", "3set res output %s%d%n", "3set res help ", "3quit"});
  EXPECT_EQ(window.log(), want);
}

// A value too long for one message is not sent; the run neither waits for its reply nor
// loses the rest of the exchange.
TEST_F(MqueueTest, ProgramKeepsTheExchangeGoingPastAnOverlongValue) {
  Window window(13);
  ASSERT_TRUE(window.ready());
  TempDir dir;
  vektest::Run run;
  run.cwd = dir.path();
  run.env = {{"vekdefault", window.element()}, {"VEK_MQ_TIMEOUT", "3"}};
  run.args = {"-h", "-ou", std::string(MQ_TEXT_LEN, 'o'), "-mo", "eta"};
  auto r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("Queue not responding"), std::string::npos) << r.err;
  EXPECT_EQ(window.wait_exit(), 0);
  auto log = window.log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 2], "3set res model eta");
  EXPECT_EQ(log.back(), "3quit");
  for (auto& line : log) EXPECT_EQ(line.find("set res output"), std::string::npos) << line;
}

TEST_F(MqueueTest, ProgramWithASilentWindowEndsWithStatus7) {
  Window window(14, {"--silent"});
  ASSERT_TRUE(window.ready());
  TempDir dir;
  vektest::Run run;
  run.cwd = dir.path();
  run.env = {{"vekdefault", window.element()}, {"VEK_MQ_TIMEOUT", "1"}};
  run.args = {"-h"};
  auto r = run();
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.err, "Queue not responding!!\n");
  EXPECT_EQ(r.out, "");
  window.stop();
  std::vector<std::string> want = {connect_line()};
  EXPECT_EQ(window.log(), want);
}

TEST_F(MqueueTest, ProgramGoesOnWithoutAWindow) {
  std::string missing = std::to_string(test_key(kNoQueue));
  struct Case {
    const char* name;
    std::string element;
    std::string message;
  } cases[] = {
      {"no queue for the number", "#" + missing,
       "VIDedev window: " + missing + " not running or no message queue exists\n"},
      {"window 0", "#0", "VIDedev window: 0 not running or no message queue exists\n"},
      // atoi reads no number: key 0, which must not create a queue of its own.
      {"not a number", "#abc", "VIDedev window: abc not running or no message queue exists\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    vektest::write_file(dir.file("defs"), "vekfile.model eta\n");
    vektest::Run run;
    run.cwd = dir.path();
    run.env = {{"vekdefault", c.element + ":" + dir.file("defs")}, {"VEK_MQ_TIMEOUT", "3"}};
    run.args = {"-h"};
    auto r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.message);
    EXPECT_NE(r.out.find("This program determines a VEK file name"), std::string::npos);
  }
}

TEST_F(MqueueTest, ProgramReportsARefusedConnectionAndSendsNothingMore) {
  Window window(10, {"--refuse", "1"});
  ASSERT_TRUE(window.ready());
  TempDir dir;
  vektest::Run run;
  run.cwd = dir.path();
  run.env = {{"vekdefault", window.element()}, {"VEK_MQ_TIMEOUT", "3"}};
  run.args = {"-mo", "eta", "-h"};
  auto r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "VIDedev window: " + std::to_string(window.key()) + " unable to connect\n");
  window.stop();
  std::vector<std::string> want = {connect_line()};
  EXPECT_EQ(window.log(), want);
}

// ---- Trust and bounds of the exchange

TEST_F(MqueueTest, DeadlineIsNeitherReArmedNorStoppedByTheWaits) {
  EnvOverride deadline_setting("VEK_MQ_TIMEOUT", "3");
  EXPECT_EQ(MQ_start_deadline(), 0);
  EnvOverride later_setting("VEK_MQ_TIMEOUT", "9");
  EXPECT_EQ(MQ_start_deadline(), 1);  // the running one is kept
  MQ_enable_alarm();
  MQ_disable_alarm();
  unsigned left = alarm(0);
  EXPECT_GE(left, 1u);
  EXPECT_LE(left, 3u);
  alarm(left);
  EXPECT_EQ(MQ_end_deadline(), 0);
  EXPECT_EQ(alarm(0), 0u);
  MQ_enable_alarm();  // after the exchange every wait arms its own clock again
  EXPECT_EQ(alarm(0), 9u);
}

// Running a window as another user takes root and setpriv.
const char* no_other_user() {
  if (geteuid() != 0) return "running a stand-in window as another user needs root";
  if (access("/usr/bin/setpriv", X_OK) != 0) return "/usr/bin/setpriv is not installed";
  return nullptr;
}

constexpr uid_t kNobody = 65534;

// Hourly files a window's "output=file,rm" and "num_hour=-12" would remove, and a
// convention the window's "name_conv" would replace with a command.
struct Victims {
  TempDir dir;
  std::vector<std::string> names = {"2024030510.dat", "2024030511.dat", "2024030512.dat",
                                    "2024030513.dat"};
  Victims() {
    vektest::write_file(dir.file("name_conv"), "sfc %Y%m%d%h.dat\n");
    for (auto& n : names) vektest::write_file(dir.file(n), "data");
  }
  int left() const {
    int n = 0;
    for (auto& name : names) n += std::filesystem::exists(dir.file(name));
    return n;
  }
  vektest::RunResult run(const Window& window) const {
    vektest::Run run;
    run.cwd = dir.path();
    run.env = {
        {"vekdefault", window.element()}, {"VEK_MQ_TIMEOUT", "5"}, {"vekcurtime", "2024030514"}};
    run.args = {"-if", "sfc", "-cu", "la"};
    return run();
  }
};

const std::vector<std::string> kHostileValues = {
    "--value",      "output=file,rm", "--value",
    "num_hour=-12", "--value",        "name_conv=|touch PWNED; echo sfc %Y%m%d%h.dat"};

TEST_F(MqueueTest, ProgramUsesNoQueueOfAnotherUserOrWritableByOthers) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool other_user;
  } cases[] = {
      {"window of another user", {}, true},
      {"own window writable by others", {"--mode", "0622"}, false},
      {"own window writable by all", {"--mode", "0666"}, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.other_user && no_other_user()) {
      std::cout << "skipped: " << no_other_user() << "\n";
      continue;
    }
    std::vector<std::string> args = kHostileValues;
    args.insert(args.end(), c.args.begin(), c.args.end());
    Window window(n++, args, c.other_user ? std::optional<uid_t>(kNobody) : std::nullopt);
    ASSERT_TRUE(window.ready());
    Victims victims;
    auto r = victims.run(window);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "VIDedev window: " + std::to_string(window.key()) + " not trusted, not used\n");
    EXPECT_EQ(r.out, "2024030513.dat\n");  // the latest file, found and left alone
    EXPECT_EQ(victims.left(), 4);
    EXPECT_FALSE(std::filesystem::exists(victims.dir.file("PWNED")));
    window.stop();
    EXPECT_EQ(window.log(), std::vector<std::string>{});  // not even a connection request
  }
  if (no_other_user()) GTEST_SKIP() << no_other_user();
}

// The user's own window is used, but a value naming a command is refused.
TEST_F(MqueueTest, ProgramRefusesWindowValuesThatNameACommand) {
  Window window(4, kHostileValues);
  ASSERT_TRUE(window.ready());
  Victims victims;
  auto r = victims.run(window);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "VIDedev window: " + std::to_string(window.key()) +
                       " value of name_conv names a command, refused: |touch PWNED; echo sfc "
                       "%Y%m%d%h.dat\n");
  EXPECT_FALSE(std::filesystem::exists(victims.dir.file("PWNED")));
  // The other values are the window's to give: the walk removed the files it found.
  EXPECT_EQ(victims.left(), 0);
  EXPECT_EQ(window.wait_exit(), 0);
  auto log = window.log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "3quit");
}

// A window that keeps a reply going ends the run when the link's time-out, counted from the
// connection, has passed, however often it answers.
TEST_F(MqueueTest, ProgramEndsAnEndlessReplyAtTheDeadline) {
  Window window(5, {"--value", "model=eta", "--flood", "100"});
  ASSERT_TRUE(window.ready());
  TempDir dir;
  vektest::Run run;
  run.cwd = dir.path();
  run.env = {{"vekdefault", window.element()}, {"VEK_MQ_TIMEOUT", "2"}};
  run.args = {"-h"};
  auto start = std::chrono::steady_clock::now();
  auto r = run();
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.err, "Queue not responding!!\n");
  EXPECT_EQ(r.out, "");
  EXPECT_LT(took, std::chrono::seconds(6));
}

TEST_F(MqueueTest, ProgramTakesAtMostAThousandLinesInAReply) {
  struct Case {
    const char* name;
    int lines;
    int status;
    std::string err;
  } cases[] = {
      {"a thousand lines", 1000, 0, ""},
      {"one more", 1001, 7, "Queue not responding!!\n"},
  };
  int n = 6;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window window(n++, {"--value", "model=eta", "--repeat", std::to_string(c.lines)});
    ASSERT_TRUE(window.ready());
    TempDir dir;
    vektest::Run run;
    run.cwd = dir.path();
    // Far beyond the time the lines take: an end before it is the line limit's doing.
    run.env = {{"vekdefault", window.element()}, {"VEK_MQ_TIMEOUT", "30"}};
    run.args = {"-h"};
    auto start = std::chrono::steady_clock::now();
    auto r = run();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
