// Records of the output: each output word becomes a named field, written as JSON (one object
// per line) or as a CSV row. Runs once per item of every line, so it appends into one
// reused buffer and formats numbers without the stream formatter.
#include "record.h"

#include <cctype>
#include <charconv>

#include "json.h"

namespace {

// CSV lines end in CR LF, as RFC 4180 has them.
constexpr std::string_view kCsvLineEnd = "\r\n";

bool taken(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

void append_number(std::string& out, long number) {
  char digits[24];  // any long in decimal, with its sign
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
  if (ec == std::errc()) out.append(digits, end);
}

}  // namespace

std::vector<std::string> record_field_names(const char* const* words, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; i++) {
    std::string base = words[i] ? words[i] : "";
    for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string name = base;
    for (int n = 2; taken(names, name); n++) name = base + "_" + std::to_string(n);
    names.push_back(name);
  }
  return names;
}

void record_init(RecordWriter& writer, RecordForm form, const char* const* words, int count) {
  writer.form = form;
  writer.names = record_field_names(words, count);
  writer.prefixes.clear();
  for (size_t i = 0; i < writer.names.size(); i++) {
    std::string prefix = i == 0 ? "{" : ",";
    json_append_string(prefix, writer.names[i]);
    prefix += ':';
    writer.prefixes.push_back(prefix);
  }
  writer.line.clear();
}

std::string record_header(const RecordWriter& writer) {
  if (writer.form != RecordForm::kCsv) return "";
  std::string out;
  for (size_t i = 0; i < writer.names.size(); i++) {
    if (i > 0) out += ',';
    csv_append_field(out, writer.names[i]);
  }
  out += kCsvLineEnd;
  return out;
}

void record_begin(RecordWriter& writer) { writer.line.clear(); }

void record_add(RecordWriter& writer, int index, std::string_view text, const ItemValue& value) {
  std::string& out = writer.line;
  if (writer.form == RecordForm::kCsv) {
    if (index > 0) out += ',';
    if (value.kind != ValueKind::kNull) csv_append_field(out, text);
    return;
  }
  out += writer.prefixes[static_cast<size_t>(index)];
  switch (value.kind) {
    case ValueKind::kText:
      json_append_string(out, text);
      break;
    case ValueKind::kNumber:
      append_number(out, value.number);
      break;
    case ValueKind::kNumberText:
      out += text;
      break;
    case ValueKind::kBool:
      out += value.flag ? "true" : "false";
      break;
    case ValueKind::kNull:
      out += "null";
      break;
  }
}

const std::string& record_end(RecordWriter& writer) {
  if (writer.form == RecordForm::kCsv) {
    writer.line += kCsvLineEnd;
  } else {
    // An empty output list still gives an object.
    writer.line += writer.prefixes.empty() ? "{}\n" : "}\n";
  }
  return writer.line;
}

void csv_append_field(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}
