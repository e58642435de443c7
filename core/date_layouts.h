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

// The supported day range: 1 January 1582 to 31 December 20000 of the
// host's calendar, lower bound inclusive, upper bound exclusive.
inline constexpr double RANGE_FIRST_DAY = -138061.0;
inline constexpr double RANGE_DAY_LIMIT = 6589336.0;
inline constexpr double RANGE_FIRST_SECOND = -11928470400.0;   // RANGE_FIRST_DAY * 86400
inline constexpr double RANGE_SECOND_LIMIT = 569318630400.0;   // RANGE_DAY_LIMIT * 86400

inline constexpr double SECONDS_PER_DAY = 86400.0;

extern "C" {

int32_t zdatrng(fmtctx* ctx, int32_t kind);
int32_t zfmdate(fmtctx* ctx);
int32_t zfmmony(fmtctx* ctx);
int32_t zfmcymd(double* year, double* month, double* day, double day_number);

}  // extern "C"
