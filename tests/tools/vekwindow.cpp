// A stand-in loop window for the tests: it owns a message queue, grants connections,
// answers resource queries from a table it is given, logs every request it receives and
// can be told to misbehave (stay silent, refuse connections, leave a stale answer behind).
// Its queue is removed whenever it ends, after "quit", on a signal or at its time limit.
//
// vekwindow --key N --log FILE [--value NAME=VALUE]... [--conn N] [--grant TEXT]
//           [--silent] [--refuse FLAG] [--stale] [--limit SECONDS] [--mode OCTAL]
//           [--repeat N] [--flood MS]
//
// Connections are numbered from --conn (3 by default); --grant answers every connection
// request with flag 2 and TEXT instead, to try grants a client must not accept. --mode sets
// the queue's permission bits (0600 by default). --repeat sends each value as N data lines;
// --flood never ends a reply that has a value, sending it again every MS milliseconds.
//
// Once the queue is ready it prints "READY <queue id>" on standard output. The log holds
// one line per request: the whole body text as received (connection character first, a
// newline inside the text written as \n), and "BADSIZE n" before any body that was not
// exactly 120 bytes long.
#include <signal.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace {

constexpr size_t kBody = 120;  // every message on the link
constexpr size_t kText = 118;  // text after the flag character
// Room a reply leaves in the queue for the client's requests (64 messages).
constexpr size_t kRequestRoom = 64 * (kBody + sizeof(long));

struct Config {
  int key = 0;
  std::string log_path;
  std::map<std::string, std::string> values;
  int first_conn = 3;  // types 1 and 2 carry requests and connection answers
  std::optional<std::string> grant;
  bool silent = false;
  bool refuse = false;
  int refuse_flag = 1;
  bool stale = false;
  unsigned limit = 60;
  int mode = 0600;
  long repeat = 1;
  long flood_ms = -1;  // below 0: replies end
};

struct Window {
  int queue = -1;
  FILE* log = nullptr;
} window;

// Room to see bodies longer than the link allows.
struct BigMessage {
  long mtype;
  char mtext[8192];
};

// Removing the queue destroys what it holds: give the client a moment to collect the last
// reply first.
void remove_queue_when_read() {
  for (int i = 0; i < 500; ++i) {
    msqid_ds st{};
    if (msgctl(window.queue, IPC_STAT, &st) != 0 || st.msg_qnum == 0) break;
    usleep(10000);
  }
  msgctl(window.queue, IPC_RMID, nullptr);
  window.queue = -1;
}

// A signal or the time limit ends the window at once; the queue goes with it.
void on_signal(int) {
  if (window.queue >= 0) msgctl(window.queue, IPC_RMID, nullptr);
  _exit(0);
}

void log_line(const std::string& line) {
  if (!window.log) return;
  fputs(line.c_str(), window.log);
  fputc('\n', window.log);
  fflush(window.log);
}

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

// Requests taken off the queue while a long reply waited for room, in arrival order.
struct Request {
  ssize_t size;
  std::string body;  // the received bytes
};
std::deque<Request> backlog;

bool send(long type, int flag, const std::string& text) {
  BigMessage msg{};
  msg.mtype = type;
  msg.mtext[0] = static_cast<char>('0' + flag);
  std::memcpy(msg.mtext + 1, text.data(), std::min(text.size(), kText));
  // A client still sending its requests cannot read replies: a long reply leaves room for
  // them in the queue, and takes aside those that came, so both sides make progress.
  for (;;) {
    msqid_ds st{};
    if (msgctl(window.queue, IPC_STAT, &st) != 0) return false;
    if (st.__msg_cbytes + kRequestRoom <= st.msg_qbytes) {
      if (msgsnd(window.queue, &msg, kBody, IPC_NOWAIT) == 0) return true;
      if (errno != EAGAIN && errno != EINTR) return false;
    }
    BigMessage req;
    ssize_t got;
    while ((got = msgrcv(window.queue, &req, sizeof req.mtext, 1, IPC_NOWAIT | MSG_NOERROR)) >= 0)
      backlog.push_back({got, std::string(req.mtext, static_cast<size_t>(got))});
    usleep(1000);
  }
}

[[noreturn]] void usage(const char* why) {
  fprintf(stderr, "vekwindow: %s\n", why);
  fprintf(stderr,
          "usage: vekwindow --key N --log FILE [--value NAME=VALUE]... [--conn N]\n"
          "                 [--grant TEXT] [--silent] [--refuse FLAG] [--stale] [--limit SECONDS]\n"
          "                 [--mode OCTAL] [--repeat N] [--flood MS]\n");
  exit(2);
}

