// Placeholder until the module is written.
#include "vek/string.h"
#include <cstdlib>
#include <cstdio>

int fill_string(char* string, char tar, char fill) { (void)string; (void)tar; (void)fill; return 0; }

int wstrim_string(char* string) { (void)string; return 0; }

int up_string(char* string) { (void)string; return 0; }

int low_string(char* string) { (void)string; return 0; }

int stricmp(const char* s1, const char* s2) { (void)s1; (void)s2; return 0; }

int strnicmp(const char* s1, const char* s2, int n) { (void)s1; (void)s2; (void)n; return 0; }

int copy_string(char* dst, size_t size, const char* src) { (void)dst; (void)size; (void)src; return 0; }

int append_string(char* dst, size_t size, const char* src) { (void)dst; (void)size; (void)src; return 0; }
