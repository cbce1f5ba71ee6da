// Program flags and plot-item switches, and the conversion of resource values at the end of
// start-up: typed values delivered to a target, and the acting kinds that set flags, plot
// items, message levels and the preset time of day of the file-naming layer.
#include "vek/flag.h"

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "owners.h"
#include "vek/files.h"
#include "vek/mess.h"
#include "vek/region.h"
#include "vek/string.h"
#include "vek/tools.h"

namespace {

struct FlagState {
  long flags[FLAG_COUNT];
  int plot_it[FLAG_PLOT_COUNT];
};

// Flags read as "not set" until start-up resets them; every plot item starts switched on.
FlagState state = [] {
  FlagState s{};
  for (long& f : s.flags) f = VEK_MISSING;
  for (int& p : s.plot_it) p = 1;
  return s;
}();

constexpr int kFlagDevice = 2;
constexpr int kFlagPlotType = 11;
constexpr int kFlagFileParam = 15;
constexpr int kFlagBatch = 19;
constexpr int kFlagHelp = 20;

struct Word {
  const char* word;
  int code;
};

constexpr Word kPlotTypes[] = {
    {"raw", 0},     {"none", 99},  {"value", 17},  {"gvalue", 17}, {"cf", 15},    {"lcf", 16},
    {"ln", 12},     {"dln", 13},   {"ndln", 14},   {"vect", 21},   {"barb", 22},  {"strm", 23},
    {"stream", 23}, {"an", 54},    {"number", 54}, {"pm", 55},     {"skewt", 62}, {"ema", 63},
    {"teph", 64},   {"rteph", 65}, {"stuve", 61},  {"hodo", 69},
};

constexpr Word kFileParams[] = {
    {"use", 3}, {"reuse", 3}, {"over", 1}, {"calc", 1}, {"recalc", 1}, {"app", 2},
};

// "text" is handled on its own: it switches item 0 (all six positions) and item 11.
constexpr Word kDrawItems[] = {
    {"text_ul", 1}, {"text_uc", 2}, {"text_ur", 3}, {"text_ll", 4}, {"text_lc", 5}, {"text_lr", 6},
    {"sum", 10},    {"data", 7},    {"grid", 9},    {"map", 8},     {"bord", 11},
};

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The code of `word` in `table`, compared ignoring case; -1 when it is not listed.
template <size_t N>
int find_word(const Word (&table)[N], const char* word) {
  for (const Word& w : table)
    if (stricmp(w.word, word) == 0) return w.code;
  return -1;
}

// Negating INT_MIN would overflow; it becomes INT_MAX instead.
int negate(int v) { return v == INT_MIN ? INT_MAX : -v; }

// A decimal value as atoi reads it, held to the range of an int instead of wrapping.
long decimal(const char* text) { return std::strtol(text, nullptr, 10); }

int clamp_int(long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

short clamp_short(long v) {
  if (v > SHRT_MAX) return SHRT_MAX;
  if (v < SHRT_MIN) return SHRT_MIN;
  return static_cast<short>(v);
}

// atof's value as a float; values beyond the float range become infinities rather than
// an undefined conversion.
float to_float(const char* text) {
  double d = std::strtod(text, nullptr);
  if (d > FLT_MAX) return HUGE_VALF;
  if (d < -FLT_MAX) return -HUGE_VALF;
  return static_cast<float>(d);
}

int convert_bool(const char* data, int* out) {
  if (!data) {
    *out = 1;
  } else if (stricmp(data, "true") == 0 || stricmp(data, "on") == 0 || stricmp(data, "yes") == 0) {
    *out = 1;
  } else if (stricmp(data, "false") == 0 || stricmp(data, "off") == 0 || stricmp(data, "no") == 0) {
    *out = 0;
  }
  return 1;
}

void convert_draw(const char* data) {
  WordList items = WordList::split(data, ',');
  for (int i = 0; i < items.count(); ++i) {
    const char* item = items[i];
    int val = 1;
    if (item[0] == '+') {
      ++item;
    } else if (item[0] == '-') {
      val = 0;
      ++item;
    } else if (i == 0) {
      // An unsigned list names exactly the items wanted.
      FLAG_resetplot(0);
    }
    if (stricmp(item, "none") == 0) {
      FLAG_setplot(12, 0);
    } else if (stricmp(item, "all") == 0) {
      FLAG_setplot(12, 1);
    } else if (stricmp(item, "text") == 0) {
      FLAG_setplot(0, val);
      FLAG_setplot(11, val);
    } else if (int kind = find_word(kDrawItems, item); kind >= 0) {
      FLAG_setplot(kind, val);
    }
  }
}

void convert_device(const char* data, char** out) {
  WordList words = WordList::split(data, ',');
  if (words.count() < 1) {
    FLAG_set(kFlagDevice, 1);
    return;
  }
  FLAG_set(kFlagDevice, RES_set_device(words[0]));
  // The rest of the text is handed on in place, like CV_string: it lives as long as data.
  if (words.count() >= 2) *out = const_cast<char*>(std::strchr(data, ',') + 1);
}

// A new text owned by the caller (released with free): empty for "none", else the path
// with a '/' added when it does not end in one.
char* make_path(const char* data) {
  if (stricmp(data, "none") == 0) return static_cast<char*>(std::calloc(1, 1));
  size_t size = std::strlen(data) + 2;
  char* path = static_cast<char*>(std::malloc(size));
  if (!path) return nullptr;
  copy_string(path, size, data);
  FILE_add_path_delim(path, size);
  return path;
}

int convert_strcpy(const char* data, char* out) {
  if (std::strlen(data) >= FLAG_STRCPY_LEN) {
    // A cut value could name a different file or setting, so the target keeps its text.
    MESS_print(MESS_WARN, "RES_conv_data: value longer than %zu characters ignored: %s\n",
               FLAG_STRCPY_LEN - 1, data);
    return 0;
  }
  copy_string(out, FLAG_STRCPY_LEN, data);
  return 1;
}

}  // namespace

int FLAG_get(int flag) {
  if (flag < 0 || flag >= FLAG_COUNT) return 0;
  return static_cast<int>(state.flags[flag]);
}

int FLAG_set(int flag, int value) {
  if (flag < 0 || flag >= FLAG_COUNT) return -1;
  state.flags[flag] = value;
  return 0;
}

int FLAG_reset(int value) {
  for (long& f : state.flags) f = value;
  return 0;
}

int FLAG_batch() { return state.flags[kFlagBatch] > 0 ? 1 : 0; }

int FLAG_help() { return state.flags[kFlagHelp] > 0 ? 1 : 0; }

int FLAG_setplot(int kind, int val) {
  if (kind < 0 || kind >= FLAG_PLOT_COUNT) return -1;
  int* p = state.plot_it;
  p[kind] = val;
  if (kind == 12)
    for (int i = 0; i <= 11; ++i) p[i] = val;
  if (kind == 0)
    for (int i = 0; i <= 6; ++i) p[i] = val;
  p[0] = 0;
  for (int i = 1; i <= 6; ++i) p[0] += p[i];
  p[12] = 0;
  for (int i = 0; i <= 11; ++i) p[12] += p[i];
  return 0;
}

int FLAG_resetplot(int val) {
  for (int& p : state.plot_it) p = val;
  return 0;
}

int FLAG_getplot(int kind) {
  if (kind < 0 || kind >= FLAG_PLOT_COUNT) return 0;
  return state.plot_it[kind];
}

int FLAG_decode_hour(const char* text, Date* date) {
  *date = Date{VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING,
               VEK_MISSING, VEK_MISSING, VEK_MISSING, VEK_MISSING};
  if (!text) return 0;
  std::string_view t(text);
  bool has_colon = t.find(':') != std::string_view::npos;
  bool digit_first = !t.empty() && is_digit(t[0]);

  if (t.size() >= 1 && t[0] == '#') {
    const char* p = text + 1;
    int used = 0;
    if (std::sscanf(p, "%4d%n", &date->year, &used) != 1) return 0;
    p += used;
    int* fields[] = {&date->month, &date->day, &date->hour, &date->min};
    for (int* field : fields) {
      if (!is_digit(*p)) break;
      used = 0;
      if (std::sscanf(p, "%2d%n", field, &used) != 1) break;
      p += used;
    }
  } else if (t.size() == 6 && !has_colon) {
    std::sscanf(text, "%2d%2d%2d", &date->month, &date->day, &date->hour);
  } else if (t.size() == 4 && digit_first && !has_colon) {
    std::sscanf(text, "%2d%2d", &date->day, &date->hour);
  } else if (t.size() == 3 && digit_first && !has_colon) {
    std::sscanf(text, "%1d%2d", &date->day, &date->hour);
  } else if (t.find('d') != std::string_view::npos) {
    std::sscanf(text, "%dd%d:%d", &date->day, &date->hour, &date->min);
  } else if (t.starts_with(':')) {
    std::sscanf(text, ":%d", &date->min);
  } else if (t.starts_with("-:")) {
    if (std::sscanf(text + 2, "%d", &date->min) == 1) date->min = negate(date->min);
  } else {
    int n = std::sscanf(text, "%d:%d", &date->hour, &date->min);
    if (n >= 1 && t[0] == '-' && date->hour == 0) {
      date->hour = VEK_MISSING;
      if (n == 2) date->min = negate(date->min);
    }
  }
  return 0;
}

int RES_set_device(const char* str) {
  if (!str) return 1;
  switch (str[0]) {
    case 'P':
    case 'p':
      return 4;
    case 'H':
    case 'h':
    case 'Q':
    case 'q':
      return 5;
    case 'M':
    case 'm':
      return 3;
    case 'W':
    case 'w':
      return 6;
    default:
      return 1;
  }
}

int RES_conv_data(const char* data, void* out, DEF_convert cvt) {
  if (cvt == CV_batch) {
    FLAG_set(kFlagBatch, 1);
    if (MESS_check_set() == 0) MESS_set(0, 0xFF);
    return 1;
  }
  if (cvt == CV_help) {
    FLAG_set(kFlagHelp, 1);
    return 1;
  }
  if (cvt == CV_bool && out) return convert_bool(data, static_cast<int*>(out));
  if (!data) return 0;

  switch (cvt) {
    case CV_mess:
      MESS_set_str(data);
      return 1;
    case CV_hour: {
      Date set;
      FLAG_decode_hour(data, &set);
      FILE_set_time(&set);
      return 1;
    }
    case CV_file_param:
      if (int code = find_word(kFileParams, data); code >= 0) FLAG_set(kFlagFileParam, code);
      return 1;
    case CV_plot_type:
      if (int code = find_word(kPlotTypes, data); code >= 0) FLAG_set(kFlagPlotType, code);
      return 1;
    case CV_draw:
      convert_draw(data);
      return 1;
    default:
      break;
  }
  if (!out) return 0;

  switch (cvt) {
    case CV_int:
      if (is_digit(data[0]) || data[0] == '-' || data[0] == '+') {
        int* target = static_cast<int*>(out);
        if (data[1] == 'x' || data[1] == 'X') {
          // A hexadecimal value is a bit pattern: its low 32 bits are kept, so 0xFFFFFFFF is -1.
          unsigned long bits = static_cast<unsigned long>(std::strtol(data, nullptr, 16));
          *target = static_cast<int>(static_cast<uint32_t>(bits));
        } else {
          *target = clamp_int(decimal(data));
        }
      }
      return 1;
    case CV_short:
      if (is_digit(data[0])) *static_cast<short*>(out) = clamp_short(decimal(data));
      return 1;
    case CV_long:
      if (is_digit(data[0])) *static_cast<long*>(out) = decimal(data);
      return 1;
    case CV_float:
      *static_cast<float*>(out) = to_float(data);
      return 1;
    case CV_color:
      *static_cast<long*>(out) = clamp_int(decimal(data));
      return 1;
    case CV_string:
      // The target refers to the stored text itself, not a copy.
      *static_cast<char**>(out) = const_cast<char*>(data);
      return 1;
    case CV_strcpy:
      return convert_strcpy(data, static_cast<char*>(out));
    case CV_path: {
      char* path = make_path(data);
      if (!path) return 0;
      *static_cast<char**>(out) = path;
      return 1;
    }
    case CV_region:
    case CV_domain:
      DOM_decode(data, static_cast<Domain*>(out));
      return 1;
    case CV_device:
      convert_device(data, static_cast<char**>(out));
      return 1;
    default:
      // CV_none, CV_current, CV_name, CV_ingestor and CV_strings do nothing here.
      return 1;
  }
}
