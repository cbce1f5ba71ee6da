// Text helpers on NUL-terminated byte strings: in-place character and case conversion,
// case-insensitive comparison of keywords, and the checked copies that fill every fixed
// buffer of the package.
#include "vek/string.h"

#include <cctype>
#include <cstring>

namespace {

// The C library's tolower in the "C" locale, which the package never leaves: only A-Z
// change. Written out because keyword comparisons run for every file of a walk.
int lower(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
}

}  // namespace

int fill_string(char* string, char tar, char fill) {
  if (!string) return 0;
  // The length is measured again before every step: a NUL fill ends the text at once.
  for (size_t i = 0; i < std::strlen(string); ++i) {
    if (string[i] == tar) string[i] = fill;
  }
  return 0;
}

int wstrim_string(char* string) {
  if (!string) return 1;
  size_t out = 0;
  for (size_t in = 0; string[in] != '\0'; ++in) {
    if (string[in] != '\n' && string[in] != '\r') string[out++] = string[in];
  }
  while (out > 0 && string[out - 1] == ' ') --out;
  string[out] = '\0';
  return 1;
}

int up_string(char* string) {
  if (!string || string[0] == '\0') return 0;
  for (char* p = string; *p != '\0'; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
  }
  return 1;
}

int low_string(char* string) {
  if (!string || string[0] == '\0') return 0;
  for (char* p = string; *p != '\0'; ++p) {
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + 32);
  }
  return 1;
}

int stricmp(const char* s1, const char* s2) {
  if (!s1 || !s2) return 1;
  for (size_t i = 0;; ++i) {
    int c1 = lower(s1[i]);
    int c2 = lower(s2[i]);
    if (c1 != c2 || c1 == 0) return c1 - c2;
  }
}

int strnicmp(const char* s1, const char* s2, int n) {
  if (!s1 || !s2) return 1;
  // Position n-1 is the last one looked at; for n of 1 or less that is position 0.
  for (long i = 0;; ++i) {
    int c1 = lower(s1[i]);
    int c2 = lower(s2[i]);
    if (c1 != c2 || c1 == 0 || i + 1 >= n) return c1 - c2;
  }
}

int copy_string(char* dst, size_t size, const char* src) {
  if (!dst || size == 0) return 0;
  if (!src) src = "";
  size_t len = std::strlen(src);
  size_t n = len < size ? len : size - 1;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
  return n == len ? 1 : 0;
}

int append_string(char* dst, size_t size, const char* src) {
  if (!dst || size == 0) return 0;
  size_t used = strnlen(dst, size);
  if (used == size) {
    // An unterminated buffer: terminate it, the text it held was already too long.
    dst[size - 1] = '\0';
    return 0;
  }
  return copy_string(dst + used, size - used, src);
}
