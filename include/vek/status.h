// Exit statuses of the program, in one table, and the record of what went wrong during a
// run. Modules note a reason when it happens; the driver turns the notes into the status.
#pragma once

/// The exit statuses (the manual page's EXIT STATUS lists the same table). The run's notes
/// decide the status only with the parameter word "status"; a refusal before the run (strict
/// checking) gives VEK_STATUS_USAGE and a write error on standard output VEK_STATUS_FAILED
/// whatever the words.
enum VekStatus : int {
  VEK_STATUS_OK = 0,          ///< the run did what was asked, every file of the walk exists
  VEK_STATUS_FAILED = 1,      ///< a file missing, "la" found nothing, a failed deletion...
  VEK_STATUS_USAGE = 2,       ///< usage or configuration error; refusals before the run
  VEK_STATUS_INCOMPLETE = 3,  ///< fewer files found than "need" asks for
  VEK_STATUS_TIMEOUT = 4,     ///< "wait" ran out before every file was there
  VEK_STATUS_WINDOW = 7,      ///< the loop window stopped answering
};

/// Why a run did not fully succeed; each reason maps to one status of the table.
enum StatusReason : int {
  STATUS_MISSING = 0,    ///< a file of the walk does not exist (status 1)
  STATUS_FAILURE,        ///< a failed deletion, an unreadable name or directory, "la" found
                         ///< nothing (status 1)
  STATUS_CONFIG,         ///< a configuration error found during the run: an "in_file" type
                         ///< that gives no template (status 2)
  STATUS_INCOMPLETE,     ///< "need" not met (status 3)
  STATUS_TIMEOUT,        ///< "wait" timed out (status 4)
  STATUS_REASON_COUNT
};

/// Record that `reason` happened in this run.
void STATUS_note(StatusReason reason);
/// Forget a recorded reason (for example "need" deciding instead of single missing files).
void STATUS_clear(StatusReason reason);
/// 1 when `reason` was recorded, else 0.
int STATUS_noted(StatusReason reason);
/// The exit status of the recorded reasons: the largest status among them, 0 when none.
int STATUS_result();
/// Back to the start-up state (nothing recorded). For tests.
void STATUS_reset();
