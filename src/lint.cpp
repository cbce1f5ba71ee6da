// Checks of a name-convention file. Each line is read as the convention reader reads it;
// its template is split into fields to find fields that run together, and names are built
// from a fixed set of dates and decoded again through the file-naming functions themselves,
// so that a finding shows what a run would really do with the template.
#include "lint.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "json.h"
#include "trust.h"
#include "vek/date.h"
#include "vek/files.h"
#include "vek/mess.h"
#include "vek/resrc.h"
#include "vek/string.h"

namespace {

// The convention reader's limits: longer lines are skipped, longer type names never match.
constexpr size_t kLineMax = FILE_CONV_LINE_LEN;
constexpr size_t kTypeNameMax = FILE_TYPE_NAME_MAX;

// Sample values of the parts of a name that are not dates. Keys are filled with a letter
// that cannot start a current-file request ("cu", "la") however the template goes on.
constexpr char kSampleExt[] = "ext";
constexpr char kSampleKeyChar = 'q';
constexpr long kSampleKeyLen = 3;  // for a key field without a width
// Directory fields stand for this full path, so that a relative directory setting of the
// user does not decide whether a template reads back.
constexpr char kSampleDir[] = "/vek/data";
constexpr const char* kPathResources[] = {"con_path",   "data_path",  "file_path",  "raw_path",
                                          "grid_path",  "image_path", "watch_path", "text_path",
                                          "model_path", "sat_path"};

// The sample dates. In one year, every day 1, 28, 29, 30 and 31 of every month that has it;
// in each other year the template's year field can hold, the days where the length of the
// year shows (1 January, 28 and 29 February, 1 March, 31 December). The times 00:00, 12:00,
// 23:00, 00:59, 12:59 and 23:59 are taken in turn.
constexpr int kGridYear = 2000;    // a leap year, with 29 February
constexpr int kNoYearGrid = 2001;  // without a year the date is not read: a common year
constexpr int kFourDigitYears[] = {1950, 1999, 2049, 2050, 2099, 2100};
constexpr int kTwoDigitYears[] = {1950, 1999, 2049};
constexpr int kDays[] = {1, 28, 29, 30, 31};
struct MonthDay {
  int month;
  int day;
};
constexpr MonthDay kYearEdges[] = {{1, 1}, {2, 28}, {2, 29}, {3, 1}, {12, 31}};
constexpr int kHours[] = {0, 12, 23};
constexpr int kMinutes[] = {0, 59};

// ---- Template fields

// The number after '%' saturates here, far above any real count or width.
constexpr long kCountMax = 999999999;

enum class Part { kLiteral, kDate, kKey, kExt, kPath, kResource };

struct Token {
  Part part;
  char c;            // the literal character or the field letter
  long count;        // the number after '%', -1 when there is none
  std::string text;  // as written in the template
};

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

Part field_part(char f) {
  if (f == '\0') return Part::kKey;  // strchr would find the terminator
  if (std::strchr("Yymbdjhn", f)) return Part::kDate;
  if (f == 'e') return Part::kExt;
  if (std::strchr("CDFRGIWTMS", f)) return Part::kPath;
  return Part::kKey;
}

// The template as names are built from it: braces are dropped, '%%' is a literal '%', and
// a lone '%' at the end is literal text.
std::vector<Token> tokenize(std::string_view tpl) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < tpl.size()) {
    const char c = tpl[i++];
    if (c == '{' || c == '}') continue;
    if (c != '%') {
      out.push_back({Part::kLiteral, c, -1, std::string(1, c)});
      continue;
    }
    const size_t start = i - 1;
    long count = -1;
    if (i < tpl.size() && is_digit(tpl[i])) {
      count = 0;
      for (; i < tpl.size() && is_digit(tpl[i]); ++i)
        count = count >= kCountMax / 10 ? kCountMax : count * 10 + (tpl[i] - '0');
    }
    if (i >= tpl.size()) {
      for (size_t k = start; k < tpl.size(); ++k)
        out.push_back({Part::kLiteral, tpl[k], -1, std::string(1, tpl[k])});
      break;
    }
    const char f = tpl[i++];
    if (f == '%') {
      out.push_back({Part::kLiteral, '%', -1, "%%"});
      continue;
    }
    Part part = field_part(f);
    if (f == '{') {
      const size_t close = tpl.find('}', i);
      i = close == std::string_view::npos ? tpl.size() : close + 1;
      part = Part::kResource;
    }
    out.push_back({part, f, count, std::string(tpl.substr(start, i - start))});
  }
  return out;
}

