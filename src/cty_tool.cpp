// Placeholder until the module is written.
#include "vek/cty_tool.h"
#include <cstdlib>
#include <cstdio>

int CTY_open_file(const char* city_file, int* num_stats) { (void)city_file; (void)num_stats; return 0; }

int CTY_get(const char* city_file, const char* id, CTY_data* data) { (void)city_file; (void)id; (void)data; return 0; }

int CTY_get_loc(const char* city_file, const char* id, float* lat, float* lon) { (void)city_file; (void)id; (void)lat; (void)lon; return 0; }
