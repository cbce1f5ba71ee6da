// Waiting for the files of a walk: inotify on their directories (the nearest existing
// ancestor while a directory is still missing, followed down as directories appear), a
// look at every file each poll interval for what inotify cannot see (files written by other
// hosts on network file systems), a progress line on a terminal, and SIGINT/SIGTERM.
#pragma once

#include <string>
#include <vector>

/// The default interval between two looks at every file.
constexpr long long WAIT_DEFAULT_POLL_MS = 30000;

struct WaitOptions {
  long long timeout_ms = 0;                  ///< give up after this long
  long long poll_ms = WAIT_DEFAULT_POLL_MS;  ///< look at every file this often
  bool need_all = true;                      ///< false: the first file present is enough
  bool progress = false;                     ///< keep a progress line on standard error
};

/// The outcome of a wait.
enum WaitResult : int { WAIT_DONE = 0, WAIT_TIMED_OUT = 1, WAIT_INTERRUPTED = 2 };

/// Wait until the files are present (PRESENCE_check: settled when a settle time is set).
/// The environment variable VEK_WAIT_NO_INOTIFY (non-empty; a test setting) leaves inotify
/// out, so only the polls see files. Returns WAIT_DONE, WAIT_TIMED_OUT, or
/// WAIT_INTERRUPTED with the signal number in `signal_number`; `missing` gets how many files
/// are still not present.
WaitResult WAIT_files(const std::vector<std::string>& files, const WaitOptions& options,
                      size_t& missing, int& signal_number);
/// The progress text for `missing` of `total` files with `left_ms` to go:
/// "waiting for 3 of 5 files, 12:30 left" (hours as 1:02:03).
std::string WAIT_progress_text(size_t missing, size_t total, long long left_ms);
