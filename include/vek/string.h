// Text helpers: in-place case and character conversion, case-insensitive comparison,
// and the one checked copy that every module uses to fill its fixed buffers.
#pragma once

#include <cstddef>

// ---- In-place conversion

/// Replace every `tar` by `fill`, re-measuring the text before each step. Returns 0.
int fill_string(char* string, char tar, char fill);
/// Remove every LF and CR, then trailing blanks (spaces only). Returns 1.
int wstrim_string(char* string);
/// Turn a-z into A-Z. Returns 0 for a null or empty text, else 1.
int up_string(char* string);
/// Turn A-Z into a-z. Returns 0 for a null or empty text, else 1.
int low_string(char* string);

// ---- Comparison

/// Compare ignoring case. Returns 0 when equal, 1 when either is null, else the difference.
int stricmp(const char* s1, const char* s2);
/// Compare the first `n` characters ignoring case (n <= 1 still compares the first character).
int strnicmp(const char* s1, const char* s2, int n);

// ---- Checked copies into fixed buffers

/// Copy `src` into `dst` of `size` bytes, always terminated. Returns 1 when the whole text
/// fit, 0 when it was cut (the caller decides whether a cut text may be used).
int copy_string(char* dst, size_t size, const char* src);
/// Append `src` to the text in `dst` of `size` bytes. Returns 1 when it fit, 0 when cut.
int append_string(char* dst, size_t size, const char* src);
