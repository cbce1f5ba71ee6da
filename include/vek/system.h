// Prompts on standard input, the interactive "set" and "exit" commands, process exit,
// fractional sleeps and the package version string.
#pragma once

/// A reply line is read into this many bytes (79 characters); a longer line is read in pieces.
constexpr int VEK_REPLY_LEN = 80;
/// The name field of a "set" command: resource names of up to 19 characters.
constexpr int VEK_SET_NAME_LEN = 20;

/// The package version string (a build constant, never freed).
const char* VEK_version();
/// End the process with `status` through the normal exit (buffers are flushed).
[[noreturn]] void VEK_exit(int status);
/// Carry out a "set" or "exit" reply. Returns 1 for a set command, 0 for an ordinary reply.
int VEK_set_command(const char* string);
/// Ask for a word of at most length-1 characters (one for length <= 1, so `str` then needs two
/// bytes) into `str`, allocated when null. Returns `str`, or null when it could not be allocated.
char* VEK_prompts(const char* prompt, char* str, int length);
/// Ask for a number. An empty reply or end of input gives 0.
float VEK_promptf(const char* prompt);
/// Sleep `secs` seconds. Returns 0, or -1 without sleeping for secs <= 0.
int VEK_sleep(float secs);
