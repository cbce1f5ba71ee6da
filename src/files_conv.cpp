// Name conventions and keys: the convention file ("type template header_template
// min_size" per line) selected by file type, key settings cut off a type ("sfc:x=eta"), the
// key values and the preset time of day the templates read; and the path helpers that warn
// (joining directory and file names, and FILE_exist and FILE_size, which report a name that
// cannot be examined), kept apart from files_io.cpp, which the message layer relies on.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files_state.h"
#include "owners.h"
#include "remote.h"
#include "trust.h"
#include "vek/files.h"
#include "vek/mess.h"
#include "vek/resrc.h"
#include "vek/status.h"
#include "vek/string.h"
#include "vek/tools.h"

namespace naming {

FilesState state;

void warn_too_long(const char* where, const std::string& name) {
  MESS_print(MESS_WARN, "%s: name longer than %d characters refused: %s\n", where,
             static_cast<int>(FILE_NAME_LEN - 1), name.c_str());
}

void parse_stale_templates() {
  if (state.tpl.text != state.conv) state.tpl = parse_template(state.conv);
  if (state.htpl.text != state.hconv) state.htpl = parse_template(state.hconv);
  state.templates_stale = false;
}

}  // namespace naming

using naming::state;
using naming::warn_too_long;

// ---- Joining paths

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
  naming::expand_tilde(file, name);
  if (!copy_string(filename, FILE_NAME_LEN, name.c_str())) {
    filename[0] = '\0';
    warn_too_long("FILE_add_user_path", name);
    return -1;
  }
  return 0;
}

// ---- Examining files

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
  auto& seen_before = state.unexaminable;
  if (std::find(seen_before.begin(), seen_before.end(), seen) == seen_before.end()) {
    MESS_print(MESS_WARN, "vekfile: cannot examine %s: %s\n", seen.second.c_str(), strerror(err));
    seen_before.push_back(std::move(seen));
  }
  STATUS_note(STATUS_FAILURE);
  errno = err;
  return -1;
}

}  // namespace

int FILE_exist(const char* file) {
  if (FILE_is_stdio(file)) return 1;
  if (!file) return 0;
  if (REMOTE_is_url(file)) return REMOTE_stat(file).found ? 1 : 0;
  std::string name;
  naming::expand_tilde(file, name);
  struct stat sb;
  return stat_name(name, sb) == 0 ? 1 : 0;
}

long FILE_size(const char* file) {
  if (!file) return -1;
  if (REMOTE_is_url(file)) return REMOTE_stat(file).size;
  std::string name;
  naming::expand_tilde(file, name);
  struct stat sb;
  if (stat_name(name, sb) != 0) return -1;
  return static_cast<long>(sb.st_size);
}

// ---- Name conventions

