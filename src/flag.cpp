// Placeholder until the module is written.
#include "vek/flag.h"
#include <cstdlib>
#include <cstdio>

int FLAG_get(int flag) { (void)flag; return 0; }

int FLAG_set(int flag, int value) { (void)flag; (void)value; return 0; }

int FLAG_reset(int value) { (void)value; return 0; }

int FLAG_batch() {  return 0; }

int FLAG_help() {  return 0; }

int FLAG_setplot(int kind, int val) { (void)kind; (void)val; return 0; }

int FLAG_resetplot(int val) { (void)val; return 0; }

int FLAG_getplot(int kind) { (void)kind; return 0; }

int RES_set_device(const char* str) { (void)str; return 0; }

int RES_conv_data(const char* data, void* out, DEF_convert cvt) { (void)data; (void)out; (void)cvt; return 0; }
