// The run's record of what went wrong, and the one mapping from reasons to exit statuses.
#include "vek/status.h"

namespace {

// The status each reason gives, in the order of StatusReason.
constexpr int kReasonStatus[STATUS_REASON_COUNT] = {
    VEK_STATUS_FAILED,      // STATUS_MISSING
    VEK_STATUS_FAILED,      // STATUS_FAILURE
    VEK_STATUS_USAGE,       // STATUS_CONFIG
    VEK_STATUS_INCOMPLETE,  // STATUS_INCOMPLETE
    VEK_STATUS_TIMEOUT,     // STATUS_TIMEOUT
};

struct StatusState {
  bool noted[STATUS_REASON_COUNT] = {};
};
StatusState state;

bool valid(StatusReason reason) { return reason >= 0 && reason < STATUS_REASON_COUNT; }

}  // namespace

void STATUS_note(StatusReason reason) {
  if (valid(reason)) state.noted[reason] = true;
}

void STATUS_clear(StatusReason reason) {
  if (valid(reason)) state.noted[reason] = false;
}

int STATUS_noted(StatusReason reason) { return valid(reason) && state.noted[reason] ? 1 : 0; }

int STATUS_result() {
  int result = VEK_STATUS_OK;
  for (int i = 0; i < STATUS_REASON_COUNT; i++)
    if (state.noted[i] && kReasonStatus[i] > result) result = kReasonStatus[i];
  return result;
}

void STATUS_reset() { state = StatusState{}; }
