// zfmdtwk: the DTWKDATX format function.
#include "weekday/weekday_layouts.h"

#include "core/date_layouts.h"
#include "core/format_check.h"
#include "frame/host_services.h"

namespace {

constexpr core::format_limits kLimits = {3, 37, 0};

}  // namespace

// The layouts read the day number from a cell of this function; the
// caller's double is only read, and value points at it again on return.
int32_t zfmdtwk(fmtctx* ctx) {
  const int32_t rc = core::check_width_and_decimals(ctx, kLimits);
  if (rc != RC_OK) return rc;
  // Only an unchecked record gets here with a negative width: nothing fits.
  if (ctx->width < 0) return RC_WIDTH_LOW;

  double* const caller_value = ctx->value;
  const double seconds = *caller_value;
  if (__builtin_isnan(seconds)) return zfmmiss(ctx);

  // Flooring, not truncation: the second before day 0 falls on day -1.
  double day_number = __builtin_floor(seconds / SECONDS_PER_DAY);
  ctx->value = &day_number;
  const int32_t status = zfmwkdx(ctx);
  ctx->value = caller_value;
  return status;
}
