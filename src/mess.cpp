// Message layer of the package. Every result, warning, note and trace goes through
// MESS_print, which filters it by the enabled level mask, routes it to the screen and/or a
// message file, and pauses the screen output after a number of lines when paging is on.
// The user sets levels, routing and paging with one comma-separated setting.
#include "vek/mess.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "mess_route.h"
#include "trust.h"
#include "vek/date.h"
#include "vek/files.h"
#include "vek/flag.h"
#include "vek/string.h"
#include "vek/system.h"
#include "vek/tools.h"

namespace {

// Closes a message stream the way it was opened; the standard streams are only flushed.
struct StreamCloser {
  void operator()(FILE* f) const {
    if (f == stdout || f == stderr) fflush(f);
    FILE_close(f);
  }
};
using Stream = std::unique_ptr<FILE, StreamCloser>;

// Routing modes.
constexpr int kRouteFileOnly = 0;  // "fi": the message file alone
constexpr int kRouteBoth = 1;      // default, "+fi", "-fi": file (when open) and screen
constexpr int kRouteStamped = -1;  // "@fi": time-stamped file copy and screen
constexpr int kRouteReopened = 2;  // "dfi": file opened for each message, and screen

// Paging.
constexpr int kNoPause = 0;   // "nopage": MESS_hold never waits
constexpr int kAutoPage = 2;  // "page": pause after max_lines counted newlines
constexpr int kDefaultMaxLines = 22;

constexpr M_type kStartLevel = 0x000FFFFF;  // "print" through "out2"

struct MessState {
  M_type mess_level = kStartLevel;
  int mess_set = 0;
  int mess_out = kRouteBoth;
  int page = 1;
  int lines = 0;
  int max_lines = kDefaultMaxLines;
  Stream pfile;
  char filename[FILE_NAME_LEN] = "";
};
MessState state;

struct LevelWord {
  const char* word;
  M_type mask;
};
constexpr LevelWord kLevelWords[] = {
    {"none", 0x00000000}, {"print", 0x0000000F}, {"error", 0x00000030}, {"warn", 0x000000C0},
    {"mess", 0x00000F00}, {"out1", 0x0000F000},  {"out2", 0x000F0000},  {"out3", 0x00F00000},
    {"out4", 0x0F000000}, {"debug", 0xF0000000},
};

struct FileItem {
  const char* prefix;
  size_t name_at;    // the name starts here; the character before it is the separator
  const char* mode;  // null: nothing is opened now
  int route;
};
constexpr FileItem kFileItems[] = {
    {"@fi", 4, "a", kRouteStamped}, {"+fi", 4, "a", kRouteBoth},
    {"-fi", 4, "w", kRouteBoth},    {"dfi", 4, nullptr, kRouteReopened},
    {"fi", 3, "a", kRouteFileOnly},
};

Stream open_stream(const char* name, const char* mode) {
  return Stream(FILE_open(name, mode), StreamCloser{});
}

// The mask with every bit from its highest set bit down to bit 0.
M_type fill_downwards(M_type level) {
  int width = std::bit_width(level);
  return width >= 32 ? 0xFFFFFFFFu : (M_type{1} << width) - 1;
}

// oper 0 sets (filled downwards), 1 adds, -1 removes.
void change_mask(int oper, M_type level) {
  if (oper == 0) {
    state.mess_level = fill_downwards(level);
  } else if (oper == 1) {
    state.mess_level |= level;
  } else if (oper == -1) {
    state.mess_level &= ~level;
  }
}

void apply_file_item(const char* item, const FileItem& fi) {
  // Without a separator there is no name at all, not even the empty standard-stream name;
  // the user most likely forgot it, so the item is ignored and routing stays as it was.
  if (strlen(item) < fi.name_at) {
    fprintf(stderr, "Message setting %s names no file; item ignored\n", TRUST_escape(item).c_str());
    return;
  }
  const char* name = item + fi.name_at;
  if (!fi.mode) {
    // A cut name would send the messages to a different file, so a name that does not fit
    // is refused and routing stays as it was.
    if (strlen(name) >= sizeof state.filename) {
      fprintf(stderr, "Message file name longer than %zu characters; item ignored: %s\n",
              sizeof state.filename - 1, TRUST_escape(name).c_str());
      return;
    }
    state.pfile.reset();
    copy_string(state.filename, sizeof state.filename, name);
    state.mess_out = fi.route;
    return;
  }
  // The old file is closed first so that reopening the same name ("w") starts clean.
  state.pfile.reset();
  errno = 0;
  state.pfile = open_stream(name, fi.mode);
  if (!state.pfile) {
    // Otherwise "fi" with an unopenable file would send every message nowhere while the
    // program reports success: say so, and keep the messages on the screen.
    int err = errno;
    fprintf(stderr, "Cannot open message file %s: %s\n", TRUST_escape(name).c_str(),
            err ? strerror(err) : "cannot be opened");
    state.mess_out = kRouteBoth;
    return;
  }
  state.mess_out = fi.route;
}

void apply_level_item(const char* item) {
  int oper = 0;
  const char* word = item;
  if (*word == '+') {
    oper = 1;
    ++word;
  } else if (*word == '-') {
    oper = -1;
    ++word;
  }
  // A word matches when it begins with a level name; nothing matched is the empty mask.
  M_type mask = 0;
  for (const LevelWord& lw : kLevelWords) {
    if (strnicmp(word, lw.word, static_cast<int>(strlen(lw.word))) == 0) {
      mask = lw.mask;
      break;
    }
  }
  size_t len = strlen(item);
  switch (len ? item[len - 1] : '\0') {
    case 'a':
      mask &= 0x11111111;
      break;
    case 'b':
      mask &= 0x22222222;
      break;
    case 'c':
      mask &= 0x44444444;
      break;
    case 'd':
      mask &= 0x88888888;
      break;
    default:
      break;
  }
  change_mask(oper, mask);
}

// The number is read as atoi reads it (leading blanks and a sign allowed, digits up to the
// first other character), held to the range of an int.
void apply_line_item(const char* item) {
  long value = 0;
  if (strlen(item) > 5) value = std::strtol(item + 5, nullptr, 10);
  state.max_lines = value > 0 ? static_cast<int>(std::min<long>(value, INT_MAX)) : kDefaultMaxLines;
}

void apply_item(const char* item) {
  for (const FileItem& fi : kFileItems) {
    if (strnicmp(item, fi.prefix, static_cast<int>(strlen(fi.prefix))) == 0) {
      apply_file_item(item, fi);
      return;
    }
  }
  if (stricmp(item, "nopage") == 0) {
    state.page = kNoPause;
  } else if (stricmp(item, "page") == 0) {
    state.page = kAutoPage;
  } else if (strnicmp(item, "line", 4) == 0) {
    apply_line_item(item);
  } else {
    apply_level_item(item);
  }
}

int count_newlines(const char* text) {
  int n = 0;
  for (const char* p = text; *p; ++p) n += (*p == '\n');
  return n;
}

}  // namespace

