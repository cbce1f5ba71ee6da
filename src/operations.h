// The operations the driver runs around its walk: forecast-lead expansion of the walk, the
// completeness record and its summary and chart, the wait for the files, and the search for
// the latest run that covers a valid time.
#pragma once

#include <string>
#include <vector>

#include "params.h"
#include "report.h"
#include "vek/date.h"
#include "vek/files.h"

/// Settings that must be in force before the first file is settled: the settle time (also
/// for the latest-file search).
void OPS_prepare(const Params& params);

/// The walk of the driver: the files of the series, each date expanded into one file per
/// lead (with "valid", only the lead that reaches the valid time, dates without one left out).
struct OpsWalk {
  OpsWalk(const Params& params, const Date& start);
  /// The next file, its date and the index of its lead (-1 without leads). Returns false at
  /// the end of the walk.
  bool next(char* file, Date& date, int& lead);
  /// The next file alone and its length (see naming::walk_next), for lines of names only;
  /// null at the end of the walk.
  const char* next_name(size_t& len);
  /// Start the walk again from the beginning.
  void restart();

 private:
  const Params& params_;
  Date start_;
  Date base_{};
  char base_file_[FILE_NAME_LEN] = "";
  char file_[FILE_NAME_LEN] = "";  // the file of a lead, for next_name
  size_t lead_ = 0;
  int only_lead_ = -1;
  bool need_base_ = true;
};

/// Whether a file of the walk is there: `exists` for "ex" and "exist" (a plain stat, or the
/// full rule with a settle time), `found` for the reports and the wait.
struct Probe {
  bool exists = false;
  bool found = false;
};
/// One stat of `file`.
Probe OPS_probe(const char* file);

/// Record `file` of the walk (its date, lead and whether it was found) in `tally`.
void OPS_tally(Tally& tally, const Params& params, const Date& date, int lead, const char* file,
               bool found);
/// True when the run keeps a completeness record.
bool OPS_tallies(const Params& params);
/// After the walk: the summary (and its JSON object when `json`) and the chart on standard
/// error, and the status of "need".
void OPS_finish(const Params& params, const Tally& tally, bool json);

/// One file of the walk, kept for the valid-time search.
struct OpsItem {
  std::string file;
  Date date;
  int lead;
};
/// With "valid": the files of the walk (one per run that has the lead), recorded in
/// `tally` when the run keeps one. Returns the index of the newest one found, or -1.
int OPS_pick_valid(const Params& params, OpsWalk& walk, std::vector<OpsItem>& items, Tally* tally);

/// With "wait": walk once for the names, wait for them, and restart the walk. Returns 0, or
/// the exit status of a signal that ended the wait (130, 143). A time-out prints a warning
/// and records status 4.
int OPS_wait(const Params& params, OpsWalk& walk);
