// The client side of the loop-window link. A loop window owns a System V message queue;
// its clients open it, ask for a connection number, then exchange fixed 120-byte messages:
// requests go on type 1, replies come back on the client's connection number. Every wait is
// bounded by an alarm clock whose handler ends the process when the window stops answering;
// during a whole exchange one clock runs, so a window that keeps talking cannot hold it.
#include "vek/mqueue.h"

#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "vek/mess.h"
#include "vek/string.h"
#include "vek/system.h"

namespace {

constexpr long kRequestType = 1;  // every message towards the window
constexpr long kConnectType = 2;  // the window's answers to connection requests
constexpr int kGrantFlag = 2;

struct MqState {
  int key_offset = 0;     // added to the window number to make the queue key
  int last_queue = -1;    // identifier of the last queue opened
  mqueuebuf discard{};    // where MQ_clear drops what it takes from the queue
  bool deadline = false;  // one alarm runs for a whole exchange: waits leave the clock alone
};
MqState state;

// VEK_MQ_TIMEOUT (whole seconds) is a test setting: it shortens the wait for a silent
// window. Unset or not a positive number, the time-out stays MQ_TIMEOUT.
unsigned timeout_seconds() {
  const char* text = getenv("VEK_MQ_TIMEOUT");
  if (!text) return MQ_TIMEOUT;
  std::string_view sv(text);
  unsigned secs = 0;
  auto [end, ec] = std::from_chars(sv.data(), sv.data() + sv.size(), secs);
  if (ec != std::errc() || end != sv.data() + sv.size() || secs == 0) return MQ_TIMEOUT;
  return secs;
}

void install_handler() { signal(SIGALRM, MQ_intrp); }

// The pause after the n-th try (counted from 1) of a poll.
float poll_pause(int tries) {
  if (tries <= 2) return 0.0f;
  if (tries <= 200) return 0.1f;
  return 1.0f;
}

// A grant's text is the connection number in decimal. A number the link cannot carry
// counts as a refusal: types 1 and 2 already carry requests and connection answers (type 0
// or below would take any of them), and past MQ_CONN_MAX there is no connection character.
int parse_grant(const char* text) {
  std::string_view sv(text);
  while (!sv.empty() && (sv.back() == '\n' || sv.back() == ' ')) sv.remove_suffix(1);
  int conn = -1;
  auto [end, ec] = std::from_chars(sv.data(), sv.data() + sv.size(), conn);
  if (ec != std::errc() || end != sv.data() + sv.size()) return -1;
  if (conn <= kConnectType || conn > MQ_CONN_MAX) return -1;
  return conn;
}

}  // namespace

int MQ_open(int num) {
  install_handler();
  int key = num + state.key_offset;
  // Key 0 is IPC_PRIVATE: msgget would create a fresh queue that no window serves.
  if (key == IPC_PRIVATE) {
    errno = ENOENT;
    return -1;
  }
  // Every failure gives -1 with errno kept, so identifier 0 stays a valid queue.
  int id = msgget(key, 0);
  if (id >= 0) state.last_queue = id;
  return id;
}

int MQ_connect(int msgqid) {
  int uid = static_cast<int>(getuid());
  MQ_clear(msgqid, kConnectType);
  // Nothing was sent, so nothing will come back: no point waiting for the time-out.
  if (MQ_put(msgqid, -1, "%d", uid) != 0) return -1;
  MQ_enable_alarm();
  char answer[MQ_BODY_LEN];
  int conn = -1;
  if (MQ_get(msgqid, kConnectType, answer) == kGrantFlag) {
    conn = parse_grant(answer);
    if (conn > 0) MQ_clear(msgqid, conn);
  }
  MQ_disable_alarm();
  return conn;
}

int MQ_put(int msgqid, int conn_id, const char* format, ...) {
  if (conn_id < -1 || conn_id > MQ_CONN_MAX) {
    MESS_print(MESS_WARN, "MQ_put: connection number %d cannot be sent\n", conn_id);
    return -1;
  }
  mqueuebuf msg{};
  msg.mtype = kRequestType;
  msg.mtext[0] = static_cast<char>('0' + conn_id);
  va_list ap;
  va_start(ap, format);
  int len = vsnprintf(msg.mtext + 1, MQ_TEXT_LEN + 1, format, ap);
  va_end(ap);
  // A cut request could set a resource to a wrong value: refuse it whole.
  if (len < 0 || static_cast<size_t>(len) > MQ_TEXT_LEN) {
    MESS_print(MESS_WARN, "MQ_put: message of %d characters is longer than %zu, not sent\n", len,
               MQ_TEXT_LEN);
    return -1;
  }
  MESS_print(MESS_DEBUG_D, "PUT:%d:%s\n", conn_id, msg.mtext);
  MQ_enable_alarm();
  int rc;
  do {
    rc = msgsnd(msgqid, &msg, MQ_BODY_LEN, 0);
  } while (rc == -1 && errno == EINTR);
  MQ_disable_alarm();
  return rc;
}

int MQ_get(int msgqid, int conn_id, char* item) {
  mqueuebuf msg;
  ssize_t rc;
  int err;
  MQ_enable_alarm();
  for (int tries = 0;; ++tries) {
    // Zeroed before every try, so the text is terminated within mtext whatever arrives.
    std::memset(&msg, 0, sizeof msg);
    rc = msgrcv(msgqid, &msg, MQ_BODY_LEN, conn_id, IPC_NOWAIT);
    err = errno;
    MESS_print(MESS_DEBUG_D, "GET-MSG:%d %d %d %d\n", conn_id, static_cast<int>(rc), err, tries);
    VEK_sleep(poll_pause(tries + 1));
    if (rc >= 0 || (err != ENOMSG && err != EINTR)) break;
  }
  MQ_disable_alarm();
  if (rc < 0) {
    item[0] = '\0';
    return -1;
  }
  MESS_print(MESS_DEBUG_D, "GET:%s\n", msg.mtext);
  copy_string(item, MQ_BODY_LEN, msg.mtext + 1);
  return msg.mtext[0] - '0';
}

int MQ_clear(int msgqid, int index) {
  // MSG_NOERROR: an oversized message is dropped too instead of blocking the drain.
  while (msgrcv(msgqid, &state.discard, sizeof state.discard.mtext, index,
                IPC_NOWAIT | MSG_NOERROR) >= 0) {
  }
  return -1;
}

int MQ_enable_alarm() {
  install_handler();
  if (!state.deadline) alarm(timeout_seconds());
  return 0;
}

int MQ_disable_alarm() {
  if (!state.deadline) alarm(0);
  return 0;
}

int MQ_start_deadline() {
  if (state.deadline) return 1;
  install_handler();
  alarm(timeout_seconds());
  state.deadline = true;
  return 0;
}

int MQ_end_deadline() {
  state.deadline = false;
  alarm(0);
  return 0;
}

void MQ_intrp(int sig) {
  (void)sig;
  MESS_print(MESS_WARN, "Queue not responding!!\n");
  VEK_exit(7);
}
