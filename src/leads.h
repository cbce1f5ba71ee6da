// Forecast-lead lists ("0:48:1+51:120:3"): the hours a run is expanded into, the text of
// each lead as the forecast key shows it, and the lead of a run that covers a valid time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The largest lead in hours: the forecast hour travels in the time code's three digits.
constexpr int LEADS_MAX_HOUR = 999;
/// The most leads a list may expand to.
constexpr size_t LEADS_MAX_COUNT = 10000;

/// The leads of a list, in the order written, and their texts zero-padded to the width of
/// the first number as typed.
struct LeadList {
  std::vector<int> hours;
  std::vector<std::string> texts;
  int width = 0;
};

/// Read a lead list: ranges FIRST:LAST:STEP (FIRST:LAST steps by one) or single hours,
/// joined by '+'. Returns true, or false with `error` saying what cannot be read.
bool LEADS_parse(std::string_view text, LeadList& out, std::string& error);
/// The text of `hour` at `width` digits (zero-padded; never cut).
std::string LEADS_text(int hour, int width);
/// The index in `leads` of the lead that takes a run at `run_secs` to `valid_secs` (the
/// first such one), or -1 when the run is after the valid time, the difference is not whole
/// hours, or no lead fits.
int LEADS_covering(const LeadList& leads, long run_secs, long valid_secs);
