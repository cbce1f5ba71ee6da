// Reading the city database: one open database stream at a time, read one record a line
// ("name state region id flags lat lon elevation wmo [num]"), with the flags word turned into
// the plotting priority and the MOS and upper-air marks.
#include "vek/cty_read.h"

#include <cstdio>
#include <cstring>

#include "owners.h"
#include "trust.h"
#include "vek/files.h"
#include "vek/mess.h"
#include "vek/string.h"
#include "vek/tools.h"

namespace {

constexpr int kMissing = -9999;
/// Database lines are read up to 500 characters; the rest of a longer line is dropped.
constexpr int kLineLen = 500;
/// Elevations above this are missing values in the file.
constexpr float kMaxElevation = 9000.0f;
/// The flags word: an optional '*', the priority digit and an optional '*'.
constexpr size_t kFlagsMax = 4;

struct CityState {
  Stream stream;   // the open database
  int f_type = 0;  // file type given when it was opened
};
CityState state;

bool blank_line(const char* line) {
  char word[2];
  return sscanf(line, "%1s", word) != 1;
}

void set_flags(const char* flags, CTY_data* city) {
  city->mos = ' ';
  city->ua = ' ';
  if (flags[0] == '*') {
    city->mos = '*';
    ++flags;
  }
  if (flags[0] == '\0') return;
  city->prior = flags[0] - '0';
  if (flags[1] == '*') city->ua = '*';
}

}  // namespace

int CTY_open(const char* filename, int f_access, int f_type) {
  if (!filename || (f_access != 0 && f_access != 1)) return -1;
  int fd = -1;
  FILE* f = f_access == 0 ? TRUST_open_read(filename, TRUST_NAMED, &fd) : FILE_open(filename, "w");
  if (!f) return -1;
  if (f_access != 0) fd = fileno(f);
  state.stream = Stream(f);
  state.f_type = f_type;
  return fd;
}

int CTY_read(int city_fd, CTY_data* city) {
  (void)city_fd;  // the one open database is read whatever descriptor is given
  if (!state.stream || !city) return -1;
  // One record a line: a line short of fields gives a partial record instead of taking
  // the fields of the next line; blank lines are passed over.
  char line[kLineLen + 1];
  for (;;) {
    if (fgetnline_cut(state.stream.get(), line, kLineLen) < 0) return -1;
    if (blank_line(line)) continue;

    // Each word is scanned whole, so a word too long for its field cannot shift the
    // following fields; a record with such a word is skipped rather than cut, since a
    // cut identifier or name could match a search for another station.
    char words[5][kLineLen + 1];
    const size_t limits[5] = {sizeof city->name - 1, sizeof city->state - 1,
                              sizeof city->region - 1, sizeof city->id - 1, kFlagsMax};
    float lat = kMissing, lon = kMissing, el = kMissing;
    int wmo = kMissing, num = 0;
    int n = sscanf(line, "%500s %500s %500s %500s %500s %f %f %f %d %d", words[0], words[1],
                   words[2], words[3], words[4], &lat, &lon, &el, &wmo, &num);
    bool too_long = false;
    for (int i = 0; i < n && i < 5; ++i) too_long |= std::strlen(words[i]) > limits[i];
    if (too_long) {
      MESS_print(MESS_WARN, "CTY_read: Record with an overlong field skipped: %s\n",
                 TRUST_escape(line).c_str());
      continue;
    }

    // Fields the line does not give are left empty or missing, not kept from the last record.
    *city = CTY_data{};
    city->mos = city->ua = ' ';
    char* texts[4] = {city->name, city->state, city->region, city->id};
    const size_t sizes[4] = {sizeof city->name, sizeof city->state, sizeof city->region,
                             sizeof city->id};
    for (int i = 0; i < n && i < 4; ++i) copy_string(texts[i], sizes[i], words[i]);
    if (n >= 5) set_flags(words[4], city);
    city->lat = lat;
    city->lon = lon;
    city->el = el > kMaxElevation ? kMissing : el;
    city->wmo = wmo;
    city->num = num;
    return n;
  }
}

int CTY_rewind() {
  if (!state.stream) return -1;
  rewind(state.stream.get());
  return 0;
}

int CTY_close() {
  if (!state.stream) return -1;
  state.stream.reset();
  return 0;
}
