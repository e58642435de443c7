// Range guard and the day-month-year and month-year layouts.
#pragma once

#include <cstdint>

#include "core/fmtctx.h"

// What the double at value counts, for the range guard.
inline constexpr int32_t RANGE_KIND_DAYS = 1;
inline constexpr int32_t RANGE_KIND_SECONDS = 2;
inline constexpr int32_t RANGE_KIND_SECONDS_ALT = 3;

// Results of the range guard.
inline constexpr int32_t RANGE_IN = 0;
inline constexpr int32_t RANGE_OUT = 1;
inline constexpr int32_t RANGE_MISSING = 2;

// The supported day range, lower bound inclusive, upper bound exclusive:
// days -138061 to 6589335, with day 0 on 1 January 1960 the days from
// 1 January 1582 to 31 December 20000 of the reference host's calendar.
inline constexpr double RANGE_FIRST_DAY = -138061.0;
inline constexpr double RANGE_DAY_LIMIT = 6589336.0;
inline constexpr double RANGE_FIRST_SECOND = -11928470400.0;   // RANGE_FIRST_DAY * 86400
inline constexpr double RANGE_SECOND_LIMIT = 569318630400.0;   // RANGE_DAY_LIMIT * 86400

inline constexpr double SECONDS_PER_DAY = 86400.0;

extern "C" {

// Range guard: RANGE_IN (nothing written), RANGE_OUT (width stars, outlen
// = width; nothing written for a width of 0 or less) or RANGE_MISSING (a
// NaN, handed to the host's zfmmiss with decimals 0 for that call).
int32_t zdatrng(fmtctx* ctx, int32_t kind);

// Day-month-year layout, widths 5 to 11. The caller's value is only read.
// Widths outside 5 to 11 reach it only with FMT_VALIDATE clear: after the
// guard they get width stars and RC_WIDTH_LOW or RC_WIDTH_HIGH. A host that
// fails on a day inside the range (no date, a month outside 1..12, a day of
// month outside 1..31, no name table) gives width stars and RC_OUT_OF_RANGE.
int32_t zfmdate(fmtctx* ctx);

// Month-year layout, widths 5 to 7; other widths and host failures as for
// zfmdate. A month name shorter than three characters is blank-padded.
int32_t zfmmony(fmtctx* ctx);

// Year, month and day of a day number from the host: 1, or -1 when the day
// number is NaN (cells untouched) or the host left a NaN.
int32_t zfmcymd(double* year, double* month, double* day, double day_number);

}  // extern "C"
