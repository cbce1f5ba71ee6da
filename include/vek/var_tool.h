// Decoding of forecast-time specifications into time codes.
#pragma once

/// Decode a forecast-time text into a time code. Returns 1 when relative to the preset
/// base, 2 when the text gave the code, 0 when it matches no rule (`*time` unchanged).
int VAR_dec_time(const char* str, int* time);
