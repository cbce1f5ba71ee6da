// Placeholder until the module is written.
#include "vek/def_read.h"
#include <cstdlib>
#include <cstdio>

int DEF_open(const char* filename) { (void)filename; return 0; }

int DEF_close() {  return 0; }

int DEF_prog() {  return 0; }

int DEF_name(const char* name) { (void)name; return 0; }

int DEF_clr_tag() {  return 0; }

int DEF_tag(const char* str) { (void)str; return 0; }

int DEF_get(char* resrc, char* value) { (void)resrc; (void)value; return 0; }

int DEF_cmp(const char* resrc, const char* string) { (void)resrc; (void)string; return 0; }

int DEF_valid(const char* string) { (void)string; return 0; }

int DEF_parse_name(const char* str, char* ostr) { (void)str; (void)ostr; return 0; }

int DEF_env(const char* resrc, const char* env, char* value) { (void)resrc; (void)env; (void)value; return 0; }

void DEF_reset() {   }
