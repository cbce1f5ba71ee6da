// Placeholder until the module is written.
#include "vek/tools.h"
#include <cstdlib>
#include <cstdio>

int parse_string(const char* string, char delim, int* argc, char*** argv) { (void)string; (void)delim; (void)argc; (void)argv; return 0; }

int free_parsed_array(int argc, char** argv) { (void)argc; (void)argv; return 0; }

int fgetnline(FILE* ifile, char* string, int len) { (void)ifile; (void)string; (void)len; return 0; }

int fgetstring(FILE* ifile, char* string, int len) { (void)ifile; (void)string; (void)len; return 0; }
