// Placeholder until the module is written.
#include "vek/resrc.h"
#include <cstdlib>
#include <cstdio>

int RES_new(int index, const char* name, const char* data, DEF_convert cvt) { (void)index; (void)name; (void)data; (void)cvt; return 0; }

int RES_append(int index, const char* name, const char* data, DEF_convert cvt) { (void)index; (void)name; (void)data; (void)cvt; return 0; }

int RES_put(const char* name, const char* value) { (void)name; (void)value; return 0; }

char* RES_get(const char* name) { (void)name; return nullptr; }

int RES_getvals(const char* name, int* paramc, char*** paramv) { (void)name; (void)paramc; (void)paramv; return 0; }

int RES_list() {  return 0; }

int RES_setCL(int argc, char** argv) { (void)argc; (void)argv; return 0; }

char* RES_get_prog() {  return nullptr; }

char* RES_get_progname(char* prog, size_t size) { (void)prog; (void)size; return nullptr; }

res_obj* RES_first() {  return nullptr; }

void RES_reset() {   }

int RES_fill_obj(RES_defobj* obj, const char* def, const char* env, const char* cmd, DEF_convert cvt, void* out, int* num) { (void)obj; (void)def; (void)env; (void)cmd; (void)cvt; (void)out; (void)num; return 0; }

int RES_enter(RES_defobj* obj, res_type key) { (void)obj; (void)key; return 0; }

int RES_init(int argc, char** argv, const res_type* res_key, const res_type* res_pos) { (void)argc; (void)argv; (void)res_key; (void)res_pos; return 0; }

int RES_decode(const char* progname, const char* cls, int argc, char** argv, RES_defobj* def_table) { (void)progname; (void)cls; (void)argc; (void)argv; (void)def_table; return 0; }

int RES_help_print(const char* name, const res_type* res_key, const res_type* res_pos) { (void)name; (void)res_key; (void)res_pos; return 0; }

int RES_help_item(res_type res) { (void)res; return 0; }
