// City database lookup by identifier, name or WMO number.
#pragma once

#include "vek/cty_read.h"

/// Open the database ("city_file", the given name or "sao.cty"). Returns the descriptor
/// or -1; `num_stats` receives an estimate of the record count.
int CTY_open_file(const char* city_file, int* num_stats);
/// Find a record. Returns 1 with `data` filled, else 0.
int CTY_get(const char* city_file, const char* id, CTY_data* data);
/// Find a station's position. Returns 1 with lat/lon filled, else 0 (outputs untouched).
int CTY_get_loc(const char* city_file, const char* id, float* lat, float* lon);
