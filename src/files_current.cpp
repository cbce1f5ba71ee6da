// The current file and the latest-file search. A request such as "-6la#24+3" or
// "#2024030512-1d" is first read into a CurrentRequest (reference time, offsets before and
// after the search, the search's direction and limit); the reference time is then moved
// back to the preset time of day, moved by the offsets, and the search steps by the
// template's interval until it finds a file larger than the type's minimum size.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "files_state.h"
#include "remote.h"
#include "vek/date.h"
#include "vek/files.h"
#include "vek/mess.h"
#include "vek/status.h"
#include "vek/string.h"

namespace naming {
namespace {

// Tries of a latest-file search without a limit, and the most a #N limit may ask for.
constexpr long kSearchDefault = 500;
constexpr int kSearchLimitDigits = 4;
constexpr long kSecondsPerDay = 86400;

// How the search judges a name it tries; null: larger than the minimum size.
int (*found_test)(const char* file) = nullptr;

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A request read, before any time is worked out.
struct CurrentRequest {
  bool has_reference = false;  // "#YYYYMMDDHHNN" at the start
  Date reference = {0, 0, 0, 0, 0, 0, 0, 0};
  long before = 0;              // seconds moved before the search
  bool search = false;          // "l" or "la": look for the latest existing file
  int search_sign = -1;         // -1 back in time, +1 forward
  long limit = kSearchDefault;  // intervals tried at most
  long after = 0;               // seconds moved after the search
};

}  // namespace

size_t read_date_digits(const std::string& text, size_t pos, Date& date) {
  int* fields[] = {&date.year, &date.month, &date.day, &date.hour, &date.min};
  const size_t widths[] = {4, 2, 2, 2, 2};
  for (int g = 0; g < 5; ++g) {
    if (pos >= text.size() || !is_digit(text[pos])) break;
    int value = 0;
    for (size_t k = 0; k < widths[g] && pos + k < text.size() && is_digit(text[pos + k]); ++k)
      value = value * 10 + (text[pos + k] - '0');
    *fields[g] = value;
    // A group moves on by its full width, but never past the end of the text.
    pos = std::min(pos + widths[g], text.size());
  }
  return pos;
}

namespace {

// A sign: '+' forward, '-' back (consumed); anything else is back and stays.
int read_sign(const std::string& text, size_t& pos) {
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
    return text[pos++] == '+' ? 1 : -1;
  return -1;
}

// An offset "H", "H:M" or "D d H:M" (the last when a d follows in the text) at `pos`, in
// seconds.
long read_offset(const std::string& text, size_t& pos) {
  long days = 0, hours = 0, mins = 0;
  size_t p = pos;
  bool read = false;
  if (text.find('d', pos) != std::string::npos) {
    long number = 0;
    if (scan_int(text, p, number) && p < text.size() && text[p] == 'd') {
      days = number;
      pos = ++p;
      if (scan_int(text, p, hours)) {
        pos = p;
        if (p < text.size() && text[p] == ':' && scan_int(text, ++p, mins)) pos = p;
      }
      read = true;
    } else {
      // A number not followed by its d (cu-6la-1d) is hours: the d belongs to a later part.
      p = pos;
    }
  }
  if (!read && scan_int(text, p, hours)) {
    pos = p;
    if (p < text.size() && text[p] == ':' && scan_int(text, ++p, mins)) pos = p;
  }
  MESS_print(MESS_DEBUG, "CUR:%ld %ld %ld\n", days, hours, mins);
  return days * kSecondsPerDay + hours * 3600 + mins * 60;
}

// The search part after "l": an optional 'a', then "#N" with at most four digits.
void read_search(const std::string& req, size_t& pos, CurrentRequest& out) {
  ++pos;
  if (pos < req.size() && req[pos] == 'a') ++pos;
  out.search = true;
  if (pos >= req.size() || req[pos] != '#') return;
  ++pos;
  size_t start = pos;
  long n = 0;
  while (pos < req.size() && is_digit(req[pos]) && pos - start < kSearchLimitDigits)
    n = n * 10 + (req[pos++] - '0');
  // "la#" alone keeps the default limit.
  if (pos > start) out.limit = n;
  if (pos < req.size() && is_digit(req[pos])) {
    while (pos < req.size() && is_digit(req[pos])) ++pos;
    MESS_print(MESS_WARN, "FILE_set_current: search limit has more than %d digits, %ld used: %s\n",
               kSearchLimitDigits, out.limit, req.c_str());
  }
}

// Read a request: [#date] [sign offset] [sign] [l[a][#N]] [sign offset]. A sign is '+' or
// '-'; without one, offsets and the search go back in time.
CurrentRequest parse_request(const std::string& req) {
  CurrentRequest out;
  size_t pos = 0;
  if (!req.empty() && req[0] == '#') {
    out.has_reference = true;
    pos = read_date_digits(req, 1, out.reference);
  }
  int sign = read_sign(req, pos);
  bool searched = false;  // the part after the search has its own sign
  if (pos < req.size() && is_digit(req[pos])) {
    out.before = sign * read_offset(req, pos);
    sign = read_sign(req, pos);
  }
  if (pos < req.size() && req[pos] == 'l') {
    out.search_sign = sign;
    read_search(req, pos, out);
    searched = true;
  }
  if (searched) sign = read_sign(req, pos);
  if (pos < req.size() && is_digit(req[pos])) out.after = sign * read_offset(req, pos);
  return out;
}

// The reference time: the request's own, "vekcurtime", or the clock.
long reference_time(const CurrentRequest& req) {
  if (req.has_reference) {
    Date ref = req.reference;
    return DATE_num_sec(&ref);
  }
  if (const char* env = getenv("vekcurtime")) {
    std::string text = env;
    Date ref = {0, 0, 0, 0, 0, 0, 0, 0};
    read_date_digits(text, !text.empty() && text[0] == '#' ? 1 : 0, ref);
    return DATE_num_sec(&ref);
  }
  long t = 0;
  DATE_get_time(&t);
  return t;
}

// Go back one day (one hour) from `t` and take that date down to the day (the hour).
void step_back(long t, long secs, bool keep_hour, Date& d) {
  long before = t - secs;
  Date e;
  DATE_get_gmdate(&before, &e);
  d.year = e.year;
  d.month = e.month;
  d.day = e.day;
  if (keep_hour) d.hour = e.hour;
}

// Move the reference time back to the latest time that fits the fixed fields of the preset.
void apply_preset(long& t, Date& d) {
  const Date& set = state.preset;
  if (set.month >= 0 && d.month < set.month) {
    d.year -= 1;
    d.month = set.month;
    t = DATE_num_sec(&d);
  }
  if (set.day >= 0 && d.day < set.day) {
    d.month -= 1;
    if (d.month < 1) {
      d.month = 12;
      d.year -= 1;
    }
    d.day = set.day;
    t = DATE_num_sec(&d);
  }
  if (set.hour >= 0 && d.hour < set.hour) {
    step_back(t, kSecondsPerDay, false, d);
    d.hour = set.hour;
    t = DATE_num_sec(&d);
  }
  if (set.min >= 0 && d.min < set.min) {
    step_back(t, 3600, true, d);
    d.min = set.min;
    t = DATE_num_sec(&d);
  }
}

// Probe together the remote names that the latest-file search tries from time `t` on (at
// most `count`, one batch of concurrent probes): the search then reads their answers one at a
// time and stops exactly where it would have stopped asking one by one.
void look_ahead(long t, int sign, long count) {
  // Building names moves the last name, its date and the interval; the search rebuilds each
  // name it tries, and finds them as they were. (The day memo checks its own day.)
  const std::string filename = state.filename;
  const bool filename_given = state.filename_given;
  const long late_off = state.late_off;
  const Date file_date = state.file_date;
  std::vector<std::string> names;
  char name[FILE_NAME_LEN];
  for (long i = 0; i < count; ++i) {
    Date at;
    DATE_get_gmdate(&t, &at);
    if (build_in_years(at, name) == Built::kRefused) break;
    names.emplace_back(name);
    t += sign * interval_or_default();
  }
  copy_string(state.filename, sizeof state.filename, filename.c_str());
  state.filename_given = filename_given;
  state.late_off = late_off;
  state.file_date = file_date;
  REMOTE_prefetch(names);
}

// Step from `t` by the interval until a file of the type is found or the tries run out;
// `filename` holds the last name tried. Returns the time of that name.
long search_latest(long t, const CurrentRequest& req, char* filename) {
  bool found = false;
  for (long tries = 0; tries < req.limit; ++tries) {
    Date at;
    DATE_get_gmdate(&t, &at);
    MESS_print(MESS_DEBUG, "LATE:%d %d %d %d %d\n", at.year, at.month, at.day, at.hour, at.min);
    Built built = build_in_years(at, filename);
    MESS_print(MESS_DEBUG, "LATE: %s\n", filename);
    if (built == Built::kRefused) break;  // a name that cannot be made is no file to look for
    if (REMOTE_is_url(filename) && !REMOTE_known(filename))
      look_ahead(t, req.search_sign, std::min<long>(req.limit - tries, REMOTE_conns()));
    if (found_test ? found_test(filename) != 0 : FILE_size(filename) > state.min_size) {
      found = true;
      break;
    }
    // A template without an interval steps by the same 100000 seconds as a series does.
    t += req.search_sign * interval_or_default();
  }
  MESS_print(MESS_DEBUG, "LATEST: %s %ld\n", filename, t);
  if (!found) STATUS_note(STATUS_FAILURE);  // no file within the search: the run failed
  return t;
}

}  // namespace

bool reads_as_request(const std::string& text) {
  size_t pos = 0;
  Date ref = {0, 0, 0, 0, 0, 0, 0, 0};
  if (!text.empty() && text[0] == '#') pos = read_date_digits(text, 1, ref);
  read_sign(text, pos);
  if (pos < text.size() && is_digit(text[pos])) {
    read_offset(text, pos);
    read_sign(text, pos);
  }
  // The la of a search may be written in any case, as a given word beginning with la may.
  if (pos < text.size() && (text[pos] == 'l' || text[pos] == 'L')) {
    ++pos;
    if (pos < text.size() && (text[pos] == 'a' || text[pos] == 'A')) ++pos;
    if (pos < text.size() && text[pos] == '#') ++pos;
    while (pos < text.size() && is_digit(text[pos])) ++pos;
    read_sign(text, pos);
  }
  if (pos < text.size() && is_digit(text[pos])) read_offset(text, pos);
  return pos == text.size();
}

void settle_current(const char* request, char* filename) {
  FILE_set_current(request, filename);
  MESS_print(MESS_MESS, "Current filename: %s\n", filename);
}

}  // namespace naming