bool is_field(const Token& t) { return t.part != Part::kLiteral; }

// A field whose length in a name is not fixed by the template.
bool variable_length(const Token& t) {
  return (t.part == Part::kKey && t.count < 0) || t.part == Part::kExt || t.part == Part::kPath ||
         t.part == Part::kResource;
}

// The date a template's names stand for: the step of each of year, month, day, hour and
// minute (0 when the template does not name it), and the date fields as written.
struct DateFields {
  long step[5] = {};
  std::string text;
  bool any() const { return !text.empty(); }
};

DateFields date_fields(const std::vector<Token>& tokens) {
  DateFields d;
  for (const Token& t : tokens) {
    if (t.part != Part::kDate) continue;
    const long n = t.count > 0 ? t.count : 1;
    switch (t.c) {
      case 'Y':
      case 'y':
        d.step[0] = n;
        break;
      case 'm':
      case 'b':
        d.step[1] = n;
        break;
      case 'j':  // the day of the year names the month too
        d.step[1] = 1;
        d.step[2] = n;
        break;
      case 'd':
        d.step[2] = n;
        break;
      case 'h':
        d.step[3] = n;
        break;
      case 'n':
        d.step[4] = n;
        break;
    }
    d.text += t.text;
  }
  return d;
}

enum class YearKind { kFour, kTwo, kNone };

YearKind year_kind(const std::vector<Token>& tokens) {
  YearKind kind = YearKind::kNone;
  for (const Token& t : tokens) {
    if (t.part != Part::kDate) continue;
    if (t.c == 'Y') return YearKind::kFour;
    if (t.c == 'y') kind = YearKind::kTwo;
  }
  return kind;
}

// ---- Sample dates

int days_in_month(int year, int month) {
  static constexpr int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && DATE_is_leap(year) ? 29 : kLength[month - 1];
}

std::vector<Date> make_dates(int grid_year, const std::vector<int>& years) {
  std::vector<Date> dates;
  auto add = [&](int year, int month, int day) {
    if (day > days_in_month(year, month)) return;
    const size_t i = dates.size();
    dates.push_back(
        {year, month, day, VEK_MISSING, VEK_MISSING, kHours[i % 3], kMinutes[i / 3 % 2], 0});
  };
  for (int month = 1; month <= 12; ++month)
    for (int day : kDays) add(grid_year, month, day);
  for (int year : years)
    for (const MonthDay& edge : kYearEdges) add(year, edge.month, edge.day);
  return dates;
}

const std::vector<Date>& sample_dates(YearKind kind) {
  static const std::vector<Date> four = make_dates(
      kGridYear, std::vector<int>(std::begin(kFourDigitYears), std::end(kFourDigitYears)));
  static const std::vector<Date> two =
      make_dates(kGridYear, std::vector<int>(std::begin(kTwoDigitYears), std::end(kTwoDigitYears)));
  static const std::vector<Date> none = make_dates(kNoYearGrid, {});
  return kind == YearKind::kFour ? four : kind == YearKind::kTwo ? two : none;
}

// "2000-03-01 12:59", with '?' for the parts a name does not give and the time only when it
// gives some of it; "no date" when it gives none.
std::string show_date(const Date& d) {
  if (d.year == VEK_MISSING && d.month == VEK_MISSING && d.day == VEK_MISSING &&
      d.hour == VEK_MISSING && d.min == VEK_MISSING)
    return "no date";
  std::string s;
  auto part = [&s](char before, int value, int width) {
    if (before) s += before;
    if (value == VEK_MISSING) {
      s.append(static_cast<size_t>(width), '?');
      return;
    }
    char buf[16];
    snprintf(buf, sizeof buf, "%0*d", width, value);
    s += buf;
  };
  part('\0', d.year, 4);
  part('-', d.month, 2);
  part('-', d.day, 2);
  if (d.hour != VEK_MISSING || d.min != VEK_MISSING) {
    part(' ', d.hour, 2);
    part(':', d.min, 2);
  }
  return s;
}

