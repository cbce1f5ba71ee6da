// Lead walks, completeness records, the wait and the valid-time search, kept out of the
// driver's line printing so the driver only asks for the next file and reports it.
#include "operations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "chart.h"
#include "files_walk.h"
#include "presence.h"
#include "vek/mess.h"
#include "vek/status.h"
#include "waiter.h"

namespace {

// Presence check with no second argument; OPS_prepare installs it as the file-naming found test
// only when a settle time is set.
int found_test(const char* file) { return PRESENCE_check(file, nullptr); }

// Seconds of a date, or -1 when its year is missing; DATE_num_sec takes a non-const pointer, so it
// is handed a copy and the caller's date is untouched.
long date_secs(const Date& date) {
  if (date.year == VEK_MISSING) return -1;
  Date copy = date;
  return DATE_num_sec(&copy);
}

}  // namespace

// The settle time is always passed on, but a negative one leaves the naming module's found test as
// it was.
void OPS_prepare(const Params& params) {
  PRESENCE_set_settle(params.settle_ms);
  if (params.settle_ms >= 0) FILE_set_found_test(found_test);
}

OpsWalk::OpsWalk(const Params& params, const Date& start) : params_(params), start_(start) {}

void OpsWalk::restart() {
  // FILE_first gets a copy, so start_ stays as given for every later restart; need_base_ makes the
  // next call fetch a fresh base file.
  Date start = start_;
  FILE_first(&start);
  need_base_ = true;
}

bool OpsWalk::next(char* file, Date& date, int& lead) {
  // Without leads each file of the series is returned as it is, with lead -1.
  if (!params_.has_leads) {
    if (!FILE_get_next(file)) return false;
    FILE_reset_time();
    FILE_get_date(&date);
    lead = -1;
    return true;
  }
  for (;;) {
    if (need_base_) {
      if (!FILE_get_next(base_file_)) return false;
      FILE_reset_time();
      FILE_get_date(&base_);
      lead_ = 0;
      if (params_.has_valid) {
        // With "valid" only the one lead that reaches the valid time is built per base; a base
        // with no such lead is skipped whole.
        only_lead_ = LEADS_covering(params_.leads, date_secs(base_), params_.valid_secs);
        if (only_lead_ < 0) continue;  // this run does not reach the valid time
      }
      need_base_ = false;
    }
    size_t index = params_.has_valid ? static_cast<size_t>(only_lead_) : lead_;
    lead_++;
    // Decided before the name is built, so a failed build still moves on. Example: three lead
    // hours give leads 0, 1 and 2 from one base, and then a new base.
    need_base_ = params_.has_valid || lead_ >= params_.leads.hours.size();
    FILE_set_key('f', params_.leads.texts[index].c_str());
    Date copy = base_;
    // A lead whose name cannot be built is skipped, not returned.
    if (FILE_set_date(&copy, file) < 0) continue;  // a name that cannot be made is no file
    date = base_;
    lead = static_cast<int>(index);
    return true;
  }
}

const char* OpsWalk::next_name(size_t& len) {
  // With leads the name lives in file_ and stays valid only until the next call.
  if (params_.has_leads) {
    Date date;
    int lead;
    if (!next(file_, date, lead)) return nullptr;
    len = std::strlen(file_);
    return file_;
  }
  const char* name = naming::walk_next(len);
  if (name) FILE_reset_time();
  return name;
}

Probe OPS_probe(const char* file) {
  Probe p;
  int exists = 0;
  p.found = PRESENCE_probe(file, nullptr, &exists) != 0;
  // A settle time makes "ex" and "exist" judge by the full rule.
  p.exists = PRESENCE_settle() >= 0 ? p.found : exists != 0;
  return p;
}

bool OPS_tallies(const Params& params) { return params.report || params.chart || params.has_need; }

void OPS_tally(Tally& tally, const Params& params, const Date& date, int lead, const char* file,
               bool found) {
  // With "valid" each date has one file: the record is a plain series of runs.
  const bool by_lead = params.has_leads && !params.has_valid;
  // The lead texts are copied once, on the first call.
  if (by_lead && tally.leads.empty()) tally.leads = params.leads.texts;
  if (!by_lead || lead <= 0) REPORT_add_row(tally, date_secs(date), file);
  REPORT_add_cell(tally, found);
}

void OPS_finish(const Params& params, const Tally& tally, bool json) {
  // Standard output is flushed first, so the walk's lines come before the summary on standard
  // error.
  fflush(stdout);
  if (params.report || params.has_need) fputs(REPORT_text(tally).c_str(), stderr);
  if (params.chart) fputs(CHART_render(tally, CHART_utf8_locale()).c_str(), stderr);
  if (json && (params.report || params.has_need))
    fputs(REPORT_json(tally, params.has_need ? &params.need : nullptr).c_str(), stderr);
  if (params.has_need) {
    long found = 0, total = 0;
    REPORT_counts(tally, found, total);
    // The share found decides, not single missing files.
    STATUS_clear(STATUS_MISSING);
    if (REPORT_below(found, total, params.need)) STATUS_note(STATUS_INCOMPLETE);
  }
  fflush(stderr);
}

int OPS_pick_valid(const Params& params, OpsWalk& walk, std::vector<OpsItem>& items, Tally* tally) {
  char file[FILE_NAME_LEN];
  Date date;
  int lead = -1;
  while (walk.next(file, date, lead)) items.push_back({file, date, lead});
  int pick = -1;
  // The walk runs forward in time: the newest run is the last.
  for (size_t i = items.size(); i-- > 0 && pick < 0;)
    if (PRESENCE_check(items[i].file.c_str(), nullptr)) pick = static_cast<int>(i);
  // Presence is checked again for each item here, separately from the scan above.
  if (tally)
    for (const OpsItem& item : items)
      OPS_tally(*tally, params, item.date, item.lead, item.file.c_str(),
                PRESENCE_check(item.file.c_str(), nullptr) != 0);
  return pick;
}

int OPS_wait(const Params& params, OpsWalk& walk) {
  std::vector<std::string> files;
  char file[FILE_NAME_LEN];
  Date date;
  int lead = -1;
  while (walk.next(file, date, lead)) files.emplace_back(file);

  WaitOptions options;
  options.timeout_ms = params.wait_ms;
  options.poll_ms = params.poll_ms;
  options.need_all = !params.has_valid;
  // Progress is shown only when standard error is a terminal.
  options.progress = isatty(2) != 0;
  size_t missing = 0;
  int signal_number = 0;
  WaitResult result = WAIT_files(files, options, missing, signal_number);
  // Example: SIGINT (2) gives 130 and SIGTERM (15) gives 143.
  if (result == WAIT_INTERRUPTED) return 128 + signal_number;
  if (result == WAIT_TIMED_OUT) {
    if (params.has_valid)
      MESS_print(MESS_WARN,
                 "vekfile: wait timed out, no run that covers the valid time has its file "
                 "(%zu looked at)\n",
                 files.size());
    else
      MESS_print(MESS_WARN, "vekfile: wait timed out, %zu of %zu files still missing\n", missing,
                 files.size());
    STATUS_note(STATUS_TIMEOUT);
  }
  // The names were drawn from the walk above, so it is restarted for the driver's own pass.
  walk.restart();
  return 0;
}
