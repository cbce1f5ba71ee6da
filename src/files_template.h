// The template language of file names. A template ("%D/sfc/%Y%m%d%3h_sao.dat") is parsed
// once into tokens: literal text, braces, '*', or a field with its count. Building a name
// from a date, decoding a given name into a date and making the listing pattern all loop
// over the same tokens; the fields themselves are described once, in one table.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "vek/date.h"
#include "vek/files.h"

namespace naming {

/// What a field letter stands for.
enum class FieldKind : uint8_t {
  kPercent,    // %% : a '%'
  kYear,       // %Y : four-digit year
  kYear2,      // %y : two-digit year
  kMonth,      // %m : month number
  kMonthName,  // %b : three-letter month name
  kDay,        // %d : day of the month
  kJulian,     // %j : day of the year
  kHour,       // %h : hour
  kMinute,     // %n : minute
  kExt,        // %e : the extension of the type
  kResource,   // %{name} : a resource value when building; a key when decoding and listing
  kPath,       // %D and the other directory letters: a directory resource
  kKey,        // any other letter: the value of that key
};

/// One row of the field table.
struct FieldRule {
  char letter;
  FieldKind kind;
  uint8_t width;         // digits (letters) a date field writes and reads
  int Date::*member;     // the date member a date field reads back (the day of the year: none)
  long unit;             // seconds one step of the field spans; 0: the field sets no interval
  const char* glob;      // what a date field matches in a listing
  const char* resource;  // directory resource of a path field
};

/// A decimal number as "%d" reads it (blanks, a sign, digits) at `pos`, kept within the
/// range of an int instead of overflowing. Returns false, leaving `pos`, when there is none.
bool scan_int(std::string_view text, size_t& pos, long& value);

/// The rule of a field letter (the key rule for a letter of no other field).
const FieldRule& field_rule(char letter);

enum class TokenKind : uint8_t {
  kText,      // literal characters
  kOpen,      // '{'
  kClose,     // '}'
  kStar,      // '*'
  kTrailing,  // a '%' (and a number) that ends the template: written as it stands
  kField,     // '%', an optional count and a field letter
};

struct Token {
  TokenKind kind = TokenKind::kText;
  const FieldRule* rule = nullptr;  // kField
  char letter = '\0';               // kField: the letter as written
  long count = -1;                  // kField: the number after '%'; -1 when none
  std::string text;                 // kText, kTrailing: as written; %{name}: the name
  std::string built;                // as a built name has it (text with blanks as underscores)
  size_t begin = 0;                 // where the token starts in the template
  size_t end = 0;                   // ... and where the next one starts
  size_t resume = 0;                // %{name}: the first token after the name
  int dirs_after = 0;               // path fields: '/', '\' and ':' from the letter on
};

/// Where an hour or minute field after the day's part writes its two digits, counted from
/// the end of the day's part.
struct TimeDigits {
  size_t at;
  bool hour;   // the hour, else the minute
  long count;  // rounds the value down (1: as it is)
};

/// A parsed template, kept with the convention.
struct Template {
  std::string text;
  std::vector<Token> tokens;
  uint64_t serial = 0;      // tells parses apart, for BuildMemo
  size_t day_tokens = 0;    // the leading tokens that read no more than the day of the date
  unsigned day_writes = 0;  // which fields those tokens write (kWrites... bits)
  // When the tokens after the day's part are only text and hour and minute fields, a name
  // of the same day differs from the last one only in those digits.
  bool time_patchable = false;
  size_t tail_length = 0;               // what those tokens write, two digits a field
  std::vector<TimeDigits> time_digits;  // where their fields write
};
constexpr unsigned kWritesYear = 1, kWritesMonth = 2, kWritesDay = 4, kWritesJday = 8;

Template parse_template(std::string_view text);

/// What the fields read besides the date: keys, the extension, the preset time of day, and
/// the directory that stands for every directory field (null: the resources).
struct NameInputs {
  const char (*keys)[FILE_KEY_LEN];
  const char* ext;
  const Date* preset;
  const std::string* path;
};

/// "00" to "99", two characters each.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

/// The name being built. Names longer than 159 characters are refused, so room for a few
/// thousand is plenty to show what was refused; beyond that the text is cut and marked.
/// A plain buffer: a walk builds one name per step and this is its inner loop.
class NameBuffer {
 public:
  void clear() { resize(0); }
  /// Keep the first `len` characters.
  void resize(size_t len) {
    len_ = len;
    overflow_ = false;
  }
  void put(char c) {
    if (len_ < kSize - 1)
      data_[len_++] = c;
    else
      overflow_ = true;
  }
  void put(std::string_view text) {
    size_t n = std::min(text.size(), kSize - 1 - len_);
    std::memcpy(data_ + len_, text.data(), n);
    len_ += n;
    if (n < text.size()) overflow_ = true;
  }
  /// `value` as "%W.Wld" writes it (at least `width` digits, a '-' before a negative
  /// value), cut to its first `max` characters.
  void put_number(long value, int width, size_t max = SIZE_MAX) {
    // The common case at once: two digits (the pairs of a date), with room to spare.
    if (width == 2 && value >= 0 && value < 100 && len_ + 2 < kSize) {
      std::memcpy(data_ + len_, kDigitPairs + 2 * value, 2);
      len_ += 2;
      return;
    }
    put_number_slow(value, width, max);
  }
  /// Write `value` (0 to 99) as two digits at `at`, within the text already there.
  void patch_pair(size_t at, long value) {
    if (at + 2 <= len_) std::memcpy(data_ + at, kDigitPairs + 2 * value, 2);
  }
  const char* c_str() {
    data_[len_] = '\0';
    return data_;
  }
  size_t size() const { return len_; }
  bool overflow() const { return overflow_; }

