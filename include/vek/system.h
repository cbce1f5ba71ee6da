// Prompts on standard input, the interactive "set" and "exit" commands, process exit,
// fractional sleeps and the package version string.
#pragma once

/// The package version string (a build constant, never freed).
const char* VEK_version();
/// End the process with `status` through the normal exit (buffers are flushed).
[[noreturn]] void VEK_exit(int status);
/// Carry out a "set" or "exit" reply. Returns 1 for a set command, 0 for an ordinary reply.
int VEK_set_command(const char* string);
/// Ask for a word of at most length-1 characters into `str` (allocated when null).
/// Returns `str`, or null when it could not be allocated.
char* VEK_prompts(const char* prompt, char* str, int length);
/// Ask for a number. An empty reply or end of input gives 0.
float VEK_promptf(const char* prompt);
/// Sleep `secs` seconds. Returns 0, or -1 without sleeping for secs <= 0.
int VEK_sleep(float secs);
