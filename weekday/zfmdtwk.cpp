// zfmdtwk: the DTWKDATX format function.
#include "weekday/weekday_layouts.h"

#include "core/date_layouts.h"
#include "core/format_check.h"
#include "core/range_guard.h"
#include "frame/host_services.h"
#include "weekday/dtwkdatx_widths.h"

namespace {

constexpr core::format_limits FORMAT_LIMITS = {weekday::DTWKDATX_WIDTHS.min_width, weekday::DTWKDATX_WIDTHS.max_width,
                                               weekday::FORMAT_MAX_DECIMALS};

// A record that passes this check passes zfmwkdx's, which is therefore
// not repeated on the way to the swapped layout.
static_assert(weekday::LAYOUT_LIMITS.min_width <= FORMAT_LIMITS.min_width &&
              weekday::LAYOUT_LIMITS.max_width >= FORMAT_LIMITS.max_width &&
              weekday::LAYOUT_LIMITS.max_decimals >= FORMAT_LIMITS.max_decimals);

// A quotient outside the guard's range, or a NaN: the host's text for a
// missing value, or the layout's guard writes the stars. Out of line, so
// that zfmdtwk keeps no frame of its own on the usual path.
// The quotient is a NaN exactly when the caller's value is one, so
// zfmdtwk keeps no copy of the value beside it.
[[gnu::noinline, gnu::cold]] int32_t format_quotient_out_of_range(fmtctx* ctx, double quotient) {
  if (__builtin_isnan(quotient)) return zfmmiss(ctx);
  double* const caller_value = ctx->value;
  double day_number = __builtin_floor(quotient);
  ctx->value = &day_number;
  const int32_t status = weekday::lay_out_swapped(ctx);
  ctx->value = caller_value;
  return status;
}

}  // namespace

// The layouts read the day number from a cell of their own; the caller's
// double is only read, and value holds the caller's address on return.
int32_t zfmdtwk(fmtctx* ctx) {
  if (!core::width_within_and_no_decimals(ctx, FORMAT_LIMITS)) {
    const int32_t rc = core::check_width_and_decimals(ctx, FORMAT_LIMITS);
    if (rc != RC_OK) return rc;
    // Only an unchecked record gets here with a negative width: nothing fits.
    if (ctx->width < 0) return RC_WIDTH_LOW;
  }

  const double seconds = *ctx->value;
  // Flooring, not truncation: the second before day 0 falls on day -1. The
  // day number lies in the guard's range exactly when the quotient does (a
  // NaN in neither), so a day in range floors cheaply and skips the guard.
  const double quotient = seconds / SECONDS_PER_DAY;
  if (core::day_in_range(quotient)) return weekday::lay_out_swapped_quotient_in_range(ctx, quotient);

  return format_quotient_out_of_range(ctx, quotient);
}
