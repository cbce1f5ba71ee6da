// File naming: the paths and file-system helpers every module goes through (standard
// streams, '~' expansion, "|command" pipes, directories made before writing), the name
// conventions and keys, decoding a given name into a date, building names from a date, the
// current and latest file, and the selection and walk of a series of files.
#include "vek/files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vek/mess.h"
#include "vek/string.h"
#include "vek/tools.h"

namespace {

constexpr M_type kWarn = 0x000000C0;

// Warn that a name does not fit a 160-byte buffer; such names are refused, never cut.
void warn_too_long(const char* where, const std::string& name) {
  MESS_print(kWarn, "%s: name longer than %d characters refused: %s\n", where,
             static_cast<int>(FILE_NAME_LEN - 1), name.c_str());
}

// Expand a leading ~ or ~user into `out`. An unknown account leaves the name as it is.
// The user name is looked up whatever its length: nothing is held in a fixed buffer.
void expand_tilde(const char* file, std::string& out) {
  out = file ? file : "";
  if (out.empty() || out[0] != '~') return;
  size_t slash = out.find('/');
  std::string user = out.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  struct passwd* pw = user.empty() ? getpwuid(getuid()) : getpwnam(user.c_str());
  if (!pw || !pw->pw_dir) return;
  std::string home = pw->pw_dir;
  out = slash == std::string::npos ? home : home + out.substr(slash);
}

}  // namespace

// ---- Paths and the file system

int FILE_fullpath(const char* filename) {
  if (!filename) return 0;
  return filename[0] == '/' || filename[0] == '.' || filename[0] == '~' ? 1 : 0;
}

int FILE_add_path_delim(char* path, size_t size) {
  if (!path || path[0] == '\0') return 0;
  size_t len = strnlen(path, size);
  if (len >= size) return -1;
  if (path[len - 1] == '/') return 0;
  if (len + 2 > size) {
    MESS_print(kWarn, "FILE_add_path_delim: no room for '/' after %s\n", path);
    return -1;
  }
  path[len] = '/';
  path[len + 1] = '\0';
  return 0;
}

char* FILE_add_path(const char* path, const char* file, char* filename) {
  if (!filename) return nullptr;
  if (!file) file = "";
  std::string name;
  if (FILE_is_stdio(file) || FILE_fullpath(file)) {
    name = file;
  } else {
    name = path ? path : "";
    if (!name.empty() && name.back() != '/') name += '/';
    name += file;
  }
  if (!copy_string(filename, FILE_NAME_LEN, name.c_str())) {
    // An empty result would read as a standard stream, so refusal is also a null result.
    filename[0] = '\0';
    warn_too_long("FILE_add_path", name);
    return nullptr;
  }
  return filename;
}

int FILE_add_user_path(const char* file, char* filename) {
  if (!filename) return -1;
  std::string name;
  expand_tilde(file, name);
  if (!copy_string(filename, FILE_NAME_LEN, name.c_str())) {
    filename[0] = '\0';
    warn_too_long("FILE_add_user_path", name);
    return -1;
  }
  return 0;
}

int FILE_is_stdio(const char* file) {
  if (!file) return 0;
  if (file[0] == '\0' || std::strcmp(file, "-") == 0) return 1;
  return stricmp(file, "std") == 0 || stricmp(file, "stdn") == 0 ? 1 : 0;
}

// The helpers below work on the expanded name in full: nothing is cut, so a long name is
// examined, removed or opened as it stands.
int FILE_exist(const char* file) {
  if (FILE_is_stdio(file)) return 1;
  if (!file) return 0;
  std::string name;
  expand_tilde(file, name);
  struct stat sb;
  return stat(name.c_str(), &sb) == 0 ? 1 : 0;
}

int FILE_is_dir(const char* file) {
  if (!file) return 0;
  std::string name;
  expand_tilde(file, name);
  struct stat sb;
  return stat(name.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode) ? 1 : 0;
}

