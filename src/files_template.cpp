// The template language of file names: the field table, parsing a template into tokens,
// and the three walks over the tokens (building a name, decoding a given name, making the
// listing pattern). Nothing here keeps state: what a walk needs comes in as arguments and
// what it finds goes back as its result.
#include "files_template.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>

#include "vek/date.h"
#include "vek/mess.h"
#include "vek/resrc.h"

namespace naming {
namespace {

// Counts and widths after '%' saturate here, far above any real field.
constexpr long kCountMax = 999999999;
constexpr long kSecondsPerDay = 86400;

// clang-format off
constexpr FieldRule kFields[] = {
    {'%', FieldKind::kPercent,   0, nullptr,     0,              nullptr,    nullptr},
    {'Y', FieldKind::kYear,      4, &Date::year,  0,              "?[0-9]??", nullptr},
    {'y', FieldKind::kYear2,     2, &Date::year,  0,              "[0-9]?",   nullptr},
    {'m', FieldKind::kMonth,     2, &Date::month, 0,              "[0-9]?",   nullptr},
    {'b', FieldKind::kMonthName, 3, &Date::month, 0,              "?[a-z]?",  nullptr},
    {'d', FieldKind::kDay,       2, &Date::day,   kSecondsPerDay, "[0-9]?",   nullptr},
    {'j', FieldKind::kJulian,    3, nullptr,     kSecondsPerDay, "?[0-9]?",  nullptr},
    {'h', FieldKind::kHour,      2, &Date::hour,  3600,           "[0-9]?",   nullptr},
    {'n', FieldKind::kMinute,    2, &Date::min,   60,             "[0-9]?",   nullptr},
    {'e', FieldKind::kExt,       0, nullptr,     0,              nullptr,    nullptr},
    {'{', FieldKind::kResource,  0, nullptr,     0,              nullptr,    nullptr},
    {'C', FieldKind::kPath,      0, nullptr,     0,              nullptr,    "con_path"},
    {'D', FieldKind::kPath,      0, nullptr,     0,              nullptr,    "data_path"},
    {'F', FieldKind::kPath,      0, nullptr,     0,              nullptr,    "file_path"},
    {'R', FieldKind::kPath,      0, nullptr,     0,              nullptr,    "raw_path"},
    {'G', FieldKind::kPath,      0, nullptr,     0,              nullptr,    "grid_path"},
    {'I', FieldKind::kPath,      0, nullptr,     0,              nullptr,    "image_path"},
    {'W', FieldKind::kPath,      0, nullptr,     0,              nullptr,    "watch_path"},
    {'T', FieldKind::kPath,      0, nullptr,     0,              nullptr,    "text_path"},
    {'M', FieldKind::kPath,      0, nullptr,     0,              nullptr,    "model_path"},
    {'S', FieldKind::kPath,      0, nullptr,     0,              nullptr,    "sat_path"},
};
// clang-format on
constexpr FieldRule kKeyRule = {'\0', FieldKind::kKey, 0, nullptr, 0, nullptr, nullptr};

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

long round_down(long value, long n) { return n == 1 ? value : value / n * n; }

// Read the decimal number at `i` (moving `i` past it). Returns -1 when there is none.
long read_count(std::string_view tpl, size_t& i) {
  if (i >= tpl.size() || !is_digit(tpl[i])) return -1;
  long n = 0;
  for (; i < tpl.size() && is_digit(tpl[i]); ++i)
    n = n >= kCountMax / 10 ? kCountMax : n * 10 + (tpl[i] - '0');
  return n;
}

// A stepped preset hour or minute -V holds its step S = V mod 100 and offset O = V div 100.
// A step of 0 would divide by zero; it is taken as 1.
struct Step {
  long step;
  long offset;
};
Step decode_step(int preset) {
  long v = -static_cast<long>(preset);
  return {v % 100 > 0 ? v % 100 : 1, v / 100};
}

bool stepped(int preset) { return preset < 0 && preset != VEK_MISSING; }

// The interval a field adds: the smallest over the fields, except that a stepped preset sets
// it outright. Building reads a stepped hour or minute as its step; decoding (and the day
// field either way) takes the whole preset value as the step.
void note_interval(long& interval, int preset, long count, long unit, bool as_step) {
  if (stepped(preset)) {
    interval = (as_step ? decode_step(preset).step : -static_cast<long>(preset)) * unit;
  } else if (interval == VEK_MISSING || count * unit < interval) {
    interval = count * unit;
  }
}

// The preset field a field of the kind is fixed or stepped by.
int preset_of(FieldKind kind, const Date& preset) {
  switch (kind) {
    case FieldKind::kDay:
    case FieldKind::kJulian:
      return preset.day;
    case FieldKind::kHour:
      return preset.hour;
    case FieldKind::kMinute:
      return preset.min;
    default:
      return VEK_MISSING;
  }
}

// A value inserted into a listing pattern is matched as text: its glob characters escaped.
std::string glob_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

const char* key_of(const NameInputs& in, char letter) {
  return in.keys[static_cast<unsigned char>(letter)];
}

}  // namespace

const FieldRule& field_rule(char letter) {
  static const std::array<const FieldRule*, 256> index = [] {
    std::array<const FieldRule*, 256> by_letter{};
    by_letter.fill(&kKeyRule);
    for (const FieldRule& rule : kFields)
      by_letter[static_cast<unsigned char>(rule.letter)] = &rule;
    return by_letter;
  }();
  return *index[static_cast<unsigned char>(letter)];
}

bool scan_int(std::string_view text, size_t& pos, long& value) {
  size_t p = pos;
  while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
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

// ---- Parsing

namespace {

void add_text(Template& out, size_t at, char c) {
  if (out.tokens.empty() || out.tokens.back().kind != TokenKind::kText ||
      out.tokens.back().end != at) {
    Token text;
    text.begin = at;
    out.tokens.push_back(text);
  }
  Token& text = out.tokens.back();
  text.text += c;
  text.built += c == ' ' ? '_' : c;
  text.end = at + 1;
}

// A field at `start` ('%'); `i` is just after the '%'.
void add_field(Template& out, size_t start, size_t& i) {
  const std::string_view tpl = out.text;
  Token tok;
  tok.begin = start;
  tok.count = read_count(tpl, i);
  if (i >= tpl.size()) {
    tok.kind = TokenKind::kTrailing;
    tok.text = tpl.substr(start);
    tok.built = tok.text;
    tok.end = tpl.size();
    out.tokens.push_back(tok);
    return;
  }
  tok.kind = TokenKind::kField;
  tok.letter = tpl[i++];
  tok.rule = &field_rule(tok.letter);
  tok.end = i;
  if (tok.rule->kind == FieldKind::kResource) {
    // An unterminated %{name runs to the end of the template.
    size_t close = tpl.find('}', i);
    tok.text = tpl.substr(i, close == std::string_view::npos ? close : close - i);
    tok.resume = close == std::string_view::npos ? tpl.size() : close + 1;
  }
  if (tok.rule->kind == FieldKind::kPath) {
    for (size_t k = i - 1; k < tpl.size(); ++k)
      if (tpl[k] == '/' || tpl[k] == '\\' || tpl[k] == ':') ++tok.dirs_after;
  }
  out.tokens.push_back(tok);
}

// The position a %{name} field's `resume` character stands for, as a token index.
void resolve_resumes(Template& out) {
  for (Token& tok : out.tokens) {
    if (tok.kind != TokenKind::kField || tok.rule->kind != FieldKind::kResource) continue;
    size_t k = 0;
    while (k < out.tokens.size() && out.tokens[k].begin < tok.resume) ++k;
    tok.resume = k;
  }
}

// How many leading tokens read only the year, month and day (of the date and the preset),
// and which fields they write.
void note_day_tokens(Template& out) {
  static uint64_t parses = 0;
  out.serial = ++parses;
  size_t k = 0;
  for (; k < out.tokens.size(); ++k) {
    const Token& tok = out.tokens[k];
    if (tok.kind != TokenKind::kField) continue;
    const FieldKind kind = tok.rule->kind;
    if (kind == FieldKind::kYear || kind == FieldKind::kYear2) {
      out.day_writes |= kWritesYear;
    } else if (kind == FieldKind::kMonth || kind == FieldKind::kMonthName) {
      out.day_writes |= kWritesMonth;
    } else if (kind == FieldKind::kDay) {
      out.day_writes |= kWritesDay;
    } else if (kind == FieldKind::kJulian) {
      out.day_writes |= kWritesMonth | kWritesDay | kWritesJday;
    } else if (kind != FieldKind::kPercent) {
      break;
    }
  }
  out.day_tokens = k;
}

// Whether the tokens after the day's part write a text of fixed length in which only the
// hour and minute digits change, and where those digits go.
void note_time_tail(Template& out) {
  size_t at = 0;
  for (size_t k = out.day_tokens; k < out.tokens.size(); ++k) {
    const Token& tok = out.tokens[k];
    const FieldKind kind = tok.kind == TokenKind::kField ? tok.rule->kind : FieldKind::kPercent;
    if (tok.kind != TokenKind::kField) {
      at += tok.built.size();
    } else if (kind == FieldKind::kPercent) {
      ++at;
    } else if (kind == FieldKind::kHour || kind == FieldKind::kMinute) {
      out.time_digits.push_back({at, kind == FieldKind::kHour, tok.count > 0 ? tok.count : 1});
      at += 2;
    } else {
      out.time_digits.clear();
      return;
    }
  }
  out.time_patchable = true;
  out.tail_length = at;
}

}  // namespace

Template parse_template(std::string_view text) {
  Template out;
  out.text = text;
  // A field and the text after it, or a brace or star, each take a token: room for all.
  out.tokens.reserve(1 + 2 * std::count(text.begin(), text.end(), '%') +
                     std::count_if(text.begin(), text.end(),
                                   [](char c) { return c == '{' || c == '}' || c == '*'; }));
  size_t i = 0;
  while (i < out.text.size()) {
    const size_t at = i;
    const char c = out.text[i++];
    TokenKind kind;
    if (c == '%') {
      add_field(out, at, i);
      continue;
    }
    if (c == '{') {
      kind = TokenKind::kOpen;
    } else if (c == '}') {
      kind = TokenKind::kClose;
    } else if (c == '*') {
      kind = TokenKind::kStar;
    } else {
      add_text(out, at, c);
      continue;
    }
    Token tok;
    tok.kind = kind;
    tok.begin = at;
    tok.end = i;
    // Braces are dropped from built names and listings; a '*' stays in both.
    if (kind == TokenKind::kStar) tok.text = tok.built = "*";
    out.tokens.push_back(tok);
  }
  resolve_resumes(out);
  note_day_tokens(out);
  note_time_tail(out);
  return out;
}

// ---- Building

void NameBuffer::put_number_slow(long value, int width, size_t max) {
  // A year of four digits is the other common case.
  if (width == 4 && max >= 4 && value >= 1000 && value < 10000 && len_ + 4 < kSize) {
    std::memcpy(data_ + len_, kDigitPairs + 2 * (value / 100), 2);
    std::memcpy(data_ + len_ + 2, kDigitPairs + 2 * (value % 100), 2);
    len_ += 4;
    return;
  }
  char buf[32];
  char* const end = buf + sizeof buf;
  char* p = end;
  unsigned long v = value < 0 ? 0UL - static_cast<unsigned long>(value) : value;
  while (v >= 10) {
    const char* pair = kDigitPairs + 2 * (v % 100);
    *--p = pair[1];
    *--p = pair[0];
    v /= 100;
  }
  if (v != 0 || p == end) *--p = static_cast<char>('0' + v);
  while (end - p < width) *--p = '0';
  if (value < 0) *--p = '-';
  put(std::string_view(p, std::min(static_cast<size_t>(end - p), max)));
}

namespace {

// The year fields, fixed by the preset or rounded down by the count.
void build_year(const Token& tok, long n, const Date& date, Date& fields, const Date& set,
                NameBuffer& out) {
  const bool four = tok.rule->kind == FieldKind::kYear;
  if (set.year != VEK_MISSING) {
    fields.year = set.year;
    if (four)
      out.put_number(set.year, 4, 4);
    else
      out.put_number(set.year % 100, 2);
  } else if (date.year < 0) {
    fields.year = VEK_MISSING;
    out.put(four ? "0000" : "00");
  } else if (four) {
    fields.year = static_cast<int>(round_down(date.year, n));
    out.put_number(fields.year, 4, 4);
  } else {
    const long yy = round_down(date.year % 100, n);
    fields.year = static_cast<int>(date.year - date.year % 100 + yy);
    out.put_number(yy, 2);
  }
}

void build_month(const Token& tok, long n, const Date& date, Date& fields, const Date& set,
                 NameBuffer& out) {
  int month;
  if (set.month != VEK_MISSING)
    month = set.month;
  else if (date.month < 0)
    month = VEK_MISSING;
  else
    month = static_cast<int>(round_down(date.month, n));
  fields.month = month;
  if (tok.rule->kind == FieldKind::kMonth) {
    if (month == VEK_MISSING)
      out.put("00");
    else
      out.put_number(month, 2);
  } else {
    out.put(month == VEK_MISSING ? "xxx" : std::string_view(DATE_month_lower(month)).substr(0, 3));
  }
}

// The day of the month or of the year; a preset day is fixed (>= 0) or a step (< 0).
void build_day(const Token& tok, long n, const Date& date, Date& fields, const Date& set,
               NameBuffer& out) {
  const bool julian = tok.rule->kind == FieldKind::kJulian;
  int day;
  if (set.day >= 0)
    day = set.day;
  else if (date.day < 0 && !julian)
    day = VEK_MISSING;
  else
    day = static_cast<int>(round_down(date.day, set.day == VEK_MISSING ? n : -set.day));
  if (!julian) {
    fields.day = day;
    if (day == VEK_MISSING)
      out.put("00");
    else
      out.put_number(day, 2);
    return;
  }
  // The day of the year has no placeholder: it is worked out from what is there.
  int jday = 0;
  DATE_monday_julian(date.year, date.month, day, &jday);
  fields.jday = jday;
  fields.month = date.month;
  fields.day = day;
  out.put_number(jday, 3);
}

// An hour or minute as a name without a preset for it writes it (VEK_MISSING: "00").
long plain_time(int value, long n) {
  if (value < 0) return VEK_MISSING;
  return n == 1 ? value : round_down(value, n);
}

// The hour or minute: fixed (>= 0), or a step and offset (< 0) from the preset.
void build_time(const Token& tok, long n, const Date& date, Date& fields, const Date& set,
                NameBuffer& out) {
  const bool hour = tok.rule->kind == FieldKind::kHour;
  const int preset = hour ? set.hour : set.min;
  const int value = hour ? date.hour : date.min;
  long written;
  if (preset >= 0) {
    written = round_down(preset, n);
  } else if (value < 0 || preset == VEK_MISSING) {
    written = plain_time(value, n);
  } else {
    const Step s = decode_step(preset);
    written = round_down(value, s.step) + s.offset;
  }
  (hour ? fields.hour : fields.min) = static_cast<int>(written);
  if (written == VEK_MISSING)
    out.put("00");
  else
    out.put_number(written, 2);
}

// A directory, resource or key field.
void build_text_field(const Token& tok, const NameInputs& in, NameBuffer& out) {
  switch (tok.rule->kind) {
    case FieldKind::kPercent:
      out.put('%');
      break;
    case FieldKind::kExt:
      out.put(in.ext);
      break;
    case FieldKind::kResource:
      if (in.path) {
        out.put(*in.path);
      } else if (const char* value = RES_get(tok.text.c_str())) {
        out.put(value);
      }
      break;
    case FieldKind::kPath:
      if (in.path) {
        out.put(*in.path);
      } else {
        const char* value = RES_get(tok.rule->resource);
        out.put(value ? value : ".");
      }
      break;
    default:
      break;
  }
}

}  // namespace

namespace {

bool same_day(const BuildMemo& memo, const Template& tpl, const Date& date, const Date& set) {
  return memo.serial == tpl.serial && memo.year == date.year && memo.month == date.month &&
         memo.day == date.day && memo.set_year == set.year && memo.set_month == set.month &&
         memo.set_day == set.day;
}

// The fields the day's part of the name wrote, from the memo.
void day_fields(const BuildMemo& memo, const Template& tpl, Date& fields) {
  if (tpl.day_writes & kWritesYear) fields.year = memo.fields.year;
  if (tpl.day_writes & kWritesMonth) fields.month = memo.fields.month;
  if (tpl.day_writes & kWritesDay) fields.day = memo.fields.day;
  if (tpl.day_writes & kWritesJday) fields.jday = memo.fields.jday;
}

// Take the day's part of the name from the memo: its text is still in `out`.
size_t resume_day(const BuildMemo& memo, const Template& tpl, Date& fields, NameBuffer& out,
                  long& interval) {
  out.resize(memo.length);
  interval = memo.interval;
  day_fields(memo, tpl, fields);
  return tpl.day_tokens;
}

// Write the time digits of a name of the same day into the last one; false when one would
// not take two digits (the name is then built from the day's part).
bool patch_time(const BuildMemo& memo, const Template& tpl, const Date& date, Date& fields,
                NameBuffer& out) {
  for (const TimeDigits& d : tpl.time_digits) {
    const long written = plain_time(d.hour ? date.hour : date.min, d.count);
    if (written > 99) return false;
    (d.hour ? fields.hour : fields.min) = static_cast<int>(written);
    out.patch_pair(memo.length + d.at, written < 0 ? 0 : written);
  }
  return true;
}

// Note whether the name just built can have its time digits patched for the next one.
void keep_whole(BuildMemo& memo, const Template& tpl, const Date& set, const NameBuffer& out,
                long interval) {
  const bool plain = set.hour == VEK_MISSING && set.min == VEK_MISSING;
  const bool whole = memo.serial != 0 && tpl.time_patchable && plain && !out.overflow() &&
                     out.size() == memo.length + tpl.tail_length;
  memo.full_length = whole ? out.size() : 0;
  memo.full_interval = interval;
}

void keep_day(BuildMemo& memo, const Template& tpl, const Date& date, const Date& set,
              const Date& fields, const NameBuffer& out, long interval) {
  memo.serial = out.overflow() ? 0 : tpl.serial;
  memo.year = date.year;
  memo.month = date.month;
  memo.day = date.day;
  memo.set_year = set.year;
  memo.set_month = set.month;
  memo.set_day = set.day;
  memo.length = out.size();
  memo.interval = interval;
  memo.fields = fields;
}

}  // namespace

long build_name(const Template& tpl, const Date& date, Date& fields, const NameInputs& in,
                NameBuffer& out, BuildMemo* memo) {
  const Date& set = *in.preset;
  long interval = VEK_MISSING;
  size_t k = 0;
  if (memo && same_day(*memo, tpl, date, set)) {
    k = resume_day(*memo, tpl, fields, out, interval);
  } else {
    out.clear();
    if (memo) memo->serial = 0;
  }
  const size_t count = tpl.tokens.size();
  for (; k < count; ++k) {
    if (k == tpl.day_tokens && memo && memo->serial == 0)
      keep_day(*memo, tpl, date, set, fields, out, interval);
    const Token& tok = tpl.tokens[k];
    if (tok.kind != TokenKind::kField) {
      out.put(tok.built);
      continue;
    }
    const long n = tok.count > 0 ? tok.count : 1;  // a count of 0 would divide by zero
    const FieldKind kind = tok.rule->kind;
    switch (kind) {
      case FieldKind::kYear:
      case FieldKind::kYear2:
        build_year(tok, n, date, fields, set, out);
        break;
      case FieldKind::kMonth:
      case FieldKind::kMonthName:
        build_month(tok, n, date, fields, set, out);
        break;
      case FieldKind::kDay:
      case FieldKind::kJulian:
        build_day(tok, n, date, fields, set, out);
        note_interval(interval, set.day, n, tok.rule->unit, false);
        break;
      case FieldKind::kHour:
      case FieldKind::kMinute:
        build_time(tok, n, date, fields, set, out);
        note_interval(interval, preset_of(kind, set), n, tok.rule->unit, true);
        break;
      case FieldKind::kResource:
        build_text_field(tok, in, out);
        k = tok.resume - 1;  // the name is not built as text
        break;
      case FieldKind::kKey: {
        const char* key = key_of(in, tok.letter);
        if (key[0] == '\0')
          out.put('0');
        else if (tok.count < 0)
          out.put(key);
        else  // a width beyond the value writes the value as it is, without padding
          out.put(std::string_view(key).substr(0, static_cast<size_t>(tok.count)));
        break;
      }
      default:
        build_text_field(tok, in, out);
        break;
    }
  }
  if (k == tpl.day_tokens && memo && memo->serial == 0)
    keep_day(*memo, tpl, date, set, fields, out, interval);
  if (memo) keep_whole(*memo, tpl, set, out, interval);
  return interval;
}

bool step_name(const Template& tpl, const Date& date, Date& fields, const Date& preset,
               BuildMemo& memo, NameBuffer& out, long& interval) {
  if (memo.full_length == 0 || preset.hour != VEK_MISSING || preset.min != VEK_MISSING ||
      !same_day(memo, tpl, date, preset))
    return false;
  out.resize(memo.full_length);
  if (!patch_time(memo, tpl, date, fields, out)) return false;
  day_fields(memo, tpl, fields);
  interval = memo.full_interval;
  return true;
}

// ---- Decoding

namespace {

// How far the name has been matched, which decides what a template character that does
// not match it does.
enum class Reading {
  kLeading,    // before any field: a mismatch hands the name through
  kAfterText,  // after a directory field or braced text: template text is written
  kAfterDate,  // after a date field: a mismatch hands the rest through
  kUsedUp,     // the name ended on matched text: the template completes it
};

// A number as "%4d" or "%2d" reads it, from the characters of `piece` only.
bool read_piece_number(std::string_view piece, int& value) {
  size_t pos = 0;
  long v = 0;
  if (!scan_int(piece, pos, v)) return false;
  value = static_cast<int>(v);
  return true;
}

class Decoder {
 public:
  Decoder(const Template& tpl, const std::string& name, const NameInputs& in)
      : tpl_(tpl),
        name_(name),
        in_(in),
        full_(FILE_fullpath(name.c_str()) != 0),
        no_slash_(name.find('/') == std::string::npos) {
    result_.date = *in.preset;
    result_.interval = VEK_MISSING;
    result_.ext = in.ext;
    result_.fields_read = 0;
  }

  Decoded run() {
    while (!done_ && k_ < tpl_.tokens.size()) {
      MESS_print(MESS_DEBUG_D, "FILES:%s:%s:%s:%s:%s:%d\n", tpl_.text.c_str() + position(),
                 name_.c_str() + n_, "", name_.c_str(), result_.name.c_str(),
                 static_cast<int>(reading_));
      step(tpl_.tokens[k_]);
    }
    MESS_print(MESS_DEBUG_D, "FILES:%s:%s:%d\n", name_.c_str(), result_.name.c_str(),
               static_cast<int>(reading_));
    DATE_print(MESS_DEBUG, &result_.date);
    return result_;
  }

 private:
  size_t position() const { return tpl_.tokens[k_].begin + c_; }
  char current() const {
    const Token& tok = tpl_.tokens[k_];
    return tok.kind == TokenKind::kClose  ? '}'
           : tok.kind == TokenKind::kOpen ? '{'
           : tok.kind == TokenKind::kStar ? '*'
                                          : tok.text[c_];
  }
  // Move past one template character.
  void advance() {
    const Token& tok = tpl_.tokens[k_];
    if (tok.kind == TokenKind::kText || tok.kind == TokenKind::kTrailing) {
      if (++c_ < tok.text.size()) return;
    }
    ++k_;
    c_ = 0;
  }

  void step(const Token& tok) {
    switch (tok.kind) {
      case TokenKind::kStar:
        pass_rest();
        return;
      case TokenKind::kField:
        ++k_;
        field(tok);
        return;
      case TokenKind::kOpen:
        braces_ = true;
        advance();
        copy_braced();
        return;
      case TokenKind::kTrailing:
        // The '%' itself is matched as text, even between braces.
        if (c_ == 0) {
          literal('%');
          return;
        }
        break;
      default:
        break;
    }
    if (braces_)
      copy_braced();
    else
      literal(current());
  }

  // The name does not fit the template from here on: it is handed through as it stands.
  void pass_rest() {
    result_.name += name_.substr(n_);
    done_ = true;
  }

  // Braced text is written without being looked for in the name, up to a '}' or a field.
  void copy_braced() {
    while (k_ < tpl_.tokens.size()) {
      const Token& tok = tpl_.tokens[k_];
      if (tok.kind == TokenKind::kField || (tok.kind == TokenKind::kTrailing && c_ == 0)) return;
      if (tok.kind == TokenKind::kClose) {
        braces_ = false;
        reading_ = Reading::kAfterText;
        advance();
        return;
      }
      result_.name += current();
      advance();
    }
  }

  void literal(char c) {
    const bool more = n_ < name_.size();
    if (reading_ != Reading::kLeading && more && name_[n_] == c) {
      result_.name += c;
      advance();
      if (++n_ == name_.size()) reading_ = Reading::kUsedUp;
    } else if ((reading_ == Reading::kAfterDate || reading_ == Reading::kUsedUp) && more) {
      pass_rest();
    } else if (reading_ == Reading::kLeading && (!more || name_[n_] != c)) {
      pass_rest();
    } else {
      result_.name += c;
      advance();
      const bool past_date = reading_ == Reading::kAfterDate || reading_ == Reading::kUsedUp;
      if (more && (past_date || no_slash_)) ++n_;
    }
  }

  void field(const Token& tok) {
    switch (tok.rule->kind) {
      case FieldKind::kPercent:
        result_.name += '%';
        break;
      case FieldKind::kExt:
        ext_field(tok);
        break;
      case FieldKind::kPath:
        path_field(tok);
        break;
      case FieldKind::kResource:
      case FieldKind::kKey:
        key_field(tok);
        break;
      default:
        date_field(tok);
        break;
    }
  }

  void date_field(const Token& tok);
  void ext_field(const Token& tok);
  void path_field(const Token& tok);
  void key_field(const Token& tok);

  const Template& tpl_;
  const std::string& name_;
  const NameInputs& in_;
  const bool full_;
  const bool no_slash_;
  Decoded result_;
  size_t k_ = 0;  // the token being matched
  size_t c_ = 0;  // ... and the character within it
  size_t n_ = 0;  // where the name is read
  Reading reading_ = Reading::kLeading;
  bool braces_ = false;
  bool done_ = false;
};

void Decoder::date_field(const Token& tok) {
  const FieldKind kind = tok.rule->kind;
  const std::string_view piece =
      std::string_view(name_).substr(std::min(n_, name_.size()), tok.rule->width);
  Date& fd = result_.date;
  int value = 0;
  bool read;
  if (kind == FieldKind::kMonthName) {
    char month[4] = {};  // the month reader looks at three characters
    piece.copy(month, 3);
    value = DATE_decode_month(month);
    read = value != 0;
  } else {
    read = read_piece_number(piece, value);
  }
  if (read) {
    // Only a whole field of digits really gives that part of the date (" 3", "-3" or "O3"
    // do not); a month name gives it when it reads as one.
    if (kind == FieldKind::kMonthName ||
        (piece.size() == tok.rule->width &&
         std::all_of(piece.begin(), piece.end(), [](char c) { return is_digit(c); })))
      ++result_.fields_read;
    result_.name += piece;
    n_ += piece.size();
    if (kind == FieldKind::kJulian)
      DATE_julian_monday(fd.year, value, &fd.month, &fd.day);
    else if (kind == FieldKind::kYear2)
      fd.year = value < 50 ? 2000 + value : 1900 + value;
    else
      fd.*tok.rule->member = value;
  } else {
    pass_rest();
  }
  reading_ = Reading::kAfterDate;
  if (tok.rule->unit != 0)
    note_interval(result_.interval, preset_of(kind, *in_.preset), tok.count > 0 ? tok.count : 1,
                  tok.rule->unit, false);
}

void Decoder::ext_field(const Token& tok) {
  const std::string_view rest_tpl = std::string_view(tpl_.text).substr(tok.end);
  const std::string_view rest_name = std::string_view(name_).substr(n_);
  // With nothing after %e the extension runs to the end of the name.
  const size_t at = rest_tpl.empty() ? rest_name.size() : rest_name.find(rest_tpl);
  if (!result_.ext.empty()) {
    result_.name += result_.ext;
    if (at != std::string_view::npos) n_ += at;
  } else if (at == std::string_view::npos) {
    pass_rest();
  } else {
    const std::string_view learned = rest_name.substr(0, at);
    // An extension too long to keep is still written, but not learned.
    if (learned.size() <= FILE_EXT_LEN - 1) result_.ext = learned;
    result_.name += learned;
    n_ += at;
  }
}

// A directory field: the resource, or the directories the user's full name gives.
void Decoder::path_field(const Token& tok) {
  if (!full_) {
    const char* value = RES_get(tok.rule->resource);
    result_.name += value ? value : ".";
    if (k_ < tpl_.tokens.size() && tpl_.tokens[k_].kind == TokenKind::kText &&
        tpl_.tokens[k_].text[0] == '/') {
      result_.name += '/';
      advance();
    }
  } else {
    int dirs = tok.dirs_after;
    long remembered = -1;
    for (long i = static_cast<long>(name_.size()) - 1; i >= static_cast<long>(n_) && dirs > 0;
         --i) {
      if (name_[i] == '/' || (i == 1 && name_[i] == ':')) {
        --dirs;
        remembered = i;
      }
    }
    if (remembered >= 0) {
      result_.name += name_.substr(n_, static_cast<size_t>(remembered) - n_);
      n_ = static_cast<size_t>(remembered);
    }
  }
  reading_ = Reading::kAfterText;
}

// A key field (a %{name} field reads as the key '{'): its value, or the rest handed through.
void Decoder::key_field(const Token& tok) {
  const std::string_view key = key_of(in_, tok.letter);
  if (key.empty()) {
    pass_rest();
    return;
  }
  const size_t len = tok.count < 0 ? key.size() : static_cast<size_t>(tok.count);
  result_.name += key.substr(0, len);
  n_ = std::min(name_.size(), n_ + len);
}

}  // namespace

int date_field_count(const Template& tpl) {
  int count = 0;
  for (const Token& tok : tpl.tokens)
    if (tok.kind == TokenKind::kField && tok.rule->width > 0) ++count;
  return count;
}

Decoded decode_name(const Template& tpl, const std::string& name, const NameInputs& in) {
  return Decoder(tpl, name, in).run();
}

// ---- Listing

std::string listing_pattern(const Template& tpl, const NameInputs& in) {
  std::string out;
  for (const Token& tok : tpl.tokens) {
    if (tok.kind != TokenKind::kField) {
      out += tok.text;
      continue;
    }
    const FieldRule& rule = *tok.rule;
    if (rule.kind == FieldKind::kPercent) {
      out += '%';
    } else if (rule.glob) {
      out += rule.glob;
    } else if (rule.kind == FieldKind::kExt) {
      out += in.ext[0] ? glob_text(in.ext) : "*";
    } else if (rule.kind == FieldKind::kPath) {
      const char* value = RES_get(rule.resource);
      out += value ? glob_text(value) : ".";
    } else if (const char* key = key_of(in, tok.letter); key[0] != '\0') {
      // Any other letter is a key, '{' included: a %{name} field is not read here.
      out += glob_text(key);
    } else {
      out +=
          tok.count >= 0 ? std::string(static_cast<size_t>(std::min(tok.count, 255L)), '?') : "*";
    }
  }
  return out;
}

}  // namespace naming
