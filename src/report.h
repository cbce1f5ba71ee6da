// The completeness record of a walk: which files were found, per date (a run when the walk
// has leads) and lead, and the summary written from it: counts, the missing dates or leads
// as compressed ranges, the same as a JSON object, and the "need" threshold.
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// What a walk found. Rows are the dates of the walk in order; each row has one cell per
/// lead (one cell without leads).
struct Tally {
  std::vector<std::string> leads;  ///< lead texts; empty for a plain series
  std::vector<long> row_secs;      ///< the date of each row in seconds; -1 when it has none
  std::vector<std::string> names;  ///< the name of each row's first file (rows without date)
  std::vector<char> found;         ///< rows x cells, 1 found
  bool with_minutes = false;       ///< a date with minutes was added: stamps show them

  size_t cells() const { return leads.empty() ? 1 : leads.size(); }
  size_t rows() const { return row_secs.size(); }
};

/// A percentage as typed, kept exact: value = digits / 10^decimals.
struct Need {
  long long digits = 0;
  int decimals = 0;
};

/// Start a row for the date `secs` (-1: none, `name` labels it then).
void REPORT_add_row(Tally& tally, long secs, const char* name);
/// Record the next cell of the last row.
void REPORT_add_cell(Tally& tally, bool found);
/// The label of row `row`: YYYYMMDDHH, with NN when the walk has minutes; the file name for a
/// row without a date.
std::string REPORT_row_label(const Tally& tally, size_t row);
/// Call `visit(first, last)` for each run of adjacent missing entries, in order.
template <class Visit>
void REPORT_each_range(const std::vector<bool>& missing, Visit visit) {
  for (size_t i = 0; i < missing.size();) {
    if (!missing[i]) {
      i++;
      continue;
    }
    size_t last = i;
    while (last + 1 < missing.size() && missing[last + 1]) last++;
    visit(i, last);
    i = last + 1;
  }
}
/// Adjacent missing entries joined as "first-last (count)" (the count only when
/// `with_counts`; a single entry is just "first"), separated by ", ". `label(i)` names
/// entry i; it is called only for the ends of the ranges.
template <class Label>
std::string REPORT_ranges(const std::vector<bool>& missing, Label label, bool with_counts) {
  std::string out;
  REPORT_each_range(missing, [&](size_t first, size_t last) {
    if (!out.empty()) out += ", ";
    out += label(first);
    if (last > first) {
      out += '-';
      out += label(last);
    }
    if (with_counts) out += " (" + std::to_string(last - first + 1) + ")";
  });
  return out;
}
/// Files found and files walked.
void REPORT_counts(const Tally& tally, long& found, long& total);
/// The summary lines: "vekfile: F of T files found (P%)", then the missing ranges (one line
/// per run with leads).
std::string REPORT_text(const Tally& tally);
/// The summary as one JSON object and a newline; `need` (may be null) adds the threshold
/// and whether it was met.
std::string REPORT_json(const Tally& tally, const Need* need);
/// Read a percentage 0..100 with at most 9 decimals. Returns false when it cannot be read.
bool REPORT_parse_need(std::string_view text, Need& need);
/// True when found / total is below the percentage, compared exactly. An empty walk has
/// nothing missing and meets any need.
bool REPORT_below(long found, long total, const Need& need);