bool same_date(const Date& a, const Date& b, bool with_year) {
  return (!with_year || a.year == b.year) && a.month == b.month && a.day == b.day &&
         a.hour == b.hour && a.min == b.min;
}

// ---- The checks of one template

// Fields that cannot be told apart in a name: a key without a width before digits or
// another field, a field after '*', two fields side by side when one has no fixed length.
std::vector<std::string> apart_problems(const std::vector<Token>& tokens) {
  std::vector<std::string> out;
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    const Token& a = tokens[i];
    const Token& b = tokens[i + 1];
    if (a.part == Part::kKey && a.count < 0 && (is_field(b) || is_digit(b.c))) {
      out.push_back("key field " + a.text + " has no width and is directly followed by " +
                    (is_field(b) ? "field " + b.text : std::string("digits")) +
                    ": where its value ends cannot be found; give it a width (%3" + a.c +
                    ") or put a separator after it");
    } else if (is_field(a) && is_field(b) && (variable_length(a) || variable_length(b))) {
      const Token& v = variable_length(a) ? a : b;
      out.push_back("fields " + a.text + " and " + b.text + " have no separator and " + v.text +
                    " has no fixed length: where one ends cannot be found; put a separator "
                    "between them");
    }
  }
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].part != Part::kLiteral || tokens[i].c != '*') continue;
    for (size_t k = i + 1; k < tokens.size(); ++k)
      if (is_field(tokens[k])) {
        out.push_back("'*' takes the rest of a name, so field " + tokens[k].text +
                      " after it is never read; put the '*' after the last field");
        break;
      }
    break;
  }
  return out;
}

// Why a name does not read back, where the template or the name shows it.
std::string read_back_hint(const std::string& tpl, const std::vector<Token>& tokens,
                           const char* name) {
  if (FILE_fullpath(tpl.c_str()) && FILE_fullpath(name))
    return "a template that begins with '/', '.' or '~' is a full path, and a full name "
           "given for it is used without reading its date; begin it with a directory field "
           "such as %D";
  if (!tokens.empty() && tokens[0].part == Part::kLiteral && std::strchr(name, '/'))
    return "a name with a '/' is matched from its first field on, so a template that begins "
           "with text is not read; begin it with a directory field such as %D";
  for (const Token& t : tokens)
    if (t.part == Part::kKey && t.count >= static_cast<long>(FILE_KEY_LEN))
      return "a key holds at most " + std::to_string(FILE_KEY_LEN - 1) + " characters, so " +
             t.text + " is never filled to its width";
  bool percent = false;  // a written '%' before a field
  for (const Token& t : tokens) {
    if (t.part == Part::kLiteral && t.text == "%%") percent = true;
    if (percent && t.part == Part::kDate)
      return "a '%%' is written into a name but not stepped over when one is read, so the "
             "fields after it are read from the wrong place; put it after the last field";
  }
  for (size_t i = 0; i < tpl.size(); ++i)
    if (tpl[i] == '{' && (i == 0 || tpl[i - 1] != '%'))
      return "text between braces is written into a name but not looked for when one is "
             "read, so the fields after it are read from the wrong place; leave the braces out";
  return "check the order and the widths of its fields";
}

// Build a name from every sample date and decode it with the same template. Returns an
// empty text when every name reads back to the date it stands for.
std::string read_back(const std::string& tpl, const std::vector<Token>& tokens, YearKind kind) {
  FILE_reset();
  char ext_template[] = "@%e";
  char name[FILE_NAME_LEN];
  FILE_set_name(ext_template);
  FILE_set_file(kSampleExt, name);  // a name read by %e alone sets the extension
  std::string selector = "@" + tpl;
  FILE_set_name(selector.data());

  long key_len[256] = {};
  for (const Token& t : tokens) {
    if (t.part != Part::kKey) continue;
    long& len = key_len[static_cast<unsigned char>(t.c)];
    len = std::max(len, t.count > 0 ? t.count : kSampleKeyLen);
  }
  for (int c = 0; c < 256; ++c)
    if (key_len[c] > 0)
      FILE_set_key(static_cast<char>(c),
                   std::string(static_cast<size_t>(key_len[c]), kSampleKeyChar).c_str());

  char decoded[FILE_NAME_LEN];
  for (const Date& sample : sample_dates(kind)) {
    Date date = sample;
    if (FILE_set_date(&date, name) < 0)
      return "names are longer than " + std::to_string(FILE_NAME_LEN - 1) +
             " characters and are refused; shorten the template";
    Date stands_for, read;
    FILE_get_date(&stands_for);
    auto named = [&] { return "the name " + std::string(name) + " of " + show_date(stands_for); };
    if (name[0] == '#' || strnicmp(name, "cu", 2) == 0 || strnicmp(name, "la", 2) == 0)
      return named() +
             " is taken as a current-file request, not read as a name; begin the template "
             "with other text";
    if (stricmp(name, "exit") == 0) return named() + " ends the program when given";
    FILE_set_file(name, decoded);
    FILE_get_date(&read);
    FILE_reset_time();  // a '#' in a name presets the time of the names after it
    if (!same_date(stands_for, read, kind != YearKind::kNone))
      return named() + " is read as " + show_date(read) + "; " + read_back_hint(tpl, tokens, name);
  }
  return "";
}

