// Defaults files: finds and opens one file of the search list, hands out its assignments one
// at a time under tags and IF/ELIF/ELSE/END blocks that live across files, decides whether a
// qualified (or wildcard) name addresses the running program, and looks resources up in the
// environment under their three variable names.
#include "vek/def_read.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "owners.h"
#include "trust.h"
#include "vek/files.h"
#include "vek/mess.h"
#include "vek/resrc.h"
#include "vek/string.h"
#include "vek/tools.h"

namespace {

constexpr size_t kProgLen = 29;       // program name and title
constexpr size_t kQualifiedLen = 39;  // qualified name matched by DEF_cmp and DEF_env
constexpr size_t kValidLen = 59;      // qualified name matched by DEF_valid
constexpr size_t kValidResLen = 29;   // resource part of a name checked by DEF_valid
constexpr size_t kMaxTags = 10;
constexpr size_t kMaxDepth = 10;

// Conditional states of an open block.
constexpr char kBranchWaiting = 0;  // no branch taken yet
constexpr char kBranchTaken = 1;    // this branch is taken
constexpr char kBranchDone = 99;    // a branch was taken already: skip the rest

struct DefState {
  Stream def_file;
  // Names are kept whole; one longer than kProgLen makes every qualified name unusable.
  std::string prog_name = "Vek";
  std::string prog_title;
  std::vector<std::string> tags;
  std::array<char, kMaxDepth> match{};
  size_t num_match = 0;
  // Blocks opened beyond kMaxDepth: counted so that their END pairs, and never taken.
  size_t overflow = 0;
  bool matches = true;  // every open block's branch is taken
};

DefState state;

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The qualified name of `resrc` for the running program, or none when it would exceed `limit`
// or the program name or title is too long. A name that does not fit never matches: a cut
// name could address another program.
std::optional<std::string> qualified(std::string_view resrc, size_t limit) {
  const std::string& prog = state.prog_name;
  const std::string& title = state.prog_title;
  if (prog.size() > kProgLen || title.size() > kProgLen) return std::nullopt;
  std::string name;
  if (!title.empty() && title[0] == '+')
    name = prog + "." + title.substr(1) + "." + std::string(resrc);
  else if (!title.empty())
    name = title + "." + std::string(resrc);
  else
    name = prog + "." + std::string(resrc);
  if (name.size() > limit) return std::nullopt;
  return name;
}

// Match a file-side name against a qualified name: '*' skips to the first occurrence of the
// text that follows it (up to the next '*'); everything else must be equal, case included.
bool pattern_match(std::string_view pat, std::string_view name) {
  size_t p = 0, q = 0;
  for (;;) {
    if (p < pat.size() && pat[p] == '*') {
      ++p;
      size_t end = pat.find('*', p);
      std::string_view seg = pat.substr(p, end == std::string_view::npos ? pat.npos : end - p);
      size_t found = name.find(seg, q);
      if (found == std::string_view::npos) return false;
      q = found;
    }
    bool pat_end = p >= pat.size();
    bool name_end = q >= name.size();
    if (pat_end || name_end) return pat_end && name_end;
    if (pat[p] != name[q]) return false;
    ++p;
    ++q;
  }
}

bool tag_defined(std::string_view tag) {
  std::string t(tag);
  for (const std::string& d : state.tags)
    if (stricmp(d.c_str(), t.c_str()) == 0) return true;
  return false;
}

void recompute_matches() {
  state.matches = state.overflow == 0;
  for (size_t i = 0; i < state.num_match; ++i)
    if (state.match[i] != kBranchTaken) state.matches = false;
}

// The first two whitespace-separated words of a line, and where the second one starts.
struct Words {
  std::string_view first;
  std::string_view second;
  size_t second_pos = 0;
  int count = 0;
};

Words split_words(std::string_view line) {
  Words w;
  size_t i = 0;
  for (int n = 0; n < 2; ++n) {
    while (i < line.size() && is_space(line[i])) ++i;
    if (i >= line.size()) break;
    size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    if (n == 0) {
      w.first = line.substr(start, i - start);
    } else {
      w.second = line.substr(start, i - start);
      w.second_pos = start;
    }
    w.count = n + 1;
  }
  return w;
}

// Handle a directive line. Returns true when the first word was a directive. DEF and UNDEF
// act whatever the open blocks say; only assignments are governed by them.
bool directive(const Words& w) {
  std::string_view d = w.first;
  bool has_arg = w.count >= 2;
  if (d == "DEF") {
    // A tag beyond the tenth is refused with a warning; the file goes on.
    if (has_arg && DEF_tag(std::string(w.second).c_str()) < 0)
      MESS_print(MESS_WARN, "DEF_get: more than %zu tags, %s ignored\n", kMaxTags,
                 TRUST_escape(w.second).c_str());
    return true;
  }
  if (d == "UNDEF") {
    if (!has_arg) return true;
    std::string t(w.second);
    for (auto it = state.tags.begin(); it != state.tags.end(); ++it) {
      if (stricmp(it->c_str(), t.c_str()) == 0) {
        state.tags.erase(it);
        break;
      }
    }
    return true;
  }
  if (d == "IF") {
    if (!has_arg) return true;
    if (state.overflow > 0 || state.num_match >= kMaxDepth) {
      // Too deep to hold: counted so its END pairs, and its lines are skipped.
      if (state.overflow == 0)
        MESS_print(MESS_WARN, "DEF_get: IF nested deeper than %zu blocks is skipped\n", kMaxDepth);
      ++state.overflow;
    } else {
      state.match[state.num_match++] = tag_defined(w.second) ? kBranchTaken : kBranchWaiting;
    }
    recompute_matches();
    return true;
  }
  if (d == "ELSE" || d == "ELIF") {
    bool elif = d == "ELIF";
    if (elif && !has_arg) return true;
    if (state.overflow > 0) {
      // Branches of a block too deep to hold are all skipped.
    } else if (state.num_match == 0) {
      MESS_print(MESS_WARN,
                 elif ? "DEF_get: elif without an if\n" : "DEF_get: else without an if\n");
    } else {
      char& top = state.match[state.num_match - 1];
      if (top != kBranchWaiting)
        top = kBranchDone;
      else if (!elif)
        top = kBranchTaken;
      else
        top = tag_defined(w.second) ? kBranchTaken : kBranchWaiting;
    }
    recompute_matches();
    return true;
  }
  if (d == "END") {
    if (state.overflow > 0)
      --state.overflow;
    else if (state.num_match == 0)
      MESS_print(MESS_WARN, "DEF_get: end without an if\n");
    else
      --state.num_match;
    recompute_matches();
    return true;
  }
  return false;
}

// Skip the rest of a line that fgetstring handed out cut at DEF_LINE_LEN characters. The
// newline is left for the next read, as fgetstring itself leaves it.
void skip_rest_of_line(FILE* f) {
  int c;
  while ((c = std::getc(f)) != EOF && c != '\n') {
  }
  if (c == '\n') std::ungetc(c, f);
}

// True when the line just read filled the buffer and more of the same line follows.
bool line_was_cut(FILE* f, std::string_view line) {
  if (line.size() < static_cast<size_t>(DEF_LINE_LEN)) return false;
  int c = std::getc(f);
  if (c == EOF) return false;
  std::ungetc(c, f);
  return c != '\n';
}

}  // namespace

