// File-system helpers and the standard streams: names that stand for standard input and
// output, '~' expansion, existence and size, removal, directories made before writing, and
// "|command" pipes. The message layer opens its files through these, so nothing here
// reports through it: results and errno tell the caller what happened.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "files_state.h"
#include "owners.h"
#include "remote.h"
#include "vek/files.h"
#include "vek/string.h"

namespace naming {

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

}  // namespace naming

using naming::expand_tilde;

namespace {

// Make the missing directories of `dir`, all but its last `flag` components.
int make_dirs(std::string& dir, int flag) {
  for (char& c : dir)
    if (c == '\\') c = '/';
  size_t slash = dir.rfind('/');
  if (slash != std::string::npos && slash >= 1) {
    // The parent is looked at directly: examining it with FILE_exist would report through
    // the message layer, which opens its own files through FILE_open.
    const std::string parent = dir.substr(0, slash);
    struct stat sb;
    if (FILE_is_stdio(parent.c_str()) || stat(parent.c_str(), &sb) == 0) return 1;
  }
  WordList parts = WordList::split(dir.c_str(), '/');
  std::string made;
  for (int i = 0; i < parts.count() - flag; ++i) {
    if (parts[i][0] == '\0') {
      // A leading '/' survives; doubled slashes collapse.
      if (made.empty() || made.back() != '/') made += '/';
      continue;
    }
    made += parts[i];
    made += '/';
    // A directory that exists or cannot be made is passed over: the open reports it.
    mkdir(made.c_str(), 0755);
  }
  return 0;
}

// Streams FILE_open made with popen, so FILE_close knows to pclose them. Kept apart from the
// naming state: a pipe may outlive a FILE_reset.
std::vector<FILE*> open_pipes;

}  // namespace

int FILE_fullpath(const char* filename) {
  if (!filename) return 0;
  if (REMOTE_is_url(filename)) return 1;  // a URL is never given a directory
  return filename[0] == '/' || filename[0] == '.' || filename[0] == '~' ? 1 : 0;
}

int FILE_is_stdio(const char* file) {
  if (!file) return 0;
  if (file[0] == '\0' || std::strcmp(file, "-") == 0) return 1;
  if (file[0] != 's' && file[0] != 'S') return 0;  // the common case, decided at once
  return stricmp(file, "std") == 0 || stricmp(file, "stdn") == 0 ? 1 : 0;
}

// FILE_exist and FILE_size, which warn about names that cannot be examined, are in
// files_conv.cpp. The helpers below work on the expanded name in full: nothing is cut, so a long
// name is examined, removed or opened as it stands.
int FILE_is_dir(const char* file) {
  if (!file || REMOTE_is_url(file)) return 0;
  std::string name;
  expand_tilde(file, name);
  struct stat sb;
  return stat(name.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode) ? 1 : 0;
}

int FILE_delete(const char* file) {
  if (!file) {
    errno = EINVAL;
    return -1;
  }
  if (REMOTE_is_url(file)) {  // nothing is sent to remove a remote file
    errno = EPERM;
    return -1;
  }
  std::string name;
  expand_tilde(file, name);
  return unlink(name.c_str());
}

int FILE_make_dir(char* dir, int flag) {
  if (!dir) return 0;
  fill_string(dir, '\\', '/');
  std::string name = dir;
  return make_dirs(name, flag);
}

FILE* FILE_open(const char* file, const char* access) {
  if (!file || !access) return nullptr;
  if (REMOTE_is_url(file)) return nullptr;  // settings and messages stay local
  if (FILE_is_stdio(file)) return access[0] == 'r' ? stdin : stdout;
  if (file[0] == '|') {
    FILE* pipe = popen(file + 1, access);
    if (pipe) open_pipes.push_back(pipe);
    return pipe;
  }
  std::string name;
  expand_tilde(file, name);
  if (access[0] == 'w' || access[0] == 'a') make_dirs(name, 1);
  return fopen(name.c_str(), access);
}

int FILE_close(FILE* stream) {
  if (!stream || stream == stdin || stream == stdout || stream == stderr) return 0;
  auto it = std::find(open_pipes.begin(), open_pipes.end(), stream);
  if (it == open_pipes.end()) return fclose(stream);
  open_pipes.erase(it);
  return pclose(stream);
}
