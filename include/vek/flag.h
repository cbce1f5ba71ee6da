// Program flags, plot-item switches, and the conversion of resource values by kind.
#pragma once

#include <cstddef>

#include "vek/date.h"
#include "vek/resrc.h"

constexpr int FLAG_COUNT = 30;
constexpr int FLAG_PLOT_COUNT = 13;

/// Flag 17: the format of the input files, from the "in_file" types vek, cdf and cdf2.
constexpr int FLAG_IN_FILE = 17;
constexpr int FLAG_IN_FILE_VEK = 1;
constexpr int FLAG_IN_FILE_CDF = 11;
constexpr int FLAG_IN_FILE_CDF2 = 12;
/// A CV_strcpy target is a buffer of this many bytes: a value from a defaults file or the
/// environment holds 199 characters, and a longer text is refused rather than cut.
constexpr size_t FLAG_STRCPY_LEN = 200;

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
/// Set a plot item and recompute the sums (items 0 and 12). Returns 0, or -1 outside 0..12.
int FLAG_setplot(int kind, int val);
/// Set all 13 plot items. Returns 0.
int FLAG_resetplot(int val);
/// A plot item's value; 0 outside 0..12.
int FLAG_getplot(int kind);
/// Decode an "hour" value into a preset time of day (unreached fields -9999). Returns 0.
int FLAG_decode_hour(const char* text, Date* date);
/// Device code from the first character of `str` (1 for none or an unknown letter).
int RES_set_device(const char* str);
/// Convert `data` by `cvt` into `out`, whose type follows the kind: int* (CV_int, CV_bool),
/// short* (CV_short), long* (CV_long, CV_color), float* (CV_float), char** (CV_string,
/// CV_path, CV_device), a FLAG_STRCPY_LEN buffer (CV_strcpy), Domain* (CV_region,
/// CV_domain). CV_path stores a new malloc'd text that the caller owns and frees; CV_string
/// and CV_device store pointers into `data` itself. Returns 0 when nothing could be done
/// (no data, no target, or a CV_strcpy text too long for its buffer), else 1.
int RES_conv_data(const char* data, void* out, DEF_convert cvt);