// ---- Lines

// The next white-space delimited word of `line` from `pos` on.
std::string next_word(const std::string& line, size_t& pos) {
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (pos < line.size() && blank(line[pos])) ++pos;
  const size_t start = pos;
  while (pos < line.size() && !blank(line[pos])) ++pos;
  return line.substr(start, pos - start);
}

bool is_number(const std::string& word) {
  size_t i = word.size() > 1 && (word[0] == '-' || word[0] == '+') ? 1 : 0;
  if (i >= word.size()) return false;
  for (; i < word.size(); ++i)
    if (!is_digit(word[i])) return false;
  return true;
}

// One line, read from `in` up to its newline. False at the end of the input.
bool read_line(FILE* in, std::string& line) {
  line.clear();
  int c;
  while ((c = getc(in)) != EOF && c != '\n') line += static_cast<char>(c);
  return c != EOF || !line.empty();
}

struct Checker {
  std::vector<LintFinding> findings;
  // The type names the reader compares, with their lines, in file order.
  std::vector<std::pair<std::string, int>> types;
  int line_no = 0;
  std::string type;

  void add(LintKind kind, bool note, std::string message) {
    findings.push_back({line_no, type, kind, note, std::move(message)});
  }

  void unreachable() {
    // These types are handled before the convention file is opened.
    if (stricmp(type.c_str(), "none") == 0 || type[0] == '@') {
      add(LintKind::kUnreachable, false,
          "type " + type + " is never looked up: " +
              (type[0] == '@' ? "a type that begins with '@' is itself a template"
                              : "the type none selects no convention") +
              "; rename it");
      return;
    }
    for (const auto& [earlier, at] : types) {
      if (stricmp(type.c_str(), earlier.c_str()) == 0) {
        add(LintKind::kUnreachable, false,
            "type " + type + " is already on line " + std::to_string(at) +
                ", which is always matched first, so this line is never reached; remove one "
                "of them");
        return;
      }
      if (strnicmp(type.c_str(), earlier.c_str(), static_cast<int>(earlier.size())) == 0) {
        add(LintKind::kUnreachable, false,
            "type " + type + " is never reached: line " + std::to_string(at) + " (" + earlier +
                ") matches it first, as a partial match; move this line above line " +
                std::to_string(at));
        return;
      }
    }
  }

  void templates(const std::string& tpl, const std::string& htpl) {
    const std::vector<Token> tokens = tokenize(tpl);
    const DateFields fields = date_fields(tokens);
    const YearKind kind = year_kind(tokens);
    bool apart = false;
    for (std::string& problem : apart_problems(tokens)) {
      add(LintKind::kApart, false, std::move(problem));
      apart = true;
    }
    // A template whose fields run together fails to read back for that reason alone.
    if (!apart && !tpl.empty() && !FILE_is_stdio(tpl.c_str())) {
      std::string problem = read_back(tpl, tokens, kind);
      if (!problem.empty()) add(LintKind::kReadBack, false, "does not read back: " + problem);
    }
    if (!htpl.empty()) {
      const DateFields header = date_fields(tokenize(htpl));
      if (!std::equal(std::begin(header.step), std::end(header.step), std::begin(fields.step)))
        add(LintKind::kHeader, false,
            "header date fields " + (header.any() ? header.text : std::string("(none)")) +
                " differ from " + (fields.any() ? fields.text : std::string("(none)")) +
                " of the data template, so a header name stands for another date than its "
                "data file; use the same date fields in both");
    }
    if (kind == YearKind::kTwo)
      add(LintKind::kTwoDigitYear, true,
          "two-digit year %y reads 00-49 as 2000-2049 and 50-99 as 1950-1999, so years "
          "before 1950 and after 2049 are read wrongly; use %Y");
    else if (kind == YearKind::kNone && fields.any())
      add(LintKind::kNoYear, true,
          "no year field: a name does not say its year, and its date is taken in the current "
          "year; add %Y");
  }

