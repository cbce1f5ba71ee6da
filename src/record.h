// One output line as typed values, and the record forms it can be written in: one JSON
// object per line (JSON Lines) or one CSV row (RFC 4180). The plain line of the output list
// is written by the driver itself; every item's plain text is also what CSV carries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// How a record carries an item's value.
enum class ValueKind {
  kText,        ///< a string: the item's text
  kNumber,      ///< a whole number held in `number`
  kNumberText,  ///< a number whose text is already a valid JSON number ("1.5", "-2")
  kBool,        ///< true or false, held in `flag`
  kNull,        ///< no value: null in JSON, an empty CSV field
};

/// The typed value of one output item; its text is kept beside it by the caller.
struct ItemValue {
  ValueKind kind = ValueKind::kText;
  long number = 0;
  bool flag = false;
};

enum class RecordForm { kJson, kCsv };

/// Writes the records of one run. Built once before the walk; the line buffer keeps its
/// room from line to line, so writing a record allocates nothing after the first lines.
struct RecordWriter {
  RecordForm form = RecordForm::kJson;
  std::vector<std::string> names;     ///< one field name per output word
  std::vector<std::string> prefixes;  ///< JSON: `{"name":` for the first, `,"name":` after
  std::string line;
};

/// Field names for the output words: lower-cased; a name already taken gets "_2", "_3"...
std::vector<std::string> record_field_names(const char* const* words, int count);
/// Prepare `writer` for `form` and the output words.
void record_init(RecordWriter& writer, RecordForm form, const char* const* words, int count);
/// The CSV header row (with its line end); empty for JSON.
std::string record_header(const RecordWriter& writer);
/// Start a new record.
void record_begin(RecordWriter& writer);
/// Add the value of output word `index` (in list order, each once), with its plain text.
void record_add(RecordWriter& writer, int index, std::string_view text, const ItemValue& value);
/// End the record; returns the whole line with its line end (valid until the next begin).
const std::string& record_end(RecordWriter& writer);
/// Append `text` to `out` as one CSV field, quoted when it holds a comma, a quote or a line
/// break (quotes then doubled).
void csv_append_field(std::string& out, std::string_view text);