Config parse_args(int argc, char** argv) {
  Config cfg;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) usage("missing value");
      return argv[++i];
    };
    if (arg == "--key") {
      cfg.key = atoi(next());
    } else if (arg == "--log") {
      cfg.log_path = next();
    } else if (arg == "--value") {
      std::string_view pair = next();
      size_t eq = pair.find('=');
      if (eq == std::string_view::npos) usage("--value needs NAME=VALUE");
      std::string value(pair.substr(eq + 1));
      if (value.size() + 1 > kText) usage("value too long for one message");
      cfg.values[std::string(pair.substr(0, eq))] = value;
    } else if (arg == "--conn") {
      cfg.first_conn = atoi(next());
    } else if (arg == "--grant") {
      cfg.grant = next();
    } else if (arg == "--silent") {
      cfg.silent = true;
    } else if (arg == "--refuse") {
      cfg.refuse = true;
      cfg.refuse_flag = atoi(next());
    } else if (arg == "--stale") {
      cfg.stale = true;
    } else if (arg == "--limit") {
      cfg.limit = static_cast<unsigned>(atoi(next()));
    } else if (arg == "--mode") {
      cfg.mode = static_cast<int>(strtol(next(), nullptr, 8));
    } else if (arg == "--repeat") {
      cfg.repeat = atol(next());
    } else if (arg == "--flood") {
      cfg.flood_ms = atol(next());
    } else {
      usage("unknown option");
    }
  }
  if (cfg.key <= 0) usage("--key must be a positive number");
  if (cfg.first_conn < 3 || cfg.first_conn > '~' - '0') usage("--conn out of range");
  return cfg;
}

// Answers one request of a granted connection. Returns false when the connection said
// goodbye.
bool answer(const Config& cfg, int conn, std::string_view request) {
  constexpr std::string_view query = "query res ";
  if (request.substr(0, query.size()) == query) {
    auto found = cfg.values.find(std::string(request.substr(query.size())));
    // The client drops the last character of a data line, so each one ends with '\n'.
    if (found != cfg.values.end()) {
      for (long i = 0; i < cfg.repeat; ++i) send(conn, 0, found->second + "\n");
      while (cfg.flood_ms >= 0) {
        usleep(static_cast<useconds_t>(cfg.flood_ms) * 1000);
        send(conn, 0, found->second + "\n");
      }
    }
    send(conn, 1, "");
    return true;
  }
  send(conn, 1, "");
  return request != "quit";
}

}  // namespace

int main(int argc, char** argv) {
  Config cfg = parse_args(argc, argv);

  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGALRM}) sigaction(sig, &sa, nullptr);

  if (!cfg.log_path.empty()) {
    window.log = fopen(cfg.log_path.c_str(), "w");
    if (!window.log) {
      perror("vekwindow: log file");
      return 3;
    }
  }
  window.queue = msgget(cfg.key, IPC_CREAT | IPC_EXCL | (cfg.mode & 0777));
  if (window.queue < 0) {
    perror("vekwindow: msgget");
    return 3;
  }
  alarm(cfg.limit);

  int next_conn = cfg.first_conn;
  // An answer to a connection request that nobody collected.
  if (cfg.stale) send(2, 2, std::to_string(next_conn + 5));

  printf("READY %d\n", window.queue);
  fflush(stdout);

  std::set<int> connections;
  BigMessage msg;
  for (;;) {
    std::memset(&msg, 0, sizeof msg);
    ssize_t got;
    if (!backlog.empty()) {
      got = backlog.front().size;
      std::memcpy(msg.mtext, backlog.front().body.data(), backlog.front().body.size());
      backlog.pop_front();
    } else {
      got = msgrcv(window.queue, &msg, sizeof msg.mtext, 1, MSG_NOERROR);
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (static_cast<size_t>(got) != kBody) log_line("BADSIZE " + std::to_string(got));
    std::string_view body(msg.mtext, strnlen(msg.mtext, static_cast<size_t>(got)));
    log_line(escaped(body));
    if (cfg.silent || body.empty()) continue;

    if (body[0] == '/') {
      if (cfg.refuse) {
        send(2, cfg.refuse_flag, "");
      } else if (cfg.grant) {
        connections.insert(atoi(cfg.grant->c_str()));
        send(2, 2, *cfg.grant);
      } else {
        connections.insert(next_conn);
        send(2, 2, std::to_string(next_conn));
        ++next_conn;
      }
      continue;
    }
    int conn = body[0] - '0';
    if (!connections.count(conn)) {
      log_line("BADCONN " + std::to_string(conn));
      continue;
    }
    if (!answer(cfg, conn, body.substr(1))) {
      connections.erase(conn);
      if (connections.empty()) break;
    }
  }
  remove_queue_when_read();
  if (window.log) fclose(window.log);
  return 0;
}
