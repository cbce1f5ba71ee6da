// Placeholder until the module is written.
#include "vek/cty_read.h"
#include <cstdlib>
#include <cstdio>

int CTY_open(const char* filename, int f_access, int f_type) { (void)filename; (void)f_access; (void)f_type; return 0; }

int CTY_read(int city_fd, CTY_data* city) { (void)city_fd; (void)city; return 0; }

int CTY_rewind() {  return 0; }

int CTY_close() {  return 0; }
