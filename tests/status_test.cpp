// The exit status of a run follows from the reasons recorded during it.
#include <gtest/gtest.h>

#include <initializer_list>

#include "vek/status.h"

namespace {

// Each row starts from a reset, notes its reasons and expects the largest of their statuses, not a
// sum: missing (1) with need not met (3) gives 3, not 4.
TEST(Status, LargestStatusOfTheRecordedReasonsWins) {
  struct Row {
    const char* name;
    std::initializer_list<StatusReason> reasons;
    int expected;
  };
  const Row rows[] = {
      {"nothing", {}, 0},
      {"missing file", {STATUS_MISSING}, 1},
      {"failed deletion", {STATUS_FAILURE}, 1},
      {"configuration", {STATUS_MISSING, STATUS_CONFIG}, 2},
      {"need not met beats missing", {STATUS_MISSING, STATUS_INCOMPLETE}, 3},
      {"time-out", {STATUS_INCOMPLETE, STATUS_TIMEOUT}, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    STATUS_reset();
    for (StatusReason r : row.reasons) STATUS_note(r);
    EXPECT_EQ(STATUS_result(), row.expected);
  }
  // The reasons live in state shared across tests, so reset again to keep the last row's time-out
  // from leaking into later tests.
  STATUS_reset();
}

TEST(Status, ClearedReasonNoLongerCounts) {
  STATUS_reset();
  STATUS_note(STATUS_MISSING);
  EXPECT_EQ(STATUS_noted(STATUS_MISSING), 1);
  // Clearing drops the reason from both its count and the computed result.
  STATUS_clear(STATUS_MISSING);
  EXPECT_EQ(STATUS_noted(STATUS_MISSING), 0);
  EXPECT_EQ(STATUS_result(), 0);
}

}  // namespace
