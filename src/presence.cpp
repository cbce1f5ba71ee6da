// The rule for a file that counts as there, shared by the existence keywords, the reports,
// the wait and the latest-file search, so they all judge a file alike.
#include "presence.h"

#include <sys/stat.h>
#include <time.h>

#include <charconv>
#include <cstdlib>
#include <string>

#include "remote.h"
#include "vek/date.h"
#include "vek/files.h"

namespace {

struct PresenceState {
  long long settle_ms = -1;
  bool clock_started = false;
  long long ref_ms = 0;   // the program's time when the clock started
  long long mono_ms = 0;  // the monotonic clock then
};

PresenceState state;

long long monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// "vekcurtime" as the current-file request reads it: YYYY MM DD HH NN, each group only when
// a digit follows, fields not given 0, an optional leading '#'.
long long reference_ms(const char* text) {
  std::string_view s(text);
  if (!s.empty() && s[0] == '#') s.remove_prefix(1);
  int fields[5] = {0, 0, 0, 0, 0};
  const size_t widths[5] = {4, 2, 2, 2, 2};
  size_t pos = 0;
  for (int i = 0; i < 5; i++) {
    if (pos >= s.size() || s[pos] < '0' || s[pos] > '9') break;
    std::string_view group = s.substr(pos, widths[i]);
    std::from_chars(group.data(), group.data() + group.size(), fields[i]);
    pos += widths[i];
  }
  Date d;
  DATE_init(&d);
  d.year = fields[0];
  d.month = fields[1];
  d.day = fields[2];
  d.hour = fields[3];
  d.min = fields[4];
  d.sec = 0;
  return static_cast<long long>(DATE_num_sec(&d)) * 1000;
}

}  // namespace

void PRESENCE_set_settle(long long ms) { state.settle_ms = ms < 0 ? -1 : ms; }

long long PRESENCE_settle() { return state.settle_ms; }

long long PRESENCE_now_ms() {
  if (!state.clock_started) {
    state.clock_started = true;
    state.mono_ms = monotonic_ms();
    if (const char* ref = getenv("vekcurtime")) {
      state.ref_ms = reference_ms(ref);
    } else {
      timespec ts{};
      clock_gettime(CLOCK_REALTIME, &ts);
      state.ref_ms = static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
  }
  return state.ref_ms + (monotonic_ms() - state.mono_ms);
}

int PRESENCE_probe(const char* file, long long* settles_in, int* exists) {
  if (settles_in) *settles_in = -1;
  if (exists) *exists = 0;
  char path[FILE_NAME_LEN];
  if (!file) return 0;
  // A standard-stream name exists as FILE_exist sees it, but is no file of the walk.
  if (FILE_is_stdio(file)) {
    if (exists) *exists = 1;
    return 0;
  }
  long long size = 0, mtime_ms = 0;
  if (REMOTE_is_url(file)) {  // from the answer to one HEAD request
    const RemoteInfo info = REMOTE_stat(file);
    if (!info.found) return 0;
    size = info.size;
    mtime_ms = static_cast<long long>(info.mtime) * 1000;
  } else {
    if (FILE_add_user_path(file, path) != 0) return 0;
    struct stat sb {};
    if (stat(path, &sb) != 0) return 0;
    size = sb.st_size;
    mtime_ms = static_cast<long long>(sb.st_mtim.tv_sec) * 1000 + sb.st_mtim.tv_nsec / 1000000;
  }
  if (exists) *exists = 1;
  if (size <= FILE_get_min_size()) return 0;
  if (state.settle_ms < 0) return 1;
  long long left = mtime_ms + state.settle_ms - PRESENCE_now_ms();
  if (left <= 0) return 1;
  if (settles_in) *settles_in = left;
  return 0;
}

int PRESENCE_check(const char* file, long long* settles_in) {
  return PRESENCE_probe(file, settles_in, nullptr);
}

int PRESENCE_exists(const char* file) {
  return state.settle_ms < 0 ? FILE_exist(file) : PRESENCE_check(file, nullptr);
}

bool PRESENCE_parse_duration(std::string_view text, long long& ms) {
  if (text.empty()) return false;
  long long unit = 1000;
  switch (text.back()) {
    case 's':
      unit = 1000;
      break;
    case 'm':
      unit = 60 * 1000;
      break;
    case 'h':
      unit = 3600 * 1000;
      break;
    case 'd':
      unit = 86400 * 1000;
      break;
    default:
      unit = 0;
  }
  if (unit)
    text.remove_suffix(1);
  else
    unit = 1000;
  // Digits with at most one decimal point, first a digit: no sign, exponent or blanks.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  if (text.find_first_not_of("0123456789.") != std::string_view::npos) return false;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // At most a year: longer waits are a typing error, and the product stays exact.
  if (ec != std::errc() || end != text.data() + text.size() || value > 366.0 * 86400 * 1000 / unit)
    return false;
  ms = static_cast<long long>(value * static_cast<double>(unit) + 0.5);
  return true;
}

void PRESENCE_reset() { state = PresenceState{}; }
