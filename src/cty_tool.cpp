// City database lookup: finds a station or place by its identifier, its name or its
// five-digit WMO number with a linear scan of the database named by "city_file", the
// caller or "sao.cty", and hands back its record or its position.
#include "vek/cty_tool.h"

#include <algorithm>
#include <cstdio>

#include "vek/cty_read.h"
#include "vek/files.h"
#include "vek/mess.h"
#include "vek/resrc.h"
#include "vek/string.h"

namespace {

/// Bytes of a typical database line, for the record-count estimate.
constexpr long kBytesPerRecord = 59;
/// The record-count estimate is capped here.
constexpr long kMaxRecords = 4000;

// Fields a record line gives, counted from its start, that the matching looks at.
constexpr int kNameField = 1;
constexpr int kIdField = 4;
constexpr int kWmoField = 9;

bool matches(const char* id, const CTY_data& rec, int fields) {
  if (fields >= kIdField && stricmp(id, rec.id) == 0) return true;
  if (fields >= kNameField && stricmp(id, rec.name) == 0) return true;
  if (fields < kWmoField) return false;
  char wmo[16];
  snprintf(wmo, sizeof wmo, "%05d", rec.wmo);
  return stricmp(id, wmo) == 0;
}

}  // namespace

int CTY_open_file(const char* city_file, int* num_stats) {
  // An empty "city_file" or name counts as not given: it would name standard input.
  const char* name = RES_get("city_file");
  if (!name || !*name) name = city_file;
  if (!name || !*name) name = "sao.cty";
  if (stricmp(name, "none") == 0) return -1;  // the chosen name switches the database off

  char full[FILE_NAME_LEN] = "";
  if (!FILE_add_path(RES_get("file_path"), name, full)) return -1;  // too long, warned
  if (num_stats)
    *num_stats = static_cast<int>(std::min(FILE_size(full) / kBytesPerRecord, kMaxRecords));
  int fd = CTY_open(full, 0, 0);
  if (fd < 0) MESS_print(MESS_WARN, "CTY_open_file: Database file not found: %s\n", full);
  return fd;
}

int CTY_get(const char* city_file, const char* id, CTY_data* data) {
  if (!id) return 0;
  int num_stats = 0;
  int fd = CTY_open_file(city_file, &num_stats);
  if (fd < 0) return 0;
  MESS_print(MESS_MESS, "Searching the city database file for: %s ...\n", id);
  CTY_rewind();

  CTY_data local{};
  CTY_data* rec = data ? data : &local;
  bool found = false;
  int fields;
  while (!found && (fields = CTY_read(fd, rec)) > 0) found = matches(id, *rec, fields);
  CTY_close();
  return found ? 1 : 0;
}

int CTY_get_loc(const char* city_file, const char* id, float* lat, float* lon) {
  CTY_data rec{};
  if (!CTY_get(city_file, id, &rec)) return 0;
  if (lat) *lat = rec.lat;
  if (lon) *lon = rec.lon;
  return 1;
}