int MESS_set(int oper, M_type level) {
  if (oper <= 4) state.mess_set++;
  if (oper >= 16 && state.mess_set > 0) return 0;
  switch (oper) {
    case 0:
    case 10:
    case 20:
      change_mask(0, level);
      break;
    case 1:
    case 11:
    case 21:
      change_mask(1, level);
      break;
    case -1:
    case 9:
    case 19:
      change_mask(-1, level);
      break;
    default:
      break;
  }
  return 0;
}

int MESS_set_str(const char* str) {
  state.mess_set++;
  int argc = 0;
  char** argv = nullptr;
  parse_string(str, ',', &argc, &argv);
  for (int i = 0; i < argc; i++) apply_item(argv[i]);
  free_parsed_array(argc, argv);
  return 0;
}

int MESS_known_item(const char* item) {
  if (!item) return 0;
  for (const FileItem& fi : kFileItems)
    if (strnicmp(item, fi.prefix, static_cast<int>(strlen(fi.prefix))) == 0) return 1;
  if (stricmp(item, "nopage") == 0 || stricmp(item, "page") == 0 || strnicmp(item, "line", 4) == 0)
    return 1;
  const char* word = item + (item[0] == '+' || item[0] == '-' ? 1 : 0);
  for (const LevelWord& lw : kLevelWords) {
    const size_t n = strlen(lw.word);
    if (strnicmp(word, lw.word, static_cast<int>(n)) != 0) continue;
    const char rest = static_cast<char>(std::tolower(static_cast<unsigned char>(word[n])));
    if (rest == '\0' || (word[n + 1] == '\0' && rest >= 'a' && rest <= 'd')) return 1;
  }
  return 0;
}

int MESS_check_set() { return state.mess_set; }

int MESS_check(M_type level) { return (level & state.mess_level) ? 1 : 0; }

M_type MESS_get_level() { return state.mess_level; }

