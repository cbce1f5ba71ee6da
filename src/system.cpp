// Placeholder until the module is written.
#include "vek/system.h"
#include <cstdlib>
#include <cstdio>

const char* VEK_version() {  return ""; }

[[noreturn]] void VEK_exit(int status) { (void)status; std::exit(0); }

int VEK_set_command(const char* string) { (void)string; return 0; }

char* VEK_prompts(const char* prompt, char* str, int length) { (void)prompt; (void)str; (void)length; return nullptr; }

float VEK_promptf(const char* prompt) { (void)prompt; return 0; }

int VEK_sleep(float secs) { (void)secs; return 0; }