namespace {

// Convention-file lines are read in pieces of this many characters.
constexpr int kConvLineLen = FILE_CONV_LINE_LEN;

// Make `text` the template in force; a template that would not fit is refused and leaves
// no template, so names are used as given rather than built from a cut template.
void set_conv(const char* text) {
  if (!copy_string(state.conv, sizeof state.conv, text)) {
    state.conv[0] = '\0';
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
      state.key_refused = true;
    } else if (value.size() > FILE_KEY_LEN - 1) {
      MESS_print(MESS_WARN, "vekfile: key %c longer than %d characters refused: %s\n", key,
                 static_cast<int>(FILE_KEY_LEN - 1), value.c_str());
      state.key_refused = true;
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

// The next line of the convention file that is not a comment, into `out`. A line longer
// than a piece is skipped with a warning: a template cut at 160 characters must not be
// used. Returns false at the end of the file.
bool next_conv_line(FILE* file, const char* path, ConvLine& out) {
  char line[kConvLineLen + 1];
  int got;
  while ((got = fgetnline(file, line, kConvLineLen)) >= 0) {
    if (got >= kConvLineLen) {
      int c = getc(file);
      if (c != EOF) ungetc(c, file);
      if (c != EOF && c != '\n') {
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
  return !conv.type.empty() && conv.type.size() <= FILE_TYPE_NAME_MAX;
}

// A type that begins with a convention's type name takes the text after its last '_' as
// the extension.
void take_extension(const char* type, const ConvLine& conv) {
  if (const char* under = std::strrchr(type, '_')) {
    // An extension that would not fit is not kept: %e then writes nothing.
    if (!copy_string(state.ext, sizeof state.ext, under + 1)) {
      state.ext[0] = '\0';
      MESS_print(MESS_WARN, "FILE_set_name: extension longer than %d characters refused: %s\n",
                 static_cast<int>(FILE_EXT_LEN - 1), under + 1);
    }
  }
  MESS_print(MESS_DEBUG_A, "File name partial match for: %s-%s ext: %s\n", type, conv.type.c_str(),
             state.ext);
}

int select_convention(char* type) {
  if (!state.keys_cleared) {
    std::memset(state.keys, 0, sizeof state.keys);
    state.keys_cleared = true;
  }
  state.filename[0] = '\0';
  state.match = 0;
  if (!type) return 0;
  if (stricmp(type, "none") == 0) {
    state.conv[0] = '\0';
    return 0;
  }
  if (type[0] == '@') {
    set_conv(type + 1);
    return state.conv[0] != '\0' || type[1] == '\0' ? 1 : 0;
  }
  cut_key_settings(type);

  char path[FILE_NAME_LEN];
  Stream file(FILE_open_conv(path));
  if (!file) {
    MESS_print(MESS_WARN, "FILE_set_name: No file name convention file: %s\n",
               TRUST_escape(path).c_str());
    set_conv(type);
    return 0;
  }
  MESS_print(MESS_DEBUG_A, "Opening name convention file: %s\n", path);
  state.ext[0] = '\0';

  ConvLine conv;
  while (next_conv_line(file.get(), path, conv)) {
    state.conv[0] = '\0';
    state.hconv[0] = '\0';
    state.min_size = 0;
    if (!names_a_type(conv)) continue;
    copy_string(state.conv, sizeof state.conv, conv.tmpl.c_str());
    copy_string(state.hconv, sizeof state.hconv, conv.htmpl.c_str());
    state.min_size = conv.min_size;
    if (stricmp(type, conv.type.c_str()) == 0) {
      MESS_print(MESS_DEBUG_A, "File name match for: %s\n", type);
      state.match = 1;
      return 1;
    }
    if (strnicmp(type, conv.type.c_str(), static_cast<int>(conv.type.size())) == 0) {
      take_extension(type, conv);
      state.match = 2;
      return 1;
    }
  }
  set_conv(type);
  state.hconv[0] = '\0';
  state.min_size = 0;
  MESS_print(MESS_DEBUG_A, "No file name conversion for: %s\n", type);
  return 0;
}

}  // namespace

int FILE_set_name(char* type) {
  int found = select_convention(type);
  state.conv_is_stdio = FILE_is_stdio(state.conv) != 0;
  state.templates_stale = true;
  return found;
}

FILE* FILE_open_conv(char* path) {
  const char* conv_name = RES_get("name_conv");
  const char* conv_dir = RES_get("file_path");
  // The default file in the working directory was found there, not named by the user.
  TRUST_origin origin = !conv_name && (!conv_dir || !*conv_dir) ? TRUST_FOUND : TRUST_NAMED;
  if (!conv_name) conv_name = "name_conv";
  path[0] = '\0';
  if (!FILE_add_path(conv_dir, conv_name, path)) return nullptr;
  return TRUST_open_read(path, origin);
}

int FILE_conv_types(void (*visit)(const char* type, void* data), void* data) {
  char path[FILE_NAME_LEN];
  Stream file(FILE_open_conv(path));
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

// ---- Keys and the preset time of day

int FILE_set_key(char key, const char* str) {
  char* value = state.keys[static_cast<unsigned char>(key)];
  copy_string(value, FILE_KEY_LEN, str ? str : "");  // a longer value keeps its first 29
  fill_string(value, ' ', '_');
  return 0;
}

int FILE_key_refused() { return state.key_refused ? 1 : 0; }

int FILE_set_time(const Date* datim) {
  if (datim) state.preset = *datim;
  return 0;
}

int FILE_reset_time() {
  Date& set = state.preset;
  set.year = set.month = set.day = set.hour = set.min = VEK_MISSING;
  return 0;
}

const char* FILE_get_conv() { return state.conv; }
const char* FILE_get_hconv() { return state.hconv; }
const char* FILE_get_ext() { return state.ext; }
int FILE_get_min_size() { return state.min_size; }
int FILE_get_match() { return state.match; }
const char* FILE_get_filename() { return state.filename; }
long FILE_get_late_off() { return state.late_off; }
const char* FILE_get_key(char key) { return state.keys[static_cast<unsigned char>(key)]; }
Date FILE_get_time() { return state.preset; }
