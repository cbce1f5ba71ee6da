// The completeness summary of a walk: counts, missing ranges, the JSON form, and the exact
// comparison against a required percentage.
#include "report.h"

#include <charconv>
#include <cstdio>

#include "json.h"
#include "vek/date.h"

namespace {

// Builds the row label from the UTC date of `secs`: ten digits YYYYMMDDHH, or twelve with the
// minutes when `minutes` is set.
std::string stamp(long secs, bool minutes) {
  Date d;
  DATE_get_gmdate(&secs, &d);
  char text[32];
  if (minutes)
    snprintf(text, sizeof text, "%04d%02d%02d%02d%02d", d.year, d.month, d.day, d.hour, d.min);
  else
    snprintf(text, sizeof text, "%04d%02d%02d%02d", d.year, d.month, d.day, d.hour);
  return text;
}

std::string percent_text(long found, long total) {
  char text[32];
  // One decimal place, so 2 of 3 reads "66.7"; a total of 0 reads 100.0, which agrees with
  // REPORT_below treating an empty walk as met.
  snprintf(text, sizeof text, "%.1f", total > 0 ? 100.0 * found / total : 100.0);
  return text;
}

// The cells of row `row` that are missing.
std::vector<bool> missing_cells(const Tally& t, size_t row) {
  std::vector<bool> missing(t.cells());
  // Cells are stored row by row, so with 3 leads cell 1 of row 2 sits at found[2 * 3 + 1] =
  // found[7].
  for (size_t c = 0; c < t.cells(); c++) missing[c] = !t.found[row * t.cells() + c];
  return missing;
}

long found_in_row(const Tally& t, size_t row) {
  long n = 0;
  for (size_t c = 0; c < t.cells(); c++) n += t.found[row * t.cells() + c];
  return n;
}

// One missing range as JSON: {"first":..,"last":..,"count":..}.
template <class Label>
void append_json_ranges(std::string& out, const std::vector<bool>& missing, Label label) {
  // Nothing missing gives "[]"; the comma goes only between range objects.
  out += '[';
  bool first_range = true;
  REPORT_each_range(missing, [&](size_t first, size_t last) {
    if (!first_range) out += ',';
    first_range = false;
    out += "{\"first\":";
    json_append_string(out, label(first));
    out += ",\"last\":";
    json_append_string(out, label(last));
    out += ",\"count\":" + std::to_string(last - first + 1) + "}";
  });
  out += ']';
}

}  // namespace

void REPORT_add_row(Tally& tally, long secs, const char* name) {
  tally.row_secs.push_back(secs);
  // Every row pushes one name, empty for dated rows, so `names` stays aligned with `row_secs` by
  // index.
  tally.names.emplace_back(secs < 0 && name ? name : "");
  // A single date off the hour, such as 5400 (5400 % 3600 = 1800), switches every label to
  // minutes, earlier rows included, because labels are made only when the report is written.
  if (secs >= 0 && secs % 3600 != 0) tally.with_minutes = true;
}

void REPORT_add_cell(Tally& tally, bool found) { tally.found.push_back(found ? 1 : 0); }

std::string REPORT_row_label(const Tally& tally, size_t row) {
  long secs = tally.row_secs[row];
  return secs < 0 ? tally.names[row] : stamp(secs, tally.with_minutes);
}

void REPORT_counts(const Tally& tally, long& found, long& total) {
  found = 0;
  // Cells hold only 0 or 1, so their sum is the number found.
  for (char f : tally.found) found += f;
  total = static_cast<long>(tally.found.size());
}

std::string REPORT_text(const Tally& tally) {
  long found = 0, total = 0;
  REPORT_counts(tally, found, total);
  std::string out = "vekfile: " + std::to_string(found) + " of " + std::to_string(total) +
                    " files found (" + percent_text(found, total) + "%)\n";
  if (tally.leads.empty()) {
    std::vector<bool> missing(tally.rows());
    // Without leads each row has one cell, so found[r] is row r's cell.
    for (size_t r = 0; r < tally.rows(); r++) missing[r] = !tally.found[r];
    auto label = [&](size_t i) { return REPORT_row_label(tally, i); };
    std::string ranges = REPORT_ranges(missing, label, true);
    if (!ranges.empty()) out += "missing: " + ranges + "\n";
    return out;
  }
  // The text form prefixes leads with "f"; the JSON form uses the bare lead text.
  auto lead = [&](size_t i) { return "f" + tally.leads[i]; };
  for (size_t r = 0; r < tally.rows(); r++) {
    out += "run " + REPORT_row_label(tally, r) + ": " + std::to_string(found_in_row(tally, r)) +
           " of " + std::to_string(tally.cells()) + " leads";
    std::string ranges = REPORT_ranges(missing_cells(tally, r), lead, false);
    if (!ranges.empty()) out += ", missing " + ranges;
    out += '\n';
  }
  return out;
}