  void line(const std::string& text) {
    ++line_no;
    size_t pos = 0;
    type = next_word(text, pos);
    if (text.size() > kLineMax) {
      if (text[0] != '#')
        add(LintKind::kSkipped, false,
            "line of " + std::to_string(text.size()) + " characters is skipped: lines hold " +
                std::to_string(kLineMax) + " at most; shorten it");
      return;
    }
    if (text.empty() || text[0] == '#' || type.empty()) return;
    if (type.size() > kTypeNameMax) {
      add(LintKind::kSkipped, false,
          "type name of " + std::to_string(type.size()) + " characters never matches: names " +
              "hold " + std::to_string(kTypeNameMax) + " at most; shorten it");
      return;
    }
    unreachable();
    types.emplace_back(type, line_no);
    const std::string tpl = next_word(text, pos);
    std::string htpl = next_word(text, pos);
    if (htpl == "-") htpl.clear();
    const size_t size_at = pos;
    const std::string size = next_word(text, pos);
    if (!size.empty() && !is_number(size))
      add(LintKind::kSkipped, false,
          "minimum size " + size + " is not a number and is read as " +
              std::to_string(std::strtol(text.c_str() + size_at, nullptr, 10)) +
              "; write the size in bytes");
    templates(tpl, htpl);
  }
};

std::string finding_line(const std::string& file, const LintFinding& f, bool json) {
  const char* severity = f.note ? "note" : "error";
  std::string out;
  if (!json)
    return file + ":" + std::to_string(f.line) + ": " + f.type + ": " + severity + ": " + f.message;
  out = "{\"file\":";
  json_append_string(out, file);
  out += ",\"line\":" + std::to_string(f.line) + ",\"type\":";
  json_append_string(out, f.type);
  out += ",\"severity\":";
  json_append_string(out, severity);
  out += ",\"message\":";
  json_append_string(out, f.message);
  out += '}';
  return out;
}

}  // namespace

std::vector<LintFinding> LINT_check(FILE* in) {
  for (const char* name : kPathResources) RES_put(name, kSampleDir);
  Checker checker;
  std::string text;
  while (read_line(in, text)) checker.line(text);
  FILE_reset();
  return std::move(checker.findings);
}

int LINT_run(bool json) {
  // The file is opened as the convention reader opens it (the default one only when it
  // passes the ownership check).
  char path[FILE_NAME_LEN] = "";
  errno = 0;
  FILE* in = FILE_open_conv(path);
  if (!path[0]) return 2;  // a name that does not fit was refused, with a warning
  const std::string shown = TRUST_escape(path);
  if (!in) {
    // A file refused for what it is (a directory, another owner) was reported already.
    const int err = errno;
    MESS_print(MESS_ERROR, "vekfile: cannot read name-convention file %s%s%s\n", shown.c_str(),
               err ? ": " : "", err ? strerror(err) : "");
    return 2;
  }
  std::vector<LintFinding> findings = LINT_check(in);
  const bool failed = ferror(in) != 0;
  FILE_close(in);
  if (failed) {
    MESS_print(MESS_ERROR, "vekfile: cannot read name-convention file %s\n", shown.c_str());
    return 2;
  }
  // Plain lines quote the file: its control characters must not drive the terminal.
  for (const LintFinding& f : findings) {
    const std::string line = finding_line(path, f, json);
    MESS_print(MESS_PRINT, "%s\n", json ? line.c_str() : TRUST_escape(line).c_str());
  }
  MESS_print(MESS_WARN, "vekfile: %zu finding%s in %s\n", findings.size(),
             findings.size() == 1 ? "" : "s", shown.c_str());
  return findings.empty() ? 0 : 1;
}