const char* MESS_level_word(int index) {
  constexpr int count = static_cast<int>(sizeof kLevelWords / sizeof kLevelWords[0]);
  return index >= 0 && index < count ? kLevelWords[index].word : nullptr;
}

namespace {

// Write one formatted message. The commonest messages, a plain text and a lone "%s" (every
// item of every output line), skip the formatter: a walk prints millions of them. The
// program has one thread, so the stream needs no locking.
void write_message(FILE* out, const char* mess, va_list args) {
  if (mess[0] == '%' && mess[1] == 's' && mess[2] == '\0') {
    const char* text = va_arg(args, const char*);
    fputs_unlocked(text ? text : "(null)", out);
  } else if (!std::strchr(mess, '%')) {
    fputs_unlocked(mess, out);
  } else {
    vfprintf(out, mess, args);
  }
}

}  // namespace

int MESS_print(M_type type, const char* mess, ...) {
  if (!(type & state.mess_level) || !mess) return 0;
  va_list args;
  va_start(args, mess);

  // In routing mode 2 the file is open only while this message is written, so other
  // processes may read or move it in between.
  Stream once;
  FILE* file = state.pfile.get();
  if (state.mess_out == kRouteReopened) {
    once = open_stream(state.filename, "a");
    file = once.get();
  }
  if (file) {
    if (state.mess_out == kRouteStamped) {
      char stamp[DATE_STAMP_LEN] = "";
      DATE_get_current_str(stamp);
      fprintf(file, "%s -- ", stamp);
    }
    va_list copy;
    va_copy(copy, args);
    write_message(file, mess, copy);
    va_end(copy);
  }
  once.reset();

  if (state.mess_out == kRouteFileOnly) {
    va_end(args);
    return 0;
  }
  FILE* screen = (type & (MESS_ERROR | MESS_WARN)) ? stderr : stdout;
  va_list copy;
  va_copy(copy, args);
  write_message(screen, mess, copy);
  va_end(copy);
  va_end(args);

  if (state.page == kAutoPage) {
    // Only the format's own newlines count; text in the arguments does not advance paging.
    state.lines += count_newlines(mess);
    if (state.lines > state.max_lines) MESS_hold(type, "Press return to continue\n");
  }
  return 1;
}

namespace {

// The texts of a line, blank-separated and newline-ended.
void write_line(FILE* out, const char* const* texts, int count) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) putc_unlocked(' ', out);
    fputs_unlocked(texts[i] ? texts[i] : "(null)", out);
  }
  putc_unlocked('\n', out);
}

}  // namespace

int MESS_print_line(M_type type, const char* const* texts, int count) {
  if (!(type & state.mess_level) || !texts) return 0;
  FILE* file = state.pfile.get();
  FILE* screen = (type & (MESS_ERROR | MESS_WARN)) ? stderr : stdout;
  if (state.mess_out == kRouteStamped || state.mess_out == kRouteReopened || file == screen) {
    // Each piece is a message of its own: stamped, opened, or interleaved one by one.
    for (int i = 0; i < count; ++i) {
      if (i > 0) MESS_print(type, " ");
      MESS_print(type, "%s", texts[i]);
    }
    return MESS_print(type, "\n");
  }
  if (file) write_line(file, texts, count);
  if (state.mess_out == kRouteFileOnly) return 0;
  write_line(screen, texts, count);
  if (state.page == kAutoPage && ++state.lines > state.max_lines)
    MESS_hold(type, "Press return to continue\n");
  return 1;
}

bool mess_plain_stdout(M_type type) {
  constexpr M_type kOwnStreams = MESS_PRINT | MESS_ERROR | MESS_WARN;
  return (type & state.mess_level) && !(type & (MESS_ERROR | MESS_WARN)) &&
         !(state.mess_level & ~kOwnStreams) && !state.pfile && state.mess_out == kRouteBoth &&
         state.page != kAutoPage;
}

int MESS_hold(M_type type, const char* mess) {
  if (!(type & state.mess_level) || state.mess_out == kRouteFileOnly || FLAG_batch() ||
      state.page == kNoPause) {
    return 0;
  }
  FILE* out = ((type & MESS_ERROR) && (type & MESS_WARN)) ? stderr : stdout;
  if (mess) fputs(mess, out);
  fflush(out);
  fgetc(stdin);
  state.lines = 0;
  return 0;
}

int MESS_print_prog(const char* string) {
  MESS_print(MESS_MESS, "      %s (Ver %s)\n\n", string ? string : "", VEK_version());
  return 0;
}

void MESS_reset() { state = MessState{}; }
