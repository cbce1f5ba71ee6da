// Whether a file of the walk counts as there: it exists, is larger than the convention's
// minimum size and, with a settle time, has not been modified for that long. One stat a
// file. Also the program's clock for that rule, and the durations the words take.
#pragma once

#include <string_view>

/// Use a settle time of `ms` milliseconds from now on; a negative value switches it off.
void PRESENCE_set_settle(long long ms);
/// The settle time in milliseconds, or -1 when none is in force.
long long PRESENCE_settle();
/// Milliseconds since 1970 as the program sees them: the "vekcurtime" reference (when set)
/// plus the time elapsed since the first call, else the system clock.
long long PRESENCE_now_ms();
/// 1 when `file` exists, is larger than the convention's minimum size and has settled;
/// else 0. When it is only waiting to settle, `settles_in` (may be null) gets the
/// milliseconds left, else -1.
int PRESENCE_check(const char* file, long long* settles_in);
/// PRESENCE_check that also tells, from the same stat, whether the name exists at all
/// (`exists`, may be null: 1 as FILE_exist would say).
int PRESENCE_probe(const char* file, long long* settles_in, int* exists);
/// The existence test of "ex" and "exist": a plain stat without a settle time (the name
/// alone decides), the full rule of PRESENCE_check with one.
int PRESENCE_exists(const char* file);
/// Read a duration: a number (decimals allowed) with an optional unit s, m, h or d (none:
/// seconds). Returns true with the milliseconds in `ms`, false when it cannot be read.
bool PRESENCE_parse_duration(std::string_view text, long long& ms);
/// Back to the start-up state (no settle time, clock not started). For tests.
void PRESENCE_reset();
