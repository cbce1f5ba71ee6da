// Program flags, plot-item switches, and the conversion of resource values by kind.
#pragma once

#include "vek/resrc.h"

constexpr int FLAG_COUNT = 30;
constexpr int FLAG_PLOT_COUNT = 13;

/// The flag's value; 0 for a number outside 0..29.
int FLAG_get(int flag);
/// Store a flag. Returns 0, or -1 for a number outside 0..29.
int FLAG_set(int flag, int value);
/// Set all 30 flags. Returns 0.
int FLAG_reset(int value);
/// 1 in batch mode (flag 19 above 0).
int FLAG_batch();
/// 1 when help was asked for (flag 20 above 0).
int FLAG_help();
/// Set a plot item and recompute the sums (items 0 and 12). Returns 0.
int FLAG_setplot(int kind, int val);
/// Set all 13 plot items. Returns 0.
int FLAG_resetplot(int val);
/// A plot item's value; 0 outside 0..12.
int FLAG_getplot(int kind);
/// Device code from the first character of `str`.
int RES_set_device(const char* str);
/// Convert `data` by `cvt` into `out`. Returns 0 when nothing could be done, else 1.
int RES_conv_data(const char* data, void* out, DEF_convert cvt);
