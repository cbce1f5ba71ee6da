// The wait for files: one poll(2) loop over an inotify descriptor and a signalfd, woken by
// file events, the poll interval, the moment a file settles, the progress tick and the
// deadline.
#include "waiter.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "presence.h"
#include "remote.h"
#include "vek/files.h"

namespace {

// The progress line is redrawn this often.
constexpr long long kProgressTickMs = 1000;
// Events read from inotify at a time.
constexpr size_t kEventBuffer = 16384;

long long monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool is_dir(const std::string& path) {
  struct stat sb {};
  return stat(path.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

// The directory of a file name ("." for a bare name), after ~ expansion.
std::string directory_of(const std::string& file) {
  char path[FILE_NAME_LEN];
  std::string name = FILE_add_user_path(file.c_str(), path) == 0 ? path : file;
  size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

// The directory itself when it exists, else its nearest existing ancestor.
std::string nearest_existing(std::string dir) {
  while (!is_dir(dir)) {
    size_t slash = dir.find_last_of('/');
    if (slash == std::string::npos) return ".";
    dir = slash == 0 ? "/" : dir.substr(0, slash);
  }
  return dir;
}

// The inotify side: every directory of a pending file, or its nearest existing ancestor.
struct Watcher {
  int fd = -1;
  std::set<std::string> watched;

  ~Watcher() {
    if (fd >= 0) close(fd);
  }
  void watch(const std::set<std::string>& dirs) {
    if (fd < 0) return;
    for (const std::string& dir : dirs) {
      std::string target = nearest_existing(dir);
      if (watched.count(target)) continue;
      // A failed watch (no more watches left) leaves the directory to the polls.
      if (inotify_add_watch(fd, target.c_str(),
                            IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB |
                                IN_DELETE_SELF | IN_ONLYDIR) >= 0)
        watched.insert(target);
    }
  }
  // Read what is there; true when anything was.
  bool drain() {
    alignas(inotify_event) char buffer[kEventBuffer];
    bool any = false;
    for (;;) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) return any;
      any = true;
      for (char* p = buffer; p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        // A watched directory that went away is watched again through its ancestor.
        if (event->mask & (IN_DELETE_SELF | IN_IGNORED)) watched.clear();
        p += sizeof(inotify_event) + event->len;
      }
    }
  }
};

// Blocks SIGINT and SIGTERM for the scope and delivers them through a descriptor.
struct SignalCatcher {
  int fd = -1;
  sigset_t old{};
  SignalCatcher() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigprocmask(SIG_BLOCK, &set, &old);
    fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  }
  ~SignalCatcher() {
    if (fd >= 0) close(fd);
    sigprocmask(SIG_SETMASK, &old, nullptr);
  }
  int received() {
    signalfd_siginfo info{};
    return read(fd, &info, sizeof info) == sizeof info ? static_cast<int>(info.ssi_signo) : 0;
  }
};

}  // namespace

std::string WAIT_progress_text(size_t missing, size_t total, long long left_ms) {
  long long secs = (std::max(left_ms, 0LL) + 999) / 1000;
  char left[32];
  if (secs >= 3600)
    snprintf(left, sizeof left, "%lld:%02lld:%02lld", secs / 3600, secs / 60 % 60, secs % 60);
  else
    snprintf(left, sizeof left, "%lld:%02lld", secs / 60, secs % 60);
  return "waiting for " + std::to_string(missing) + " of " + std::to_string(total) +
         (total == 1 ? " file, " : " files, ") + left + " left";
}

WaitResult WAIT_files(const std::vector<std::string>& files, const WaitOptions& options,
                      size_t& missing, int& signal_number) {
  signal_number = 0;
  std::vector<size_t> pending(files.size());
  for (size_t i = 0; i < files.size(); i++) pending[i] = i;
  long long settle_at = -1;  // when the soonest file waiting to settle does (monotonic)
  auto look = [&]() {
    settle_at = -1;
    const long long now = monotonic_ms();
    // Remote files are asked again at every look, all at once.
    std::vector<std::string> remote;
    for (size_t i : pending)
      if (REMOTE_is_url(files[i].c_str())) remote.push_back(files[i]);
    REMOTE_forget(remote);
    REMOTE_prefetch(remote);
    std::vector<size_t> still;
    for (size_t i : pending) {
      long long settles_in = -1;
      if (PRESENCE_check(files[i].c_str(), &settles_in)) continue;
      still.push_back(i);
      if (settles_in >= 0 && (settle_at < 0 || now + settles_in < settle_at))
        settle_at = now + settles_in;
    }
    pending.swap(still);
    missing = pending.size();
  };
  auto done = [&]() { return options.need_all ? pending.empty() : pending.size() < files.size(); };

  SignalCatcher signals;
  Watcher watcher;
  const char* no_inotify = getenv("VEK_WAIT_NO_INOTIFY");
  if (!no_inotify || !*no_inotify) watcher.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  auto pending_dirs = [&]() {
    std::set<std::string> dirs;
    for (size_t i : pending) dirs.insert(directory_of(files[i]));
    return dirs;
  };
  // Watch first, then look: a file written in between is seen by one or the other.
  watcher.watch(pending_dirs());
  look();

  const long long start = monotonic_ms();
  const long long deadline = start + options.timeout_ms;
  long long next_poll = start + options.poll_ms;
  bool drawn = false;
  auto draw = [&](long long now) {
    if (!options.progress) return;
    std::string line = "\r";
    line += WAIT_progress_text(pending.size(), files.size(), deadline - now);
    line += "\033[K";  // clear what a longer line before left
    fputs(line.c_str(), stderr);
    fflush(stderr);
    drawn = true;
  };
  auto clear = [&]() {
    if (drawn) fputs("\r\033[K", stderr);
    fflush(stderr);
  };

  WaitResult result = WAIT_DONE;
  long long next_tick = start;
  while (!done()) {
    long long now = monotonic_ms();
    if (now >= deadline) {
      result = WAIT_TIMED_OUT;
      break;
    }
    if (now >= next_tick) {
      draw(now);
      next_tick = now + kProgressTickMs;
    }
    long long wake = std::min(deadline, next_poll);
    if (options.progress) wake = std::min(wake, next_tick);
    if (settle_at >= 0) wake = std::min(wake, settle_at);
    pollfd fds[2] = {{signals.fd, POLLIN, 0}, {watcher.fd, POLLIN, 0}};
    int timeout = static_cast<int>(std::clamp(wake - now, 0LL, 1LL << 30));
    poll(fds, watcher.fd >= 0 ? 2 : 1, timeout);
    if (fds[0].revents & POLLIN) {
      if (int sig = signals.received()) {
        signal_number = sig;
        result = WAIT_INTERRUPTED;
        break;
      }
    }
    now = monotonic_ms();
    bool changed = watcher.fd >= 0 && (fds[1].revents & POLLIN) && watcher.drain();
    if (changed) watcher.watch(pending_dirs());
    if (changed || now >= next_poll || (settle_at >= 0 && now >= settle_at)) look();
    if (now >= next_poll) next_poll = now + options.poll_ms;
  }
  missing = pending.size();
  clear();
  return result;
}
