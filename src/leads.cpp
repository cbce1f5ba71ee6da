// Forecast-lead lists: reading "FIRST:LAST:STEP+..." into hours and their padded texts.
#include "leads.h"

#include <charconv>

namespace {

// A number of hours: digits only. Returns false for anything else or a value above the
// largest lead.
bool read_hour(std::string_view text, int& value) {
  if (text.empty()) return false;
  // Checking every byte for a digit first rejects signs and spaces, which from_chars would
  // otherwise accept or stop at (it takes a leading '-').
  for (char c : text)
    if (c < '0' || c > '9') return false;
  // An over-long digit run such as "99999999999" fails here with result_out_of_range before the
  // LEADS_MAX_HOUR test is reached.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value <= LEADS_MAX_HOUR;
}

// Split a part on ':' into at most three fields; false when there are more.
bool split_fields(std::string_view part, std::string_view (&fields)[3], int& count) {
  count = 0;
  size_t start = 0;
  for (;;) {
    size_t colon = part.find(':', start);
    // The count is tested before storing, so "1:2:3:4" fails on its fourth field; empty fields
    // such as the middle of "1::3" are kept and rejected later by read_hour.
    if (count == 3) return false;
    fields[count++] = part.substr(start, colon == std::string_view::npos ? colon : colon - start);
    if (colon == std::string_view::npos) return true;
    start = colon + 1;
  }
}

}  // namespace

std::string LEADS_text(int hour, int width) {
  std::string digits = std::to_string(hour);
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return digits;
}

bool LEADS_parse(std::string_view text, LeadList& out, std::string& error) {
  // Cleared first; on a failure `out` may still hold hours from earlier parts but no texts.
  out = LeadList{};
  if (text.empty()) {
    error = "no leads given";
    return false;
  }
  size_t start = 0;
  for (;;) {
    size_t plus = text.find('+', start);
    std::string_view part =
        text.substr(start, plus == std::string_view::npos ? plus : plus - start);
    std::string_view fields[3];
    int count = 0;
    int first = 0, last = 0, step = 1;
    bool ok = split_fields(part, fields, count) && read_hour(fields[0], first);
    // A single hour "12" gives last = first and the default step 1, so one lead.
    last = first;
    if (ok && count >= 2) ok = read_hour(fields[1], last) && last >= first;
    if (ok && count == 3) ok = read_hour(fields[2], step) && step > 0;
    if (!ok) {
      error = "cannot read the range \"" + std::string(part) + "\" (FIRST:LAST:STEP in hours, " +
              "FIRST <= LAST <= " + std::to_string(LEADS_MAX_HOUR) + ", STEP > 0)";
      return false;
    }
    // The first part always adds a lead, so the width is that of its first number as typed:
    // "006:12" gives texts "006" to "012".
    if (out.hours.empty()) out.width = static_cast<int>(fields[0].size());
    for (int h = first; h <= last; h += step) {
      // The limit counts leads across all parts, and repeats are allowed ("0:6+3" holds 3 twice).
      if (out.hours.size() >= LEADS_MAX_COUNT) {
        error = "more than " + std::to_string(LEADS_MAX_COUNT) + " leads";
        return false;
      }
      out.hours.push_back(h);
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Texts are built only after all parts are read, so every text has the one width.
  for (int h : out.hours) out.texts.push_back(LEADS_text(h, out.width));
  return true;
}

int LEADS_covering(const LeadList& leads, long run_secs, long valid_secs) {
  long diff = valid_secs - run_secs;
  // For example, a difference of 7200 seconds looks for lead 2; 5400 seconds is not whole hours
  // and gives -1.
  if (diff < 0 || diff % 3600 != 0) return -1;
  for (size_t i = 0; i < leads.hours.size(); i++)
    if (leads.hours[i] == diff / 3600) return static_cast<int>(i);
  return -1;
}