using naming::state;

void FILE_set_found_test(int (*test)(const char* file)) { naming::found_test = test; }

long FILE_set_current(const char* cur, char* filename) {
  if (!filename) return 0;
  const naming::CurrentRequest req = naming::parse_request(cur ? cur : "la");
  state.filename_given = false;
  state.unread[0] = '\0';  // a name built from a time the request gives
  if (state.conv[0] == '\0') {
    // Without a template no name can be made from a time: the "filename" placeholder that
    // building would give is no file to act on.
    MESS_print(MESS_WARN, "vekfile: no file for the request \"%s\": type none has no template\n",
               cur ? cur : "la");
    filename[0] = '\0';
    return 0;
  }

  long t = naming::reference_time(req);
  Date date;
  DATE_get_gmdate(&t, &date);
  naming::apply_preset(t, date);
  t += req.before;
  if (req.search) t = naming::search_latest(t, req, filename);
  t += req.after;
  DATE_get_gmdate(&t, &date);
  MESS_print(MESS_DEBUG, "%d %d %d %d\n", date.year, date.day, date.hour, date.min);
  naming::build_in_years(date, filename);
  // Without an interval the result is rounded to the 100000-second step of a series.
  const long step = naming::interval_or_default();
  return t / step * step;
}

int FILE_is_request(const char* word) {
  if (!word) return 0;
  const std::string text = word;
  if (!text.empty() && text[0] == '#') return 1;
  // cu (an empty request) and Current both mean now; other words need the grammar, so that
  // labels.txt, current.dat or cu_sfc.dat stay file names.
  if (strnicmp(word, "cu", 2) == 0)
    return stricmp(word, "current") == 0 || naming::reads_as_request(text.substr(2)) ? 1 : 0;
  if (strnicmp(word, "la", 2) == 0) return naming::reads_as_request(text) ? 1 : 0;
  return 0;
}