namespace {

// Opens a defaults file. The default ".vekdef" and the files found in a relative
// directory come from wherever the program is run, so unless the user named the list they
// are read only when they pass the ownership check.
int open_defaults(const char* filename, bool named) {
  bool given = filename && filename[0] != '\0';
  std::string name = given ? filename : ".vekdef";
  bool found = !given;
  if (FILE_is_dir(name.c_str())) {
    found = name[0] != '/' && name[0] != '~';
    std::string dir = name;
    if (dir.back() != '/') dir += '/';
    static constexpr const char* candidates[] = {"vek.cfg", ".vekdef", "Vek.res"};
    for (const char* c : candidates) {
      name = dir + c;
      if (FILE_exist(name.c_str())) break;
    }
  }
  state.def_file.reset();
  // A candidate that is itself a directory has no lines to give.
  if (FILE_is_dir(name.c_str())) return -1;
  FILE* f = TRUST_open_read(name.c_str(), found && !named ? TRUST_FOUND : TRUST_NAMED);
  if (!f) return -1;
  state.def_file = Stream(f);
  return 0;
}

}  // namespace

int DEF_open(const char* filename) { return open_defaults(filename, false); }

int DEF_open_named(const char* filename) { return open_defaults(filename, true); }

int DEF_close() {
  state.def_file.reset();
  return 0;
}

int DEF_prog() {
  char prog[RES_PROG_LEN] = "";
  if (const char* name = RES_get_progname(prog, sizeof prog)) state.prog_name = name;
  return 0;
}

int DEF_name(const char* name) {
  state.prog_title = name ? name : "";
  return 0;
}

int DEF_clr_tag() {
  state.tags.clear();
  return 0;
}

int DEF_tag(const char* str) {
  if (!str || state.tags.size() >= kMaxTags) return -1;
  state.tags.emplace_back(str);
  return 0;
}

