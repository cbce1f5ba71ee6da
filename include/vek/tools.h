// List splitting and line readers used by every reader of settings and files.
#pragma once

#include <cstdio>

/// Split `string` at `delim` into a private copy (trailing delimiters dropped, empty items
/// kept). Returns 0, or -1 for a null or empty text or no memory (argc 0, argv null).
int parse_string(const char* string, char delim, int* argc, char*** argv);
/// Release a list made by parse_string; does nothing for argc 0 or argv null. Returns 0.
int free_parsed_array(int argc, char** argv);
/// Read the next line (at most len characters; `string` holds len+1). Returns its length,
/// 0 for an empty line, -1 at end of input.
int fgetnline(FILE* ifile, char* string, int len);
/// As fgetnline, returning 1 for a line, 0 for an empty line, -1 at end of input.
int fgetstring(FILE* ifile, char* string, int len);
/// As fgetnline, but the rest of a line longer than len characters is dropped, so that it
/// is never read as a line of its own.
int fgetnline_cut(FILE* ifile, char* string, int len);
