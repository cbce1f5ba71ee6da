// Placeholder until the module is written.
#include "vek/var_tool.h"
#include <cstdlib>
#include <cstdio>

int VAR_dec_time(const char* str, int* time) { (void)str; (void)time; return 0; }