int DEF_get(char* resrc, char* value) {
  FILE* f = state.def_file.get();
  if (!resrc || !f) return -1;
  char buf[DEF_LINE_LEN + 1];
  for (;;) {
    int got = fgetstring(f, buf, DEF_LINE_LEN);
    if (got < 0) return -1;
    if (got == 0) {
      if (std::feof(f) || std::ferror(f)) return -1;
      continue;
    }
    std::string_view line(buf);
    // An overlong line is skipped whole: its later pieces must not be read as lines of
    // their own, and a cut assignment could set a wrong value.
    if (line_was_cut(f, line)) {
      skip_rest_of_line(f);
      if (line[0] != '#')
        MESS_print(MESS_WARN, "DEF_get: line longer than %d characters skipped: %s...\n",
                   DEF_LINE_LEN, TRUST_escape(line.substr(0, 40)).c_str());
      continue;
    }
    if (line[0] == '#') continue;
    Words w = split_words(line);
    if (w.count == 0) continue;
    if (directive(w)) continue;
    if (w.count < 2 || !state.matches) continue;

    std::string name(w.first);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!name.empty() && name.back() == ':') name.pop_back();

    std::string_view val = w.second;
    if (val[0] == '"') {
      // The text up to the next quote, blanks included; an unclosed quote runs to the end
      // of the line, and "" is an empty value.
      std::string_view rest = line.substr(w.second_pos + 1);
      val = rest.substr(0, rest.find('"'));
    }
    if (name.size() >= DEF_NAME_LEN) {
      MESS_print(MESS_WARN, "DEF_get: name longer than %zu characters skipped: %s\n",
                 DEF_NAME_LEN - 1, TRUST_escape(name).c_str());
      continue;
    }
    if (val.size() >= DEF_VALUE_LEN) {
      MESS_print(MESS_WARN, "DEF_get: value of %s longer than %zu characters skipped\n",
                 TRUST_escape(name).c_str(), DEF_VALUE_LEN - 1);
      continue;
    }
    copy_string(resrc, DEF_NAME_LEN, name.c_str());
    if (value) copy_string(value, DEF_VALUE_LEN, std::string(val).c_str());
    return 1;
  }
}

int DEF_cmp(const char* resrc, const char* string) {
  if (!resrc || !string) return 0;
  std::optional<std::string> name = qualified(resrc, kQualifiedLen);
  return name && pattern_match(string, *name) ? 1 : 0;
}

int DEF_valid(const char* string) {
  if (!string) return 0;
  std::string_view s(string);
  size_t cut = s.find_last_of(".*");
  std::string_view res = cut == std::string_view::npos ? s : s.substr(cut + 1);
  // A name that ends in '.' or '*' names no resource to store.
  if (res.empty() || res.size() > kValidResLen) return 0;
  std::optional<std::string> name = qualified(res, kValidLen);
  return name && pattern_match(s, *name) ? 1 : 0;
}

int DEF_parse_name(const char* str, char* ostr) {
  if (!ostr) return 0;
  if (!str) {
    ostr[0] = '\0';
    return 1;
  }
  std::string_view s(str);
  size_t cut = s.find_last_of(".*");
  std::string res(cut == std::string_view::npos ? s : s.substr(cut + 1));
  copy_string(ostr, DEF_NAME_LEN, res.c_str());
  return 1;
}

int DEF_env(const char* resrc, const char* env, char* value) {
  if (!resrc || !value) return 0;
  const char* found = nullptr;
  std::string var;
  if (std::optional<std::string> name = qualified(resrc, kQualifiedLen)) {
    var = "vek" + *name;
    found = std::getenv(var.c_str());
  }
  if (!found && env && env[0] != '\0') {
    var = env;
    found = std::getenv(env);
  }
  if (!found) {
    var = std::string("vek") + resrc;
    found = std::getenv(var.c_str());
  }
  if (!found) return 0;
  if (std::strlen(found) >= DEF_VALUE_LEN) {
    // A cut value could be acted on (a file name to delete), so the variable is refused.
    MESS_print(MESS_WARN, "DEF_env: value of %s longer than %zu characters ignored\n",
               TRUST_escape(var).c_str(), DEF_VALUE_LEN - 1);
    return 0;
  }
  copy_string(value, DEF_VALUE_LEN, found);
  return 1;
}

void DEF_reset() {
  state.def_file.reset();
  state.prog_name = "Vek";
  state.prog_title.clear();
  state.tags.clear();
  state.match.fill(0);
  state.num_match = 0;
  state.overflow = 0;
  state.matches = 1;
}
