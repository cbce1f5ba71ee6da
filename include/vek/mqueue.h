// The client side of the loop-window link: a System V message queue with a connection
// handshake, fixed 120-byte messages, and an alarm-clock time-out on every wait.
#pragma once

#include <cstddef>

/// Every message carries exactly this many body bytes.
constexpr size_t MQ_BODY_LEN = 120;
/// The text after the flag character: at most 118 characters and its terminator.
constexpr size_t MQ_TEXT_LEN = 118;
/// Seconds of silence after which the link gives up. The environment variable
/// VEK_MQ_TIMEOUT (whole seconds) shortens it; it is a setting for tests only.
constexpr unsigned MQ_TIMEOUT = 20;
/// Highest connection number whose character ('0' + n, here '~') the link can carry.
constexpr int MQ_CONN_MAX = '~' - '0';

struct mqueuebuf {
  long mtype;
  char mtext[124];
};

/// Open the window's existing queue (key `num`). Returns its identifier (0 included), or
/// -1 on failure with errno set (ENOENT: no window).
int MQ_open(int num);
/// Ask for a connection. Returns the connection number, or -1 when refused or not sent.
int MQ_connect(int msgqid);
/// Format and send one request (callers pass texts as "%s"). Returns 0, or -1 on failure or
/// when the text is longer than MQ_TEXT_LEN (then nothing is sent).
int MQ_put(int msgqid, int conn_id, const char* format, ...) __attribute__((format(printf, 3, 4)));
/// Wait for the next reply to `conn_id`; its text goes into `item` (120 bytes).
/// Returns the reply flag, or -1 on a receive failure.
int MQ_get(int msgqid, int conn_id, char* item);
/// Drop every waiting message of type `index`. Returns -1.
int MQ_clear(int msgqid, int index);
/// Install the time-out handler and start the alarm clock (MQ_TIMEOUT; left alone while a
/// deadline runs). Returns 0.
int MQ_enable_alarm();
/// Stop the alarm clock (left alone while a deadline runs). Returns 0.
int MQ_disable_alarm();
/// Start one alarm (MQ_TIMEOUT) for a whole exchange: until MQ_end_deadline, the waits
/// neither re-arm nor stop it. Returns 0, or 1 when a deadline already runs (it is kept).
int MQ_start_deadline();
/// Stop the exchange's alarm; waits arm their own again. Returns 0.
int MQ_end_deadline();
/// The time-out handler: "Queue not responding!!" and exit status 7.
void MQ_intrp(int sig);
