// JSON text for records and findings: strings written so that every line parses with a
// standard JSON parser, whatever bytes a file name holds.
#pragma once

#include <string>
#include <string_view>

/// Append `text` to `out` as a quoted JSON string. Quotes, backslashes and control
/// characters are escaped; valid UTF-8 is copied as it is; a byte that is not part of valid
/// UTF-8 is written as the character of the same number (\u00XX, as Latin-1 reads it), so
/// the line always parses.
void json_append_string(std::string& out, std::string_view text);
