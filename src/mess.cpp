// Placeholder until the module is written.
#include "vek/mess.h"
#include <cstdlib>
#include <cstdio>

int MESS_set(int oper, M_type level) { (void)oper; (void)level; return 0; }

int MESS_set_str(const char* str) { (void)str; return 0; }

int MESS_check_set() {  return 0; }

int MESS_check(M_type level) { (void)level; return 0; }

int MESS_print(M_type type, const char* mess, ...) { (void)type; (void)mess; return 0; }

int MESS_hold(M_type type, const char* mess) { (void)type; (void)mess; return 0; }

int MESS_print_prog(const char* string) { (void)string; return 0; }

void MESS_reset() {   }
