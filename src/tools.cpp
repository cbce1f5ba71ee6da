// List splitting and line readers: every list-valued setting is split with parse_string,
// and the settings and name-convention files are read line by line with fgetnline or
// fgetstring, whose scan-based edge behaviour (the newline left for the next call, the
// skipped empty first line, long lines in pieces) the file formats rely on.
#include "vek/tools.h"

#include <cstdlib>
#include <cstring>

namespace {

// Room for the scan formats built from a line length.
constexpr size_t kCountFormatLen = 50;
constexpr size_t kPlainFormatLen = 25;

// One scan of the line readers. The format is built here from `len` alone, never from text.
int scan_line(FILE* ifile, char* format, size_t format_size, const char* tmpl, int len,
              char* string, int* count) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  snprintf(format, format_size, tmpl, len);
  if (count) return fscanf(ifile, format, string, count);
  return fscanf(ifile, format, string);
#pragma GCC diagnostic pop
}

}  // namespace

int parse_string(const char* string, char delim, int* argc, char*** argv) {
  if (argc) *argc = 0;
  if (argv) *argv = nullptr;
  if (!string || string[0] == '\0' || !argc || !argv) return -1;

  size_t len = std::strlen(string);
  char* copy = static_cast<char*>(std::malloc(len + 1));
  if (!copy) return -1;
  std::memcpy(copy, string, len + 1);

  while (len > 0 && copy[len - 1] == delim) copy[--len] = '\0';
  int count = 1;
  for (size_t i = 0; i < len; ++i) {
    if (copy[i] == delim) ++count;
  }

  char** items = static_cast<char**>(std::malloc(sizeof(char*) * count));
  if (!items) {
    std::free(copy);
    return -1;
  }
  items[0] = copy;
  int next = 1;
  for (size_t i = 0; i < len; ++i) {
    if (copy[i] == delim) {
      copy[i] = '\0';
      items[next++] = copy + i + 1;
    }
  }
  *argc = count;
  *argv = items;
  return 0;
}

int free_parsed_array(int argc, char** argv) {
  if (argc <= 0 || !argv) return 0;
  // The first item is the start of the one private copy that holds every item.
  std::free(argv[0]);
  std::free(argv);
  return 0;
}

int fgetnline(FILE* ifile, char* string, int len) {
  // A width below 1 would let the scan store without bound; such a call reads nothing.
  if (!ifile || !string || len < 1) return -1;
  char format[kCountFormatLen];
  int count = 0;
  int ret = scan_line(ifile, format, sizeof format, "%%%d[^\n]%%n", len, string, &count);
  if (ret == 0) {
    // The next character is a newline: the end of the previous line or an empty line.
    ret = scan_line(ifile, format, sizeof format, "%%*c%%%d[^\n]%%n", len, string, &count);
    if (ret > 0) {
      --count;  // the skipped newline was counted too
    } else if (ret == 0) {
      string[0] = '\0';
      count = 0;
    }
  }
  if (ret <= 0) return ret;
  return count;
}

int fgetstring(FILE* ifile, char* string, int len) {
  if (!ifile || !string || len < 1) return -1;
  char format[kPlainFormatLen];
  int ret = scan_line(ifile, format, sizeof format, "%%%d[^\n]", len, string, nullptr);
  if (ret == 0) {
    ret = scan_line(ifile, format, sizeof format, "%%*c%%%d[^\n]", len, string, nullptr);
    if (ret == 0) string[0] = '\0';
  }
  return ret;
}

int fgetnline_cut(FILE* ifile, char* string, int len) {
  int n = fgetnline(ifile, string, len);
  if (n == len) {
    int c;
    while ((c = getc(ifile)) != EOF && c != '\n') {
    }
    // The newline stays for the next call, which skips it as it skips every line end.
    if (c == '\n') ungetc(c, ifile);
  }
  return n;
}
