// File naming: the paths and file-system helpers every module goes through (standard
// streams, '~' expansion, "|command" pipes, directories made before writing), the name
// conventions and keys, decoding a given name into a date, building names from a date, the
// current and latest file, and the selection and walk of a series of files.
#include "vek/files.h"

#include <glob.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "trust.h"
#include "vek/date.h"
#include "vek/flag.h"
#include "vek/mess.h"
#include "vek/resrc.h"
#include "vek/status.h"
#include "vek/string.h"
#include "vek/system.h"
#include "vek/tools.h"

namespace {

constexpr Date kPresetStart = {VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING,
                               VEK_MISSING, VEK_MISSING, VEK_MISSING, 0};

// The whole file-naming state of the process.
struct State {
  // Name convention and keys.
  char conv[FILE_NAME_LEN] = "";      // template in force; empty: names used as given
  char hconv[FILE_NAME_LEN] = "";     // header template; empty: none
  char ext[FILE_EXT_LEN] = "";        // extension inserted by %e
  int min_size = 0;                   // smallest plausible file of the type
  int match = 0;                      // how the last type matched: 0 none, 1 whole, 2 partial
  char filename[FILE_NAME_LEN] = "";  // last name taken from the user or built
  int filename_type = 0;              // 1: `filename` was taken as it stands
  long late_off = 3600;               // interval of the template in seconds; -9999: none
  Date set = kPresetStart;            // preset time of day
  Date file_date = {};                // date of the last name decoded or built
  char keys[256][FILE_KEY_LEN] = {};  // key values by key character
  int key_init = 0;
  int key_refused = 0;  // a type's key setting did not fit: names would lack the key
  int header = 0;       // 1 while a header name is built
  // The last given name its template could not read; empty when read or taken as it stands.
  char unread[FILE_NAME_LEN] = "";
  // Reasons (errno) and paths already reported as not examinable, each reported once.
  std::vector<std::pair<int, std::string>> unexaminable;
  // The series walk; spans, steps and offsets are seconds held in 64 bits.
  int numfile = 0;         // names to walk; 0 for a series around the current file
  char** files = nullptr;  // the "filename" values
  int files_count = 0;     // items of `files`, for releasing it
  int file_ind = 0;
  Date first_date = {};
  long num_hour = 0;
  long skip = 0;
  long offset = 0;
  long secs = 0;
  long nsecs = 0;
  long def_hours = 0;
};
State st;

// Closes what FILE_open gave: pipes with pclose, standard streams never.
struct StreamCloser {
  void operator()(FILE* f) const { FILE_close(f); }
};
using Stream = std::unique_ptr<FILE, StreamCloser>;

// Warn that a name does not fit a 160-byte buffer; such names are refused, never cut.
void warn_too_long(const char* where, const std::string& name) {
  MESS_print(MESS_WARN, "%s: name longer than %d characters refused: %s\n", where,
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
    MESS_print(MESS_WARN, "FILE_add_path_delim: no room for '/' after %s\n", path);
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
  if (file[0] != 's' && file[0] != 'S') return 0;  // the common case, decided at once
  return stricmp(file, "std") == 0 || stricmp(file, "stdn") == 0 ? 1 : 0;
}

namespace {

// The path to name when `name` could not be examined for reason `err`: the first leading
// part of it that fails the same way, and for a refused permission the directory that
// refused it (data/sfc for data/sfc/x.dat when data/sfc may not be searched).
std::string unexaminable_path(const std::string& name, int err) {
  std::string where = name;
  for (size_t slash = name.find('/', 1); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    struct stat sb;
    if (stat(name.substr(0, slash).c_str(), &sb) != 0 && errno == err) {
      where = name.substr(0, slash);
      break;
    }
  }
  if (err == EACCES) {
    size_t slash = where.find_last_of('/');
    where = slash == std::string::npos ? "." : slash == 0 ? "/" : where.substr(0, slash);
  }
  return where;
}

// stat that tells apart a name that does not exist from one that cannot be examined
// (EACCES, ELOOP, EIO...): the latter is a failure of the run and is reported once per
// reason and path, so a directory that may not be read does not pass for an empty one.
int stat_name(const std::string& name, struct stat& sb) {
  if (stat(name.c_str(), &sb) == 0) return 0;
  const int err = errno;
  if (err == ENOENT || err == ENOTDIR) return -1;
  std::pair<int, std::string> seen(err, unexaminable_path(name, err));
  if (std::find(st.unexaminable.begin(), st.unexaminable.end(), seen) == st.unexaminable.end()) {
    MESS_print(MESS_WARN, "vekfile: cannot examine %s: %s\n", seen.second.c_str(), strerror(err));
    st.unexaminable.push_back(std::move(seen));
  }
  STATUS_note(STATUS_FAILURE);
  errno = err;
  return -1;
}

}  // namespace

// The helpers below work on the expanded name in full: nothing is cut, so a long name is
// examined, removed or opened as it stands.
int FILE_exist(const char* file) {
  if (FILE_is_stdio(file)) return 1;
  if (!file) return 0;
  std::string name;
  expand_tilde(file, name);
  struct stat sb;
  return stat_name(name, sb) == 0 ? 1 : 0;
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
  if (stat_name(name, sb) != 0) return -1;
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

namespace {
// Streams FILE_open made with popen, so FILE_close knows to pclose them. Kept apart from the
// naming state: a pipe may outlive a FILE_reset.
std::vector<FILE*> open_pipes;
}  // namespace

FILE* FILE_open(const char* file, const char* access) {
  if (!file || !access) return nullptr;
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

// ---- Name conventions and keys

namespace {

// A type name of the convention file holds at most this many characters.
constexpr size_t kTypeNameMax = 19;
// Convention-file lines are read in pieces of this many characters.
constexpr int kConvLineLen = 160;

// Make `text` the template in force; a template that would not fit is refused and leaves
// no template, so names are used as given rather than built from a cut template.
void set_conv(const char* text) {
  if (!copy_string(st.conv, sizeof st.conv, text)) {
    st.conv[0] = '\0';
    warn_too_long("FILE_set_name", text);
  }
}

// Store and cut off every ":c=value" key setting of a type ("sfc:x=eta:l=500" leaves sfc).
void cut_key_settings(char* type) {
  const std::string text = type;
  size_t cut = std::string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ':' || i + 3 >= text.size() || text[i + 2] != '=') continue;
    size_t end = text.find(':', i + 3);
    std::string value = text.substr(i + 3, end == std::string::npos ? end : end - i - 3);
    if (value.empty()) continue;
    char key = text[i + 1];
    // A cut key would build the name of another file (member 12 cut to member 1), so a
    // setting that does not fit is refused and the caller told not to go on.
    if (value.size() > FILE_NAME_LEN - 1) {
      MESS_print(MESS_WARN, "FILE_set_name: key setting %c longer than %d characters refused\n",
                 key, static_cast<int>(FILE_NAME_LEN - 1));
      st.key_refused = 1;
    } else if (value.size() > FILE_KEY_LEN - 1) {
      MESS_print(MESS_WARN, "vekfile: key %c longer than %d characters refused: %s\n", key,
                 static_cast<int>(FILE_KEY_LEN - 1), value.c_str());
      st.key_refused = 1;
    } else {
      FILE_set_key(key, value.c_str());
      MESS_print(MESS_DEBUG_D, "KEY: %c = %s\n", key, value.c_str());
    }
    if (cut == std::string::npos) cut = i;
  }
  if (cut != std::string::npos) type[cut] = '\0';
}

// One line of the convention file: "type template header_template min_size".
struct ConvLine {
  std::string type;
  std::string tmpl;
  std::string htmpl;
  int min_size = 0;
};

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The next white-space delimited word of `line` from `pos` on (as "%s" reads it).
std::string next_word(const std::string& line, size_t& pos) {
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  size_t start = pos;
  while (pos < line.size() && !is_blank(line[pos])) ++pos;
  return line.substr(start, pos - start);
}

ConvLine read_conv_line(const std::string& line) {
  ConvLine out;
  size_t pos = 0;
  out.type = next_word(line, pos);
  out.tmpl = next_word(line, pos);
  out.htmpl = next_word(line, pos);
  if (out.htmpl == "-") out.htmpl.clear();
  // The size is read as "%d" reads it: a leading number, 0 when there is none.
  char* end = nullptr;
  long size = std::strtol(line.c_str() + pos, &end, 10);
  if (end != line.c_str() + pos) {
    if (size > INT_MAX) size = INT_MAX;
    if (size < INT_MIN) size = INT_MIN;
    out.min_size = static_cast<int>(size);
  }
  return out;
}

// Skip the rest of a line that did not fit in one piece, leaving its newline for the reader.
void skip_rest_of_line(FILE* f) {
  int c;
  while ((c = getc(f)) != EOF && c != '\n') {
  }
  if (c == '\n') ungetc(c, f);
}

// Open the convention file in force: the "name_conv" resource (else "name_conv") in the
// directory of "file_path". `path` receives the name tried.
Stream open_conv_file(char (&path)[FILE_NAME_LEN]) {
  const char* conv_name = RES_get("name_conv");
  const char* conv_dir = RES_get("file_path");
  // The default file in the working directory was found there, not named by the user.
  TRUST_origin origin = !conv_name && (!conv_dir || !*conv_dir) ? TRUST_FOUND : TRUST_NAMED;
  if (!conv_name) conv_name = "name_conv";
  path[0] = '\0';
  bool have_path = FILE_add_path(conv_dir, conv_name, path) != nullptr;
  return Stream(have_path ? TRUST_open_read(path, origin) : nullptr, StreamCloser{});
}

// The next line of the convention file that is not a comment, into `out`. Returns false at
// the end of the file.
bool next_conv_line(FILE* file, const char* path, ConvLine& out) {
  char line[kConvLineLen + 1];
  int got;
  while ((got = fgetnline(file, line, kConvLineLen)) >= 0) {
    if (got >= kConvLineLen) {
      int c = getc(file);
      if (c != EOF) ungetc(c, file);
      if (c != EOF && c != '\n') {
        // A longer line never matches: a template cut at 160 characters must not be used.
        skip_rest_of_line(file);
        if (line[0] != '#')
          MESS_print(MESS_WARN, "FILE_set_name: line longer than %d characters skipped in %s\n",
                     kConvLineLen, path);
        continue;
      }
    }
    if (line[0] == '#') continue;
    out = read_conv_line(line);
    return true;
  }
  return false;
}

// Blank lines, and type names longer than 19 characters, never match any type.
bool names_a_type(const ConvLine& conv) {
  return !conv.type.empty() && conv.type.size() <= kTypeNameMax;
}

}  // namespace

int FILE_set_name(char* type) {
  if (!st.key_init) {
    std::memset(st.keys, 0, sizeof st.keys);
    st.key_init = 1;
  }
  st.filename[0] = '\0';
  st.match = 0;
  if (!type) return 0;
  if (stricmp(type, "none") == 0) {
    st.conv[0] = '\0';
    return 0;
  }
  if (type[0] == '@') {
    set_conv(type + 1);
    return st.conv[0] != '\0' || type[1] == '\0' ? 1 : 0;
  }
  cut_key_settings(type);

  char path[FILE_NAME_LEN];
  Stream file = open_conv_file(path);
  if (!file) {
    MESS_print(MESS_WARN, "FILE_set_name: No file name convention file: %s\n",
               TRUST_escape(path).c_str());
    set_conv(type);
    return 0;
  }
  MESS_print(MESS_DEBUG_A, "Opening name convention file: %s\n", path);
  st.ext[0] = '\0';

  ConvLine conv;
  while (next_conv_line(file.get(), path, conv)) {
    st.conv[0] = '\0';
    st.hconv[0] = '\0';
    st.min_size = 0;
    if (!names_a_type(conv)) continue;
    copy_string(st.conv, sizeof st.conv, conv.tmpl.c_str());
    copy_string(st.hconv, sizeof st.hconv, conv.htmpl.c_str());
    st.min_size = conv.min_size;
    if (stricmp(type, conv.type.c_str()) == 0) {
      MESS_print(MESS_DEBUG_A, "File name match for: %s\n", type);
      st.match = 1;
      return 1;
    }
    if (strnicmp(type, conv.type.c_str(), static_cast<int>(conv.type.size())) == 0) {
      if (const char* under = std::strrchr(type, '_')) {
        // An extension that would not fit is not kept: %e then writes nothing.
        if (!copy_string(st.ext, sizeof st.ext, under + 1)) {
          st.ext[0] = '\0';
          MESS_print(MESS_WARN, "FILE_set_name: extension longer than %d characters refused: %s\n",
                     static_cast<int>(FILE_EXT_LEN - 1), under + 1);
        }
      }
      MESS_print(MESS_DEBUG_A, "File name partial match for: %s-%s ext: %s\n", type,
                 conv.type.c_str(), st.ext);
      st.match = 2;
      return 1;
    }
  }
  set_conv(type);
  st.hconv[0] = '\0';
  st.min_size = 0;
  MESS_print(MESS_DEBUG_A, "No file name conversion for: %s\n", type);
  return 0;
}

int FILE_conv_types(void (*visit)(const char* type, void* data), void* data) {
  char path[FILE_NAME_LEN];
  Stream file = open_conv_file(path);
  if (!file) return -1;
  int count = 0;
  ConvLine conv;
  while (next_conv_line(file.get(), path, conv)) {
    if (!names_a_type(conv)) continue;
    if (visit) visit(conv.type.c_str(), data);
    ++count;
  }
  return count;
}

int FILE_set_key(char key, const char* str) {
  char* value = st.keys[static_cast<unsigned char>(key)];
  copy_string(value, FILE_KEY_LEN, str ? str : "");  // a longer value keeps its first 29
  fill_string(value, ' ', '_');
  return 0;
}

int FILE_key_refused() { return st.key_refused; }

int FILE_set_time(const Date* datim) {
  if (datim) st.set = *datim;
  return 0;
}

int FILE_reset_time() {
  st.set.year = st.set.month = st.set.day = st.set.hour = st.set.min = VEK_MISSING;
  return 0;
}

const char* FILE_get_conv() { return st.conv; }
const char* FILE_get_hconv() { return st.hconv; }
const char* FILE_get_ext() { return st.ext; }
int FILE_get_min_size() { return st.min_size; }
int FILE_get_match() { return st.match; }
const char* FILE_get_filename() { return st.filename; }
long FILE_get_late_off() { return st.late_off; }
const char* FILE_get_key(char key) { return st.keys[static_cast<unsigned char>(key)]; }
Date FILE_get_time() { return st.set; }

// ---- Building names from a date

namespace {

// Counts and widths after '%' saturate here, far above any real field.
constexpr long kCountMax = 999999999;

// The directory resource of a path field letter, or null when `c` is no path field.
const char* path_resource(char c) {
  switch (c) {
    case 'C':
      return "con_path";
    case 'D':
      return "data_path";
    case 'F':
      return "file_path";
    case 'R':
      return "raw_path";
    case 'G':
      return "grid_path";
    case 'I':
      return "image_path";
    case 'W':
      return "watch_path";
    case 'T':
      return "text_path";
    case 'M':
      return "model_path";
    case 'S':
      return "sat_path";
    default:
      return nullptr;
  }
}

// Read the decimal number after a '%' at `i` (moving `i` past it). Returns -1 when none.
long read_count(std::string_view tpl, size_t& i) {
  if (i >= tpl.size() || !std::isdigit(static_cast<unsigned char>(tpl[i]))) return -1;
  long n = 0;
  for (; i < tpl.size() && std::isdigit(static_cast<unsigned char>(tpl[i])); ++i)
    n = n >= kCountMax / 10 ? kCountMax : n * 10 + (tpl[i] - '0');
  return n;
}

// `value` as "%W.Wld" writes it: at least `width` digits, a '-' before a negative value.
// Written by hand: a walk builds one name per step, and snprintf was most of its cost.
std::string_view padded(long value, int width, char (&buf)[32]) {
  char* const end = buf + sizeof buf;
  char* p = end;
  unsigned long v = value < 0 ? 0UL - static_cast<unsigned long>(value) : value;
  // Two digits at a time: dates are made of pairs.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  while (v >= 10) {
    const char* pair = kPairs + 2 * (v % 100);
    *--p = pair[1];
    *--p = pair[0];
    v /= 100;
  }
  if (v != 0 || p == end) *--p = static_cast<char>('0' + v);
  while (end - p < width) *--p = '0';
  if (value < 0) *--p = '-';
  return std::string_view(p, static_cast<size_t>(end - p));
}

// Keep an interval when it is the first or smaller than the one so far.
void keep_interval(long secs) {
  if (st.late_off == VEK_MISSING || secs < st.late_off) st.late_off = secs;
}

// Step S and offset O of a negative preset hour or minute V: S = (-V) mod 100, O = (-V) div 100.
// A step of 0 would divide by zero; it is taken as 1.
void decode_step(int preset, long& step, long& offset) {
  long v = -static_cast<long>(preset);
  step = v % 100;
  offset = v / 100;
  if (step <= 0) step = 1;
}

long round_down(long value, long n) { return value / n * n; }

// The directory part of the user's own full name, when new names take their directories
// from it. False when there is none; a name in / gives an empty path.
bool extracted_path(std::string& path) {
  path.clear();
  if (st.filename_type != 1 || !FILE_fullpath(st.filename)) return false;
  int n = 0;
  for (const char* p = st.conv; *p; ++p)
    if (*p == '/' || *p == ':') ++n;
  long remembered = -1;
  for (long i = static_cast<long>(std::strlen(st.filename)) - 1; i >= 0 && n > 0; --i) {
    if (st.filename[i] == '/' || (i == 1 && st.filename[i] == ':')) {
      --n;
      remembered = i;
    }
  }
  if (remembered < 0) return false;
  path.assign(st.filename, static_cast<size_t>(remembered));
  MESS_print(MESS_DEBUG_C, "Extracted path: %s\n", path.c_str());
  return true;
}

// The name being built. Names longer than 159 characters are refused, so room for a few
// thousand is plenty to show what was refused; beyond that the text is cut and marked.
// A plain buffer: a walk builds one name per step and this is its inner loop.
class NameBuffer {
 public:
  void clear() { len_ = 0; }
  NameBuffer& operator+=(char c) {
    if (len_ < sizeof data_ - 1)
      data_[len_++] = c;
    else
      overflow_ = true;
    return *this;
  }
  NameBuffer& operator+=(std::string_view text) {
    size_t n = std::min(text.size(), sizeof data_ - 1 - len_);
    for (size_t k = 0; k < n; ++k) data_[len_ + k] = text[k];  // mostly two or four characters
    len_ += n;
    if (n < text.size()) overflow_ = true;
    return *this;
  }
  const char* c_str() {
    data_[len_] = '\0';
    return data_;
  }
  bool overflow() const { return overflow_; }

 private:
  char data_[4096];
  size_t len_ = 0;
  bool overflow_ = false;
};

// Fill the template for `date` (the fields it stands for go to file_date). `path`, when
// given, stands for every directory field.
void fill_template(std::string_view tpl, const Date& date, const std::string* path,
                   NameBuffer& out) {
  out.clear();
  char digits[32];
  Date& fd = st.file_date;
  const Date& set = st.set;
  size_t i = 0;
  while (i < tpl.size()) {
    char c = tpl[i++];
    if (c == '{' || c == '}') continue;
    if (c == ' ') {
      out += '_';
      continue;
    }
    if (c != '%') {
      out += c;
      continue;
    }
    size_t start = i - 1;
    long count = read_count(tpl, i);
    if (i >= tpl.size()) {
      // A lone '%' (or '%' and a number) at the end of the template is written as it stands.
      out += tpl.substr(start);
      break;
    }
    const long n = count > 0 ? count : 1;  // a count of 0 would divide by zero: taken as 1
    char f = tpl[i++];
    switch (f) {
      case '%':
        out += '%';
        break;
      case 'Y':
        if (set.year != VEK_MISSING) {
          fd.year = set.year;
          out += padded(set.year, 4, digits).substr(0, 4);
        } else if (date.year < 0) {
          fd.year = VEK_MISSING;
          out += "0000";
        } else {
          fd.year = static_cast<int>(round_down(date.year, n));
          out += padded(fd.year, 4, digits).substr(0, 4);
        }
        break;
      case 'y':
        if (set.year != VEK_MISSING) {
          fd.year = set.year;
          out += padded(set.year % 100, 2, digits);
        } else if (date.year < 0) {
          fd.year = VEK_MISSING;
          out += "00";
        } else {
          long yy = round_down(date.year % 100, n);
          fd.year = static_cast<int>(date.year - date.year % 100 + yy);
          out += padded(yy, 2, digits);
        }
        break;
      case 'm':
      case 'b': {
        int month;
        if (set.month != VEK_MISSING)
          month = set.month;
        else if (date.month < 0)
          month = VEK_MISSING;
        else
          month = static_cast<int>(round_down(date.month, n));
        fd.month = month;
        if (f == 'm')
          out += month == VEK_MISSING ? "00" : padded(month, 2, digits);
        else
          out += month == VEK_MISSING ? "xxx" : std::string(DATE_month_lower(month)).substr(0, 3);
        break;
      }
      case 'd':
      case 'j': {
        int day;
        if (set.day >= 0) {
          day = set.day;
        } else if (set.day == VEK_MISSING) {
          day = date.day < 0 && f == 'd' ? VEK_MISSING : static_cast<int>(round_down(date.day, n));
        } else {
          long step = -static_cast<long>(set.day);
          day =
              date.day < 0 && f == 'd' ? VEK_MISSING : static_cast<int>(round_down(date.day, step));
        }
        if (f == 'd') {
          fd.day = day;
          out += day == VEK_MISSING ? "00" : padded(day, 2, digits);
        } else {
          // The day of the year has no placeholder: it is worked out from what is there.
          int jday = 0;
          DATE_monday_julian(date.year, date.month, day, &jday);
          fd.jday = jday;
          fd.month = date.month;
          fd.day = day;
          out += padded(jday, 3, digits);
        }
        if (set.day < 0 && set.day != VEK_MISSING)
          st.late_off = -static_cast<long>(set.day) * 86400;
        else
          keep_interval(n * 86400);
        break;
      }
      case 'h':
      case 'n': {
        const int preset = f == 'h' ? set.hour : set.min;
        const int value = f == 'h' ? date.hour : date.min;
        const long unit = f == 'h' ? 3600 : 60;
        long written;
        if (preset >= 0) {
          written = round_down(preset, n);
        } else if (preset == VEK_MISSING) {
          written = value < 0 ? VEK_MISSING : round_down(value, n);
        } else {
          long step, offset;
          decode_step(preset, step, offset);
          written = value < 0 ? VEK_MISSING : round_down(value, step) + offset;
        }
        (f == 'h' ? fd.hour : fd.min) = static_cast<int>(written);
        out += written == VEK_MISSING ? "00" : padded(written, 2, digits);
        if (preset < 0 && preset != VEK_MISSING) {
          long step, offset;
          decode_step(preset, step, offset);
          st.late_off = step * unit;
        } else {
          keep_interval(n * unit);
        }
        break;
      }
      case 'e':
        out += st.ext;
        break;
      case '{': {
        size_t close = tpl.find('}', i);
        // An unterminated %{name runs to the end of the template.
        std::string name(tpl.substr(i, close == std::string::npos ? close : close - i));
        i = close == std::string::npos ? tpl.size() : close + 1;
        if (path) {
          out += *path;
        } else if (const char* value = RES_get(name.c_str())) {
          out += value;
        }
        break;
      }
      default:
        if (const char* res = path_resource(f)) {
          if (path) {
            out += *path;
          } else {
            const char* value = RES_get(res);
            out += value ? value : ".";
          }
          break;
        }
        {
          const char* key = st.keys[static_cast<unsigned char>(f)];
          if (key[0] == '\0') {
            out += '0';
          } else if (count < 0) {
            out += key;
          } else {
            // A width beyond the value writes the value as it is, without padding.
            out += std::string_view(key).substr(0, static_cast<size_t>(count));
          }
        }
        break;
    }
  }
}

// Names are made for the years 1 to 9999 only: %Y has four digits, so year 20260 would be
// written as 2026, and a year below 1 as the "0000" of an unknown year. -9999 is outside too:
// it is what a time beyond any date breaks down to.
bool outside_years(int year) { return year < FILE_FIRST_YEAR || year > FILE_LAST_YEAR; }

// Refuse the name of a date outside the years: nothing is made, and a walk ends there.
int refuse_outside_years(char* out_file) {
  MESS_print(MESS_WARN, "vekfile: a date outside the years %d to %d has no name\n", FILE_FIRST_YEAR,
             FILE_LAST_YEAR);
  out_file[0] = '\0';
  st.filename[0] = '\0';
  return -1;
}

int set_date(Date* datim, char* out_file);

// set_date for a date broken down from seconds, where a missing year means "beyond any date".
int set_date_in_years(Date& date, char* out_file) {
  return outside_years(date.year) ? refuse_outside_years(out_file) : set_date(&date, out_file);
}

// FILE_set_date, also telling whether the name was refused (-1).
int set_date(Date* datim, char* out_file) {
  if (st.conv[0] == '\0') {
    if (out_file != st.filename)
      copy_string(out_file, FILE_NAME_LEN, st.filename[0] ? st.filename : "filename");
    else if (st.filename[0] == '\0')
      copy_string(out_file, FILE_NAME_LEN, "filename");
    st.filename_type = 1;
    return 1;
  }
  if (FILE_is_stdio(st.conv)) {
    copy_string(out_file, FILE_NAME_LEN, "-");
    st.filename_type = 0;
    return 1;
  }
  std::string path;
  const bool have_path = extracted_path(path);
  std::string_view tpl = st.header == 1 ? st.hconv : st.conv;
  st.late_off = VEK_MISSING;
  Date* date = datim ? datim : &st.file_date;
  if (datim) {
    st.file_date.year = st.file_date.month = st.file_date.day = VEK_MISSING;
    st.file_date.hour = st.file_date.min = VEK_MISSING;
  }
  if (date->year == VEK_MISSING && st.filename[0] != '\0') {
    if (out_file != st.filename) copy_string(out_file, FILE_NAME_LEN, st.filename);
    st.filename_type = 1;
    return 1;
  }
  // The year the name would stand for; an unknown one keeps its "0000" placeholder.
  const int year = st.set.year != VEK_MISSING ? st.set.year : date->year;
  if (year != VEK_MISSING && outside_years(year)) return refuse_outside_years(out_file);
  NameBuffer name;
  fill_template(tpl, *date, have_path ? &path : nullptr, name);
  if (!copy_string(out_file, FILE_NAME_LEN, name.c_str())) {
    out_file[0] = '\0';
    st.filename[0] = '\0';
    warn_too_long("FILE_set_date", std::string(name.c_str()) + (name.overflow() ? "..." : ""));
    return -1;
  }
  if (out_file != st.filename) copy_string(st.filename, sizeof st.filename, out_file);
  return 0;
}

// FILE_set_date_off, also giving the result of the build in `status`.
long set_date_off(Date* datim, long offset, char* out_file, int* status) {
  const bool trace = MESS_check(MESS_DEBUG) != 0;
  if (trace) DATE_print(MESS_DEBUG, datim);
  long start = DATE_num_sec(datim);
  long t = start + offset;
  Date date;
  DATE_get_gmdate(&t, &date);
  if (trace)
    MESS_print(MESS_DEBUG, "%ld %ld = %d %d %d %d\n", start, t, date.year, date.day, date.hour,
               date.min);
  int built = set_date_in_years(date, out_file);
  if (status) *status = built;
  return offset / FILE_get_offset();
}

}  // namespace

int FILE_set_date(Date* datim, char* out_file) {
  if (!out_file) return -1;
  return set_date(datim, out_file);
}

int FILE_hdr_set_date(Date* datim, char* out_file) {
  if (!out_file) return 0;
  st.header = 1;
  Date copy = datim ? *datim : st.file_date;
  if (copy.year == VEK_MISSING) {
    st.header = 0;
    return 0;
  }
  set_date(&copy, out_file);
  st.header = 0;
  return out_file[0] != '\0' ? 1 : 0;
}

long FILE_set_date_off(Date* datim, long offset, char* out_file) {
  if (!datim || !out_file) return 0;
  return set_date_off(datim, offset, out_file, nullptr);
}

long FILE_get_offset() { return st.late_off > 0 ? st.late_off : FILE_NO_INTERVAL_STEP; }

// ---- Current file and latest-file search

namespace {

// Tries of a latest-file search without a limit, and the most a #N limit may ask for.
constexpr long kSearchDefault = 500;
constexpr int kSearchLimitDigits = 4;

// How the search judges a name it tries; null: larger than the minimum size.
int (*found_test)(const char* file) = nullptr;

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Read the date groups YYYY MM DD HH NN from `pos` into `date`, each group only when a digit
// follows. A group takes at most its width, and the position moves on by the full width but
// never past the end of the text. Returns the new position.
size_t read_date_digits(const std::string& text, size_t pos, Date& date) {
  int* fields[] = {&date.year, &date.month, &date.day, &date.hour, &date.min};
  const size_t widths[] = {4, 2, 2, 2, 2};
  for (int g = 0; g < 5; ++g) {
    if (pos >= text.size() || !is_digit(text[pos])) break;
    int value = 0;
    for (size_t k = 0; k < widths[g] && pos + k < text.size() && is_digit(text[pos + k]); ++k)
      value = value * 10 + (text[pos + k] - '0');
    *fields[g] = value;
    pos = std::min(pos + widths[g], text.size());
  }
  return pos;
}

// A decimal number as "%d" reads it (blanks, a sign, digits), kept within the range of an
// int instead of overflowing. Returns false, leaving `pos`, when there is none.
bool scan_int(const std::string& text, size_t& pos, long& value) {
  size_t p = pos;
  while (p < text.size() && is_blank(text[p])) ++p;
  long sign = 1;
  if (p < text.size() && (text[p] == '-' || text[p] == '+')) sign = text[p++] == '-' ? -1 : 1;
  if (p >= text.size() || !is_digit(text[p])) return false;
  long v = 0;
  for (; p < text.size() && is_digit(text[p]); ++p)
    v = std::min<long>(INT_MAX, v * 10 + (text[p] - '0'));
  value = sign * v;
  pos = p;
  return true;
}

// A sign: '+' forward, '-' back (consumed); anything else is back and stays.
int read_sign(const std::string& text, size_t& pos) {
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
    return text[pos++] == '+' ? 1 : -1;
  return -1;
}

// An offset "H", "H:M" or "D d H:M" (the last when a d follows in the text) at `pos`.
void read_offset(const std::string& text, size_t& pos, long& days, long& hours, long& mins) {
  days = hours = mins = 0;
  size_t p = pos;
  if (text.find('d', pos) != std::string::npos) {
    long number = 0;
    if (scan_int(text, p, number) && p < text.size() && text[p] == 'd') {
      days = number;
      pos = ++p;
      if (scan_int(text, p, hours)) {
        pos = p;
        if (p < text.size() && text[p] == ':' && scan_int(text, ++p, mins)) pos = p;
      }
      return;
    }
    // A number not followed by its d (cu-6la-1d) is hours: the d belongs to a later part.
    p = pos;
  }
  if (!scan_int(text, p, hours)) return;
  pos = p;
  if (p < text.size() && text[p] == ':' && scan_int(text, ++p, mins)) pos = p;
}

Date zero_date() { return Date{0, 0, 0, 0, 0, 0, 0, 0}; }

// Move the reference time back to the latest time that fits the fixed fields of the preset.
void apply_preset(long& t, Date& d) {
  const Date& set = st.set;
  if (set.month >= 0 && d.month < set.month) {
    d.year -= 1;
    d.month = set.month;
    t = DATE_num_sec(&d);
  }
  if (set.day >= 0 && d.day < set.day) {
    d.month -= 1;
    if (d.month < 1) {
      d.month = 12;
      d.year -= 1;
    }
    d.day = set.day;
    t = DATE_num_sec(&d);
  }
  // Go back one day (one hour) and take the date of that time down to the day (the hour).
  auto step_back = [&](long secs, bool keep_hour) {
    long before = t - secs;
    Date e;
    DATE_get_gmdate(&before, &e);
    d.year = e.year;
    d.month = e.month;
    d.day = e.day;
    if (keep_hour) d.hour = e.hour;
  };
  if (set.hour >= 0 && d.hour < set.hour) {
    step_back(86400, false);
    d.hour = set.hour;
    t = DATE_num_sec(&d);
  }
  if (set.min >= 0 && d.min < set.min) {
    step_back(3600, true);
    d.min = set.min;
    t = DATE_num_sec(&d);
  }
}

}  // namespace

void FILE_set_found_test(int (*test)(const char* file)) { found_test = test; }

long FILE_set_current(const char* cur, char* filename) {
  if (!filename) return 0;
  const std::string req = cur ? cur : "la";
  st.filename_type = 0;
  st.unread[0] = '\0';  // a name built from a time the request gives
  if (st.conv[0] == '\0') {
    // Without a template no name can be made from a time: the "filename" placeholder that
    // building would give is no file to act on.
    MESS_print(MESS_WARN, "vekfile: no file for the request \"%s\": type none has no template\n",
               req.c_str());
    filename[0] = '\0';
    return 0;
  }

  size_t pos = 0;
  long t = 0;
  if (!req.empty() && req[0] == '#') {
    Date ref = zero_date();
    pos = read_date_digits(req, 1, ref);
    t = DATE_num_sec(&ref);
  } else if (const char* env = getenv("vekcurtime")) {
    std::string text = env;
    Date ref = zero_date();
    read_date_digits(text, !text.empty() && text[0] == '#' ? 1 : 0, ref);
    t = DATE_num_sec(&ref);
  } else {
    DATE_get_time(&t);
  }
  Date date;
  DATE_get_gmdate(&t, &date);
  apply_preset(t, date);

  int sign = read_sign(req, pos);
  bool sign_used = false;
  long days, hours, mins;
  if (pos < req.size() && is_digit(req[pos])) {
    read_offset(req, pos, days, hours, mins);
    MESS_print(MESS_DEBUG, "CUR1:%ld %ld %ld %ld\n", t, days, hours, mins);
    t += sign * (days * 86400 + hours * 3600 + mins * 60);
    MESS_print(MESS_DEBUG, "CUR1:%s %ld\n", req.c_str() + pos, t);
    sign_used = true;
  }
  if (sign_used) {
    sign = read_sign(req, pos);
    sign_used = false;
  }
  if (pos < req.size() && req[pos] == 'l') {
    ++pos;
    if (pos < req.size() && req[pos] == 'a') ++pos;
    long limit = kSearchDefault;
    bool found = false;
    if (pos < req.size() && req[pos] == '#') {
      ++pos;
      size_t start = pos;
      long n = 0;
      while (pos < req.size() && is_digit(req[pos]) && pos - start < kSearchLimitDigits)
        n = n * 10 + (req[pos++] - '0');
      // "la#" alone keeps the default limit.
      if (pos > start) limit = n;
      if (pos < req.size() && is_digit(req[pos])) {
        while (pos < req.size() && is_digit(req[pos])) ++pos;
        MESS_print(MESS_WARN,
                   "FILE_set_current: search limit has more than %d digits, %ld used: %s\n",
                   kSearchLimitDigits, limit, req.c_str());
      }
    }
    for (long tries = 0; tries < limit; ++tries) {
      Date at;
      DATE_get_gmdate(&t, &at);
      MESS_print(MESS_DEBUG, "LATE:%d %d %d %d %d\n", at.year, at.month, at.day, at.hour, at.min);
      int built = set_date_in_years(at, filename);
      MESS_print(MESS_DEBUG, "LATE: %s\n", filename);
      if (built < 0) break;  // a name that cannot be made is no file to look for
      if (found_test ? found_test(filename) != 0 : FILE_size(filename) > st.min_size) {
        found = true;
        break;
      }
      // A template without an interval steps by the same 100000 seconds as a series does.
      t += sign * FILE_get_offset();
    }
    MESS_print(MESS_DEBUG, "LATEST: %s %s %ld\n", req.c_str() + pos, filename, t);
    if (!found) STATUS_note(STATUS_FAILURE);  // no file within the search: the run failed
    sign_used = true;
  }
  if (sign_used) sign = read_sign(req, pos);
  if (pos < req.size() && is_digit(req[pos])) {
    read_offset(req, pos, days, hours, mins);
    MESS_print(MESS_DEBUG, "CUR2:%ld %ld %ld %ld\n", t, days, hours, mins);
    t += sign * (days * 86400 + hours * 3600 + mins * 60);
    MESS_print(MESS_DEBUG, "CUR2:%ld\n", t);
  }
  DATE_get_gmdate(&t, &date);
  MESS_print(MESS_DEBUG, "%d %d %d %d\n", date.year, date.day, date.hour, date.min);
  set_date_in_years(date, filename);
  // Without an interval the result is rounded to the 100000-second step of a series.
  long step = FILE_get_offset();
  return t / step * step;
}

namespace {

// Whether `text` reads wholly as FILE_set_current reads a request: a #date reference, a
// sign and an offset, a search l or la with its #N limit, a sign and a second offset, each
// optional and in that order. The la of a search may be written in any case, as a given
// word beginning with la may.
bool reads_as_request(const std::string& text) {
  size_t pos = 0;
  Date ref = zero_date();
  if (!text.empty() && text[0] == '#') pos = read_date_digits(text, 1, ref);
  long days, hours, mins;
  read_sign(text, pos);
  if (pos < text.size() && is_digit(text[pos])) {
    read_offset(text, pos, days, hours, mins);
    read_sign(text, pos);
  }
  if (pos < text.size() && (text[pos] == 'l' || text[pos] == 'L')) {
    ++pos;
    if (pos < text.size() && (text[pos] == 'a' || text[pos] == 'A')) ++pos;
    if (pos < text.size() && text[pos] == '#') ++pos;
    while (pos < text.size() && is_digit(text[pos])) ++pos;
    read_sign(text, pos);
  }
  if (pos < text.size() && is_digit(text[pos])) read_offset(text, pos, days, hours, mins);
  return pos == text.size();
}

}  // namespace

int FILE_is_request(const char* word) {
  if (!word) return 0;
  const std::string text = word;
  if (!text.empty() && text[0] == '#') return 1;
  // cu (an empty request) and Current both mean now; other words need the grammar, so that
  // labels.txt, current.dat or cu_sfc.dat stay file names.
  if (strnicmp(word, "cu", 2) == 0)
    return stricmp(word, "current") == 0 || reads_as_request(text.substr(2)) ? 1 : 0;
  if (strnicmp(word, "la", 2) == 0) return reads_as_request(text) ? 1 : 0;
  return 0;
}

// ---- Decoding a given name

namespace {

// A number as "%4d" or "%2d" reads it, from the characters of `piece` only.
bool read_piece_number(const std::string& piece, int& value) {
  size_t pos = 0;
  long v = 0;
  if (!scan_int(piece, pos, v)) return false;
  value = static_cast<int>(v);
  return true;
}

// Whether every character of a date field's text is a digit and the field is whole: only
// then does the name really give that part of its date (" 3", "-3" or "O3" do not).
bool holds_digits(const std::string& piece, size_t width) {
  return piece.size() == width &&
         std::all_of(piece.begin(), piece.end(), [](char c) { return is_digit(c); });
}

// The number of date fields (Y y m d h n j b) in a template.
int date_field_count(std::string_view tpl) {
  int count = 0;
  for (size_t i = 0; i < tpl.size(); ++i) {
    if (tpl[i] != '%') continue;
    size_t f = i + 1;
    read_count(tpl, f);
    if (f >= tpl.size()) break;
    if (std::string_view("Yymdhnjb").find(tpl[f]) != std::string_view::npos) ++count;
    i = f;
  }
  return count;
}

// Match a given name against a template, reading the date fields into file_date.
// `fields_read` counts the date fields that the name really gave.
std::string match_name(const std::string& tpl, const std::string& name, int& fields_read) {
  std::string out;
  Date& fd = st.file_date;
  const Date& set = st.set;
  const bool full = FILE_fullpath(name.c_str());
  const bool no_slash = name.find('/') == std::string::npos;
  size_t t = 0;
  size_t n = 0;
  int where = 0;
  bool braces = false;
  st.late_off = VEK_MISSING;
  fields_read = 0;

  // The name does not fit the template from here on: it is handed through as it stands.
  auto pass_rest = [&] {
    out += name.substr(n);
    t = tpl.size();
  };
  // Braced text is written without being looked for in the name.
  auto copy_braced = [&] {
    while (t < tpl.size() && tpl[t] != '}' && tpl[t] != '%') out += tpl[t++];
    if (t < tpl.size() && tpl[t] == '}') {
      braces = false;
      where = 1;
      ++t;
    }
  };
  auto interval = [&](int preset, long count, long unit) {
    if (preset < 0 && preset != VEK_MISSING)
      st.late_off = -static_cast<long>(preset) * unit;
    else
      keep_interval(count * unit);
  };

  while (t < tpl.size()) {
    MESS_print(MESS_DEBUG_D, "FILES:%s:%s:%s:%s:%s:%d\n", tpl.c_str() + t, name.c_str() + n, "",
               name.c_str(), out.c_str(), where);
    char c = tpl[t];
    if (c == '*') {
      pass_rest();
      break;
    }
    if (c == '%') {
      size_t f = t + 1;
      long count = read_count(tpl, f);
      if (f < tpl.size()) {
        const long num = count > 0 ? count : 1;
        char field = tpl[f];
        t = f + 1;
        switch (field) {
          case '%':
            out += '%';
            break;
          case 'Y':
          case 'y':
          case 'm':
          case 'd':
          case 'h':
          case 'n':
          case 'j':
          case 'b': {
            size_t width = field == 'Y' ? 4 : (field == 'j' || field == 'b') ? 3 : 2;
            std::string piece = name.substr(std::min(n, name.size()), width);
            int value = 0;
            bool read;
            if (field == 'b') {
              std::string padded = piece;
              padded.resize(3, '\0');  // the month reader looks at three characters
              value = DATE_decode_month(padded.c_str());
              read = value != 0;
            } else {
              read = read_piece_number(piece, value);
            }
            if (read) {
              if (field == 'b' || holds_digits(piece, width)) ++fields_read;
              out += piece;
              n += piece.size();
              switch (field) {
                case 'Y':
                  fd.year = value;
                  break;
                case 'y':
                  fd.year = value < 50 ? 2000 + value : 1900 + value;
                  break;
                case 'm':
                case 'b':
                  fd.month = value;
                  break;
                case 'd':
                  fd.day = value;
                  break;
                case 'h':
                  fd.hour = value;
                  break;
                case 'n':
                  fd.min = value;
                  break;
                case 'j':
                  DATE_julian_monday(fd.year, value, &fd.month, &fd.day);
                  break;
              }
            } else {
              pass_rest();
            }
            where = 2;
            if (field == 'd' || field == 'j') interval(set.day, num, 86400);
            if (field == 'h') interval(set.hour, num, 3600);
            if (field == 'n') interval(set.min, num, 60);
            break;
          }
          case 'e': {
            const std::string rest_tpl = tpl.substr(t);
            const std::string rest_name = name.substr(n);
            // With nothing after %e the extension runs to the end of the name.
            size_t at = rest_tpl.empty() ? rest_name.size() : rest_name.find(rest_tpl);
            if (st.ext[0] != '\0') {
              out += st.ext;
              if (at != std::string::npos) n += at;
            } else if (at == std::string::npos) {
              pass_rest();
            } else {
              std::string learned = rest_name.substr(0, at);
              // An extension too long to keep is still written, but not learned.
              if (!copy_string(st.ext, sizeof st.ext, learned.c_str())) st.ext[0] = '\0';
              out += learned;
              n += at;
            }
            break;
          }
          default:
            if (const char* res = path_resource(field)) {
              if (!full) {
                const char* value = RES_get(res);
                out += value ? value : ".";
                if (t < tpl.size() && tpl[t] == '/') {
                  out += '/';
                  ++t;
                }
              } else {
                int k = 0;
                for (size_t i = f; i < tpl.size(); ++i)
                  if (tpl[i] == '/' || tpl[i] == '\\' || tpl[i] == ':') ++k;
                long remembered = -1;
                for (long i = static_cast<long>(name.size()) - 1;
                     i >= static_cast<long>(n) && k > 0; --i) {
                  if (name[i] == '/' || (i == 1 && name[i] == ':')) {
                    --k;
                    remembered = i;
                  }
                }
                if (remembered >= 0) {
                  out += name.substr(n, static_cast<size_t>(remembered) - n);
                  n = static_cast<size_t>(remembered);
                }
              }
              where = 1;
              break;
            }
            {
              const std::string key = st.keys[static_cast<unsigned char>(field)];
              if (key.empty()) {
                pass_rest();
              } else {
                size_t len = count < 0 ? key.size() : static_cast<size_t>(count);
                out += key.substr(0, len);
                n = std::min(name.size(), n + len);
              }
            }
            break;
        }
        continue;
      }
      // A lone '%' at the end of the template is an ordinary character.
    }
    // '*' and '{' keep their meaning between braces; other braced text is only copied.
    if (c == '{') {
      braces = true;
      ++t;
      copy_braced();
      continue;
    }
    if (braces && c != '%') {
      copy_braced();
      continue;
    }
    if (where >= 1 && n < name.size() && name[n] == c) {
      out += c;
      ++t;
      ++n;
      if (n == name.size()) where = 3;
    } else if (where >= 2 && n < name.size()) {
      pass_rest();
    } else if (where == 0 && (n >= name.size() || name[n] != c)) {
      pass_rest();
    } else {
      out += c;
      ++t;
      if (n < name.size() && (where >= 2 || no_slash)) ++n;
    }
  }
  MESS_print(MESS_DEBUG_D, "FILES:%s:%s:%d\n", name.c_str(), out.c_str(), where);
  DATE_print(MESS_DEBUG, &fd);
  return out;
}

// Write a decoded name, refusing one that would not fit.
int put_name(const std::string& name, char* out_file) {
  if (copy_string(out_file, FILE_NAME_LEN, name.c_str())) return 0;
  out_file[0] = '\0';
  warn_too_long("FILE_set_file", name);
  return -1;
}

bool begins_with(const std::string& text, const char* word) {
  return strnicmp(text.c_str(), word, static_cast<int>(std::strlen(word))) == 0;
}

}  // namespace

int FILE_set_file(const char* file, char* out_file) {
  if (!out_file) return -1;
  std::string name = file ? file : "";
  Date& fd = st.file_date;
  fd.year = fd.month = fd.day = fd.hour = fd.min = VEK_MISSING;

  st.unread[0] = '\0';
  // A current-file request keeps its '#' (a reference time or a search limit such as la#24);
  // on any other name a '#' after the first character starts a date suffix.
  const bool request = st.conv[0] != '\0' && FILE_is_request(name.c_str());
  size_t hash = request ? std::string::npos : name.find('#', 1);
  if (hash != std::string::npos) {
    read_date_digits(name, hash + 1, st.set);
    name.resize(hash);
  }
  // A name longer than a file name is refused before anything is made of it.
  if (name.size() > FILE_NAME_LEN - 1) return put_name(name, out_file);
  fd = st.set;

  if (stricmp(name.c_str(), "exit") == 0) VEK_exit(0);
  if (!name.empty() && name[0] == '@') {
    st.filename_type = 1;
    return put_name(name.substr(1), out_file);
  }
  if (FILE_is_stdio(name.c_str()) || (st.conv[0] != '\0' && FILE_is_stdio(st.conv)))
    return put_name("-", out_file);
  if (st.conv[0] == '\0') {
    copy_string(st.filename, sizeof st.filename, name.c_str());
    st.filename_type = 1;
    return put_name(name, out_file);
  }
  if (request) {
    FILE_set_current(begins_with(name, "cu") ? name.c_str() + 2 : name.c_str(), out_file);
    MESS_print(MESS_MESS, "Current filename: %s\n", out_file);
    return out_file[0] != '\0' ? 0 : -1;
  }
  // From here on a template is in force and the date comes from the name: a name that does
  // not give every date field of the template is remembered, so that no file is deleted on
  // a date the program only made up.
  const char* tpl = st.header == 1 ? st.hconv : st.conv;
  int fields_read = 0;
  std::string matched = name;
  if (stricmp(name.c_str(), "none") != 0 &&
      !(FILE_fullpath(st.conv) && FILE_fullpath(name.c_str())))
    matched = match_name(tpl, name, fields_read);
  if (fields_read < date_field_count(tpl)) copy_string(st.unread, sizeof st.unread, name.c_str());
  return put_name(matched, out_file);
}

const char* FILE_unread_name() { return st.unread[0] != '\0' ? st.unread : nullptr; }

// ---- Selection and the walk

namespace {

// A prompt reply holds at most 79 characters.
constexpr int kReplyLen = 80;
// ls lays its columns out for a line of this width when the output is not a terminal,
// and never makes a column narrower than the minimum.
constexpr size_t kListWidth = 80;
constexpr size_t kMinColumnWidth = 3;

// A value inserted into a listing pattern is matched as text: its glob characters are escaped.
std::string glob_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The ls -x pattern of a template: braces dropped, each field replaced by what it matches.
std::string listing_pattern(const std::string& tpl) {
  std::string out;
  size_t i = 0;
  while (i < tpl.size()) {
    char c = tpl[i++];
    if (c == '{' || c == '}') continue;
    if (c != '%') {
      out += c;
      continue;
    }
    size_t start = i - 1;
    long count = read_count(tpl, i);
    if (i >= tpl.size()) {
      out += tpl.substr(start);  // a lone '%' at the end stands for itself, as when building
      break;
    }
    char f = tpl[i++];
    switch (f) {
      case '%':
        out += '%';
        break;
      case 'Y':
        out += "?[0-9]??";
        break;
      case 'y':
      case 'm':
      case 'd':
      case 'h':
      case 'n':
        out += "[0-9]?";
        break;
      case 'b':
        out += "?[a-z]?";
        break;
      case 'j':
        out += "?[0-9]?";
        break;
      case 'e':
        out += st.ext[0] ? glob_text(st.ext) : "*";
        break;
      default:
        if (const char* res = path_resource(f)) {
          const char* value = RES_get(res);
          out += value ? glob_text(value) : ".";
        } else if (const char* key = st.keys[static_cast<unsigned char>(f)]; key[0] != '\0') {
          // Any other letter is a key, '{' included: a %{name} field is not read here.
          out += glob_text(key);
        } else {
          out += count >= 0 ? std::string(static_cast<size_t>(std::min(count, 255L)), '?') : "*";
        }
        break;
    }
  }
  return out;
}

// Lay the names out across in columns as ls -x does: each column as wide as its widest name
// plus two blanks (the last without them), as many columns as keep a line under 80.
void print_columns(const std::vector<std::string>& names) {
  if (names.empty()) return;
  size_t max_cols = std::min(names.size(), kListWidth / kMinColumnWidth);
  size_t cols = 1;
  std::vector<size_t> widths;
  for (size_t c = max_cols; c >= 1; --c) {
    std::vector<size_t> w(c, kMinColumnWidth);
    for (size_t i = 0; i < names.size(); ++i) {
      size_t col = i % c;
      w[col] = std::max(w[col], names[i].size() + (col == c - 1 ? 0 : 2));
    }
    size_t line = 0;
    for (size_t x : w) line += x;
    if (line < kListWidth || c == 1) {
      cols = c;
      widths = w;
      break;
    }
  }
  for (size_t row = 0; row < names.size(); row += cols) {
    std::string line;
    size_t start = 0;  // where the current column begins
    for (size_t col = 0; col < cols && row + col < names.size(); ++col) {
      if (col > 0) {
        start += widths[col - 1];
        line.resize(start, ' ');
      }
      line += names[row + col];
    }
    MESS_print(MESS_PRINT, "%s\n", line.c_str());
  }
}

// Settle the first file from the user's answer at the prompt.
void settle_from_answer(const char* answer) {
  if (stricmp(answer, "exit") == 0) VEK_exit(0);
  // A word that is no request (labels.txt) is a file name like any other.
  const bool request = FILE_is_request(answer) != 0;
  if (request && strnicmp(answer, "cu", 2) == 0) {
    FILE_set_current(answer + 2, st.filename);
    MESS_print(MESS_MESS, "Current filename: %s\n", st.filename);
  } else if (request) {
    FILE_set_current(answer, st.filename);
    MESS_print(MESS_MESS, "Current filename: %s\n", st.filename);
  } else if (FILE_set_file(answer, st.filename) != 0) {
    st.filename[0] = '\0';
  }
}

// Whether the settled file is there; a refused name (left empty) is no file.
int settled_exists() { return st.filename[0] != '\0' && FILE_exist(st.filename) ? 1 : 0; }

}  // namespace

int FILE_get_file_only(const char* prompt, char* outfile) {
  int argc = 0;
  char** argv = nullptr;
  if (RES_getvals("filename", &argc, &argv) > 0) {
    if (stricmp(argv[0], "list") == 0) {
      FILE_list_file();
      free_parsed_array(argc, argv);
      VEK_exit(0);
    }
    if (FILE_set_file(argv[0], st.filename) != 0) st.filename[0] = '\0';
    free_parsed_array(argc, argv);
    if (outfile) copy_string(outfile, FILE_NAME_LEN, st.filename);
    return settled_exists();
  }
  free_parsed_array(argc, argv);

  const char* current = RES_get("current");
  if (current || FLAG_batch()) {
    FILE_set_current(current ? current : "la", st.filename);
    if (outfile) copy_string(outfile, FILE_NAME_LEN, st.filename);
    if (!settled_exists()) return 0;
    MESS_print(MESS_MESS, "Current filename: %s\n", st.filename);
    return 1;
  }

  MESS_print(MESS_PRINT, "List of available files:\n");
  FILE_list_file();
  MESS_print(MESS_PRINT, "\n");
  char answer[kReplyLen];
  for (;;) {
    answer[0] = '\0';
    VEK_prompts(prompt ? prompt : "", answer, kReplyLen);
    if (answer[0] == '\0') {
      // Input has ended with nothing chosen: no answer can come any more, so the program
      // ends as after "exit". An empty answer on open input asks again.
      if (feof(stdin) || ferror(stdin)) VEK_exit(0);
      continue;
    }
    // "list" shows the files again and chooses nothing: the question is asked again.
    if (stricmp(answer, "list") == 0) {
      FILE_list_file();
      continue;
    }
    break;
  }
  st.filename_type = 1;
  settle_from_answer(answer);
  if (outfile) copy_string(outfile, FILE_NAME_LEN, st.filename);
  return settled_exists();
}

int FILE_list_file() {
  // An empty template lists the current directory, as ls -x does without a pattern.
  std::string pattern = st.conv[0] ? listing_pattern(st.conv) : "*";
  std::string command = "ls -x " + (st.conv[0] ? pattern : std::string());
  MESS_print(MESS_DEBUG, "SEARCH: %s\n", command.c_str());
  // The pattern is expanded here, never by a shell: names, keys and paths are only matched.
  // A leading ~ names a home directory, as it would for ls.
  glob_t found{};
  std::vector<std::string> names;
  if (glob(pattern.c_str(), GLOB_NOSORT | GLOB_TILDE, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; ++i) names.emplace_back(found.gl_pathv[i]);
  }
  globfree(&found);
  // ls sorts in the C locale: byte order.
  std::sort(names.begin(), names.end());
  print_columns(names);
  return 0;
}

int FILE_get_date(Date* datim) {
  if (datim) *datim = st.file_date;
  return 0;
}

int FILE_first(Date* datim) {
  free_parsed_array(st.files_count, st.files);
  st.files = nullptr;
  st.files_count = 0;
  RES_getvals("filename", &st.files_count, &st.files);
  st.numfile = st.files_count;
  // A first name that asks for the current or latest file makes the walk a series around it
  // ('#' names are not counted here: a #date is a name of the list).
  if (st.numfile > 0 && st.files[0][0] != '#' && FILE_is_request(st.files[0])) st.numfile = 0;
  st.file_ind = 0;
  if (datim) st.first_date = *datim;
  st.num_hour = FILE_num_hour();
  st.skip = FILE_get_skip();
  st.offset = FILE_get_offset();
  if (st.skip > 0 && st.skip >= st.offset) st.offset = st.skip / st.offset * st.offset;
  st.secs = st.num_hour < 0 ? (st.num_hour - st.offset + 1) / st.offset * st.offset : 0;
  st.nsecs = st.secs;
  // A span is refused rather than walked for hours (or clamped) when it holds more names
  // than any real series; a list of names is not a series.
  const bool series = st.numfile == 0 || (st.numfile == 1 && st.num_hour != 0);
  const long names = (st.num_hour < 0 ? -st.secs : st.num_hour) / st.offset + 1;
  if (series && names > FILE_MAX_SERIES_NAMES) {
    MESS_print(MESS_WARN, "vekfile: a span of %ld names refused: at most %ld names are walked\n",
               names, FILE_MAX_SERIES_NAMES);
    st.numfile = 0;
    st.num_hour = 0;
    st.filename[0] = '\0';  // nothing to hand out
    return -1;
  }
  return 0;
}

int FILE_get_next(char* file) {
  if (!file) return 0;
  if (st.numfile > 0 && !(st.numfile == 1 && st.num_hour != 0)) {
    // A name that is refused is skipped: no action is taken on a cut name.
    while (st.file_ind < st.numfile) {
      if (FILE_set_file(st.files[st.file_ind++], file) == 0) return 1;
    }
    return 0;
  }
  if (st.num_hour < 0 ? st.nsecs > 0 : st.nsecs > st.num_hour) return 0;
  // Without a template and without a name there is nothing to walk over: building would
  // only give the "filename" placeholder.
  if (st.conv[0] == '\0' && st.filename[0] == '\0') return 0;
  if (st.num_hour != 0) {
    // The traces are tested for once: this runs for every name of a series.
    const bool trace = MESS_check(MESS_DEBUG) != 0;
    if (trace) {
      MESS_print(MESS_DEBUG, " in: ");
      DATE_print(MESS_DEBUG, &st.first_date);
    }
    int built = 0;
    long steps = set_date_off(&st.first_date, st.nsecs, file, &built);
    if (trace) {
      MESS_print(MESS_DEBUG, "out: ");
      DATE_print(MESS_DEBUG, &st.first_date);
      MESS_print(MESS_DEBUG_C, "NEXT: %ld %ld %ld %ld %ld %s\n", st.nsecs, st.offset, st.skip,
                 st.num_hour, steps, file);
    }
    // The names of a series all have the length of the template: one that cannot be made
    // ends the walk.
    if (built < 0) return 0;
  } else {
    // The settled file was refused: there is nothing to hand out.
    if (st.filename[0] == '\0') return 0;
    copy_string(file, FILE_NAME_LEN, st.filename);
  }
  st.nsecs += st.offset;
  return 1;
}

int FILE_next_file(char* file) {
  if (!file) return 0;
  set_date_off(&st.first_date, st.secs + st.offset, file, nullptr);
  return 1;
}

int FILE_prev_file(char* file) {
  if (!file) return 0;
  set_date_off(&st.first_date, st.secs - st.offset, file, nullptr);
  return 1;
}

long FILE_num_hour() {
  const char* value = RES_get("num_hour");
  if (!value) return st.def_hours;
  const std::string text = value;
  size_t pos = 0;
  long hours = 0, mins = 0;
  if (scan_int(text, pos, hours)) {
    if (pos < text.size() && text[pos] == ':') scan_int(text, ++pos, mins);
  } else if (!text.empty() && text[0] == ':') {
    pos = 1;
    scan_int(text, pos, mins);
  }
  // "-0:30" and "-1:30" are negative as a whole.
  if ((hours == 0 && !text.empty() && text[0] == '-') || hours < 0) mins = -mins;
  return hours * 3600 + mins * 60;
}

long FILE_get_skip() {
  const char* value = RES_get("num_hour");
  const char* comma = value ? std::strchr(value, ',') : nullptr;
  if (!comma) return st.late_off;
  const std::string text = comma + 1;
  size_t pos = 0;
  long hours = 0, mins = 0;
  if (scan_int(text, pos, hours)) {
    if (pos < text.size() && text[pos] == ':') scan_int(text, ++pos, mins);
  } else if (!text.empty() && text[0] == ':') {
    pos = 1;
    scan_int(text, pos, mins);
  }
  return hours * 3600 + mins * 60;
}

void FILE_reset() {
  free_parsed_array(st.files_count, st.files);
  st = State{};
}
