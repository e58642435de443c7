// zdatrng: the range guard in front of every calendar lookup.
#include "core/date_layouts.h"
#include "core/field_fill.h"
#include "frame/host_services.h"

int32_t zdatrng(fmtctx* ctx, int32_t kind) {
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
    in_range = RANGE_FIRST_DAY <= x && x < RANGE_DAY_LIMIT;
  } else if (kind == RANGE_KIND_SECONDS || kind == RANGE_KIND_SECONDS_ALT) {
    in_range = RANGE_FIRST_SECOND <= x && x < RANGE_SECOND_LIMIT;
  } else {
    return RANGE_IN;  // no range for other kinds
  }
  if (in_range) return RANGE_IN;

  // Out of range, infinities included.
  core::fill_stars(ctx->out, ctx->width);
  ctx->outlen = ctx->width;
  return RANGE_OUT;
}
