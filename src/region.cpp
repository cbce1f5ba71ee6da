// Placeholder until the module is written.
#include "vek/region.h"
#include <cstdlib>
#include <cstdio>

int DOM_decode(const char* str, Domain* domain) { (void)str; (void)domain; return 0; }

int DOM_set_params(int paramc, char** paramv, Domain* domain, int i1, int i2, int i3, int i4, int i5, int i6, int i7, int i8) { (void)paramc; (void)paramv; (void)domain; (void)i1; (void)i2; (void)i3; (void)i4; (void)i5; (void)i6; (void)i7; (void)i8; return 0; }

int DOM_proj_str(const char* proj) { (void)proj; return 0; }

int DOM_get_def_region(const char* region, Domain* domain) { (void)region; (void)domain; return 0; }

int DOM_search_file(const char* file, const char* str, char* domstr) { (void)file; (void)str; (void)domstr; return 0; }

int DOM_read_menu(const char* file) { (void)file; return 0; }

int DOM_set_base_prior(float size) { (void)size; return 0; }

int DOM_get_prior() {  return 0; }

const MENU_item* DOM_get_menu() {  return nullptr; }

int DOM_init(Domain* domain) { (void)domain; return 0; }

void DOM_reset() {   }
