// zfmdtda: the DTDATE format function.
#include "datetime_date/datetime_date.h"

#include <cmath>

#include "core/date_layouts.h"
#include "core/day_month_year.h"
#include "core/format_check.h"
#include "core/range_guard.h"
#include "frame/host_services.h"

// DTDATE's limits lie within zfmdate's, so a record that passes this check
// would pass zfmdate's too: the layout runs inline without it.
static_assert(datetime_date::DTDATE_LIMITS.min_width >= core::DAY_MONTH_YEAR_LIMITS.min_width &&
              datetime_date::DTDATE_LIMITS.max_width <= core::DAY_MONTH_YEAR_LIMITS.max_width &&
              datetime_date::DTDATE_LIMITS.max_decimals <= core::DAY_MONTH_YEAR_LIMITS.max_decimals);

// The day number reaches the layout through the caller's own double, which
// holds it while the layout runs and gets its exact bits back before the
// return. One value (and one record) must therefore not serve two calls at
// the same time, and nobody else may read the value while a call runs.
int32_t zfmdtda(fmtctx* ctx) {
  const int32_t rc = core::check_width_and_decimals_quickly(ctx, datetime_date::DTDATE_LIMITS);
  if (rc != RC_OK) return rc;

  uint64_t saved_bits;
  __builtin_memcpy(&saved_bits, ctx->value, sizeof saved_bits);
  double x;
  __builtin_memcpy(&x, &saved_bits, sizeof x);

  // A missing value goes to the host with the record as received.
  if (__builtin_isnan(x)) return zfmmiss(ctx);

  // Flooring, not truncation: the second before day 0 lies on day -1. The
  // day number lies in the guard's range exactly when the quotient does,
  // so a day in range floors cheaply and skips the layout's own guard.
  const double q = x / SECONDS_PER_DAY;
  int32_t status;
  if (core::day_in_range(q)) {
    const double day_number = core::floor_day_in_range(q);
    *ctx->value = day_number;
    ctx->outlen = ctx->width;
    status = core::lay_out_day_in_range(ctx, day_number);
  } else {
    *ctx->value = std::floor(q);
    status = core::lay_out_day_month_year(ctx);  // the guard writes the stars
  }
  __builtin_memcpy(ctx->value, &saved_bits, sizeof saved_bits);
  return status;
}