std::string REPORT_json(const Tally& tally, const Need* need) {
  long found = 0, total = 0;
  REPORT_counts(tally, found, total);
  std::string out = "{\"found\":" + std::to_string(found) + ",\"total\":" + std::to_string(total) +
                    ",\"percent\":" + percent_text(found, total);
  if (need) {
    std::string digits = std::to_string(need->digits);
    if (need->decimals > 0) {
      // Zeros are padded on the left so at least one digit comes before the point: digits 5 with 2
      // decimals becomes "005", then "0.05"; digits 995 with 1 decimal becomes "99.5".
      if (digits.size() <= static_cast<size_t>(need->decimals))
        digits.insert(0, need->decimals + 1 - digits.size(), '0');
      const size_t point = digits.size() - static_cast<size_t>(need->decimals);
      std::string with_point;
      with_point.reserve(digits.size() + 1);
      with_point.append(digits, 0, point).append(1, '.').append(digits, point);
      digits.swap(with_point);
    }
    out += ",\"need\":" + digits;
    // "met" is false only when the found share is strictly below the need.
    out += REPORT_below(found, total, *need) ? ",\"met\":false" : ",\"met\":true";
  }
  if (tally.leads.empty()) {
    std::vector<bool> missing(tally.rows());
    for (size_t r = 0; r < tally.rows(); r++) missing[r] = !tally.found[r];
    out += ",\"missing\":";
    append_json_ranges(out, missing, [&](size_t i) { return REPORT_row_label(tally, i); });
  } else {
    out += ",\"runs\":[";
    for (size_t r = 0; r < tally.rows(); r++) {
      if (r > 0) out += ',';
      out += "{\"run\":";
      json_append_string(out, REPORT_row_label(tally, r));
      out += ",\"found\":" + std::to_string(found_in_row(tally, r)) +
             ",\"total\":" + std::to_string(tally.cells()) + ",\"missing\":";
      append_json_ranges(out, missing_cells(tally, r), [&](size_t i) { return tally.leads[i]; });
      out += '}';
    }
    out += ']';
  }
  out += "}\n";
  return out;
}

bool REPORT_parse_need(std::string_view text, Need& need) {
  need = Need{};
  size_t dot = text.find('.');
  // Without a dot, substr(0, npos) keeps the whole text as the whole part.
  std::string digits(text.substr(0, dot));
  if (dot != std::string_view::npos) {
    std::string_view frac = text.substr(dot + 1);
    // "50." and fractions longer than 9 digits are refused.
    if (frac.empty() || frac.size() > 9) return false;
    digits += frac;
    need.decimals = static_cast<int>(frac.size());
  }
  // A leading dot, as in ".5", is refused even when a fraction follows.
  if (digits.empty() || dot == 0) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  // At most 18 digits always fit in long long, so from_chars cannot overflow here.
  if (digits.size() > 18) return false;
  std::from_chars(digits.data(), digits.data() + digits.size(), need.digits);
  long long hundred = 100;
  for (int i = 0; i < need.decimals; i++) hundred *= 10;
  // `hundred` is 100 scaled to the same decimals, so "100.0" (1000 against 1000) passes and
  // "100.5" (1005) fails.
  return need.digits <= hundred;
}

bool REPORT_below(long found, long total, const Need& need) {
  // An empty walk is never below any need.
  if (total <= 0) return false;
  // found / total < digits / 10^decimals / 100, in whole numbers.
  __int128 left = static_cast<__int128>(found) * 100;
  for (int i = 0; i < need.decimals; i++) left *= 10;
  // The ratio is cross-multiplied in 128 bits so that found * 100 * 10^9 cannot overflow; found 9
  // of 10 with need "90.5" gives 9000 < 9050, which is below.
  return left < static_cast<__int128>(need.digits) * total;
}
