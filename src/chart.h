// The availability chart of a walk: one row per day (a series of an hour or finer, or of a
// whole fraction of a day) or per run (with leads), one column per interval of the day or
// per lead; present files drawn full, missing ones as a dot. Lines fit 80 columns: a grid
// wider than that is folded into blocks, and the legend says so.
#pragma once

#include <string>

#include "report.h"

/// The width every line of a chart fits in.
constexpr size_t CHART_WIDTH = 80;

/// True when the locale environment asks for UTF-8: the first of LC_ALL, LC_CTYPE and LANG
/// that is set and not empty names a UTF-8 character set ("UTF-8" or "utf8", any case).
bool CHART_utf8_locale();
/// The chart of `tally` as text, with block characters when `utf8`, else ASCII '#' and '.'.
std::string CHART_render(const Tally& tally, bool utf8);