 private:
  void put_number_slow(long value, int width, size_t max);

  static constexpr size_t kSize = 4096;
  char data_[kSize];
  size_t len_ = 0;
  bool overflow_ = false;
};

/// What building a name leaves for the next name of the same day: the names of a walk
/// share their text up to the first field of the time of day, so that part is built once
/// a day. It stays valid while the buffer it was made in is used for nothing else.
struct BuildMemo {
  uint64_t serial = 0;                           // the template it was made for; 0: none
  int year = 0, month = 0, day = 0;              // the date ...
  int set_year = 0, set_month = 0, set_day = 0;  // ... and the preset it was made for
  size_t length = 0;                             // the text of the day's tokens
  long interval = 0;                             // the interval after them
  Date fields = {};                              // the fields they wrote
  // The whole last name, when it was built without a preset hour or minute and its time
  // fields can be patched (0: they cannot), and the interval it gave.
  size_t full_length = 0;
  long full_interval = 0;
};

/// Build the name for `date` into `out`; the fields written go to `fields` (which may be
/// `date` itself, but then without a memo). Returns the interval of the template in
/// seconds, VEK_MISSING for none. With a memo, the day's part of the last name in `out` is
/// kept when the day is the same.
long build_name(const Template& tpl, const Date& date, Date& fields, const NameInputs& in,
                NameBuffer& out, BuildMemo* memo = nullptr);

/// The step of a walk within a day: when the last name built into `out` with `memo` is of
/// the same day and `date` changes only its hour and minute digits, write them in place,
/// giving the fields and interval as build_name would. False when the name must be built
/// (what `out` and `fields` hold is then left to build_name to write again).
bool step_name(const Template& tpl, const Date& date, Date& fields, const Date& preset,
               BuildMemo& memo, NameBuffer& out, long& interval);

/// A given name read against a template.
struct Decoded {
  std::string name;  // the concrete name
  Date date;         // the date read from it, over the preset
  long interval;     // as build_name gives it
  std::string ext;   // the extension in force afterwards (learned from the name when unset)
  int fields_read;   // the date fields the name really gave (whole, and all digits)
};

/// The number of date fields (Y y m d h n j b) of a template.
int date_field_count(const Template& tpl);

Decoded decode_name(const Template& tpl, const std::string& name, const NameInputs& in);

/// The glob pattern that matches the names of the template (braces dropped).
std::string listing_pattern(const Template& tpl, const NameInputs& in);

}  // namespace naming
