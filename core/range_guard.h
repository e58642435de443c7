// The range guard and the host's calendar lookup as inline code, so that
// the layouts, which open with them on every value, pay no call for them;
// zdatrng and zfmcymd export the very same code.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "core/date_layouts.h"
#include "core/field_fill.h"
#include "core/fmtctx.h"
#include "frame/host_services.h"

namespace core {

// The guard's test for a day number: inclusive below, exclusive above. A
// NaN fails the first test, so the second is written as "not at or above
// the limit", which compares the day with the limit where it lies in
// memory instead of loading the limit first.
inline bool day_in_range(double day) { return RANGE_FIRST_DAY <= day && !(day >= RANGE_DAY_LIMIT); }

// floor(q) of a q that passes day_in_range; since both bounds are whole
// numbers, floor(q) passes it exactly when q does. Every such q truncates
// exactly to a 32-bit integer; one less floors a negative fraction, and a
// whole q is its own floor, which keeps the sign of -0.0 (whose truncation
// is +0.0): t below q gives t, a tie q. No branch: days before and after
// day 0 come mixed, and a branch on the sign would mispredict on about
// every second of them. The packed conversions write their whole
// register, so they need no zeroing before them.
inline double floor_day_in_range(double q) {
  const __m128d v = _mm_set_sd(q);
  __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v));
  t = _mm_sub_sd(t, _mm_and_pd(_mm_cmplt_sd(v, t), _mm_set_sd(1.0)));  // 1.0 where t rounded up
  return _mm_cvtsd_f64(_mm_min_sd(t, v));
}

// zdatrng: RANGE_IN, RANGE_OUT (width stars, outlen = width) or
// RANGE_MISSING (a NaN, handed to the host's zfmmiss with decimals 0).
inline int32_t guard_range(fmtctx* ctx, int32_t kind) {
  const double x = *ctx->value;

  // A missing value goes to the host whatever the kind; the host's routine
  // sees decimals 0 and the caller's decimals come back afterwards.
  if (__builtin_isnan(x)) {
    const int32_t saved_decimals = ctx->decimals;
    ctx->decimals = 0;
    (void)zfmmiss(ctx);
    ctx->decimals = saved_decimals;
    return RANGE_MISSING;
  }

  bool in_range;
  if (kind == RANGE_KIND_DAYS) {
    in_range = day_in_range(x);
  } else if (kind == RANGE_KIND_SECONDS || kind == RANGE_KIND_SECONDS_ALT) {
    in_range = RANGE_FIRST_SECOND <= x && x < RANGE_SECOND_LIMIT;
  } else {
    return RANGE_IN;  // no range for other kinds
  }
  if (in_range) return RANGE_IN;

  // Out of range, infinities included.
  fill_stars(ctx->out, ctx->width);
  ctx->outlen = ctx->width;
  return RANGE_OUT;
}

// Whether the host's zymdjul named a date: no cell is a NaN, which marks a
// cell the host could not fill. The test of the host's answer on the
// weekday layouts' road and zfmcymd's, whatever the layout then does with
// the cells.
[[gnu::always_inline]] inline bool host_named_date(double year, double month, double day) {
  return !__builtin_isunordered(year, month) && !__builtin_isnan(day);
}

// zfmcymd's host calls for a day number that is not a NaN: true when the
// host gave a serial and named a date in the cells.
inline bool host_date_cells(double* year, double* month, double* day, double day_number) {
  const double serial = zjuldat(year, month, day, day_number);
  if (__builtin_isnan(serial)) return false;
  zymdjul(year, month, day, serial);
  return host_named_date(*year, *month, *day);
}

// zfmcymd: 1 when the host filled year, month and day, -1 otherwise.
inline int32_t calendar_date(double* year, double* month, double* day, double day_number) {
  if (__builtin_isnan(day_number)) return -1;  // the cells stay as they were
  return host_date_cells(year, month, day, day_number) ? 1 : -1;
}

}  // namespace core