long FILE_size(const char* file) {
  if (!file) return -1;
  std::string name;
  expand_tilde(file, name);
  struct stat sb;
  if (stat(name.c_str(), &sb) != 0) return -1;
  return static_cast<long>(sb.st_size);
}

int FILE_delete(const char* file) {
  if (!file) {
    errno = EINVAL;
    return -1;
  }
  std::string name;
  expand_tilde(file, name);
  return unlink(name.c_str());
}

namespace {

// Make the missing directories of `dir`, all but its last `flag` components.
int make_dirs(std::string& dir, int flag) {
  for (char& c : dir)
    if (c == '\\') c = '/';
  size_t slash = dir.rfind('/');
  if (slash != std::string::npos && slash >= 1) {
    if (FILE_exist(dir.substr(0, slash).c_str())) return 1;
  }
  int argc = 0;
  char** argv = nullptr;
  if (parse_string(dir.c_str(), '/', &argc, &argv) != 0) return 0;
  std::string made;
  for (int i = 0; i < argc - flag; ++i) {
    if (argv[i][0] == '\0') {
      // A leading '/' survives; doubled slashes collapse.
      if (made.empty() || made.back() != '/') made += '/';
      continue;
    }
    made += argv[i];
    made += '/';
    // A directory that exists or cannot be made is passed over: the open reports it.
    mkdir(made.c_str(), 0755);
  }
  free_parsed_array(argc, argv);
  return 0;
}

}  // namespace

int FILE_make_dir(char* dir, int flag) {
  if (!dir) return 0;
  fill_string(dir, '\\', '/');
  std::string name = dir;
  return make_dirs(name, flag);
}

FILE* FILE_open(const char* file, const char* access) {
  if (!file || !access) return nullptr;
  if (FILE_is_stdio(file)) return access[0] == 'r' ? stdin : stdout;
  if (file[0] == '|') return popen(file + 1, access);
  std::string name;
  expand_tilde(file, name);
  if (access[0] == 'w' || access[0] == 'a') make_dirs(name, 1);
  return fopen(name.c_str(), access);
}

// ---- Not written yet: the functions below are still placeholders.
int FILE_set_name(char* type) { (void)type; return 0; }

int FILE_set_key(char key, const char* str) { (void)key; (void)str; return 0; }

int FILE_set_time(const Date* datim) { (void)datim; return 0; }

int FILE_reset_time() {  return 0; }

const char* FILE_get_conv() {  return ""; }

const char* FILE_get_hconv() {  return ""; }

const char* FILE_get_ext() {  return ""; }

int FILE_get_min_size() {  return 0; }

const char* FILE_get_filename() {  return ""; }

int FILE_get_late_off() {  return 0; }

const char* FILE_get_key(char key) { (void)key; return ""; }

Date FILE_get_time() {  return Date{}; }

int FILE_set_file(const char* file, char* out_file) { (void)file; (void)out_file; return 0; }

int FILE_set_date(Date* datim, char* out_file) { (void)datim; (void)out_file; return 0; }

int FILE_hdr_set_date(Date* datim, char* out_file) { (void)datim; (void)out_file; return 0; }

long FILE_set_date_off(Date* datim, long offset, char* out_file) { (void)datim; (void)offset; (void)out_file; return 0; }

long FILE_get_offset() {  return 0; }

long FILE_set_current(const char* cur, char* filename) { (void)cur; (void)filename; return 0; }

int FILE_get_file_only(const char* prompt, char* outfile) { (void)prompt; (void)outfile; return 0; }

int FILE_list_file() {  return 0; }

int FILE_get_date(Date* datim) { (void)datim; return 0; }

int FILE_first(Date* datim) { (void)datim; return 0; }

int FILE_get_next(char* file) { (void)file; return 0; }

int FILE_next_file(char* file) { (void)file; return 0; }

int FILE_prev_file(char* file) { (void)file; return 0; }

long FILE_num_hour() {  return 0; }

long FILE_get_skip() {  return 0; }

void FILE_reset() {   }
