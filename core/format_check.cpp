// The width-and-decimals check that opens every format and layout function.
#include "core/format_check.h"

int32_t core::check_width_and_decimals(const fmtctx* ctx, format_limits limits) {
  // With FMT_VALIDATE clear the caller vouches for the record.
  if ((ctx->flags & FMT_VALIDATE) == 0) return RC_OK;
  // The first failing test decides.
  if (ctx->width < limits.min_width) return RC_WIDTH_LOW;
  if (ctx->width > limits.max_width) return RC_WIDTH_HIGH;
  if (ctx->decimals < 0) return RC_DEC_LOW;
  if (ctx->decimals > limits.max_decimals) return RC_DEC_HIGH;
  return RC_OK;
}
