// The width-and-decimals check that opens every format and layout function.
#pragma once

#include <cstdint>

#include "core/fmtctx.h"

namespace core {

struct format_limits {
  int32_t min_width;
  int32_t max_width;
  int32_t max_decimals;
};

// RC_OK, or the status of the first failing test. Tests nothing unless
// FMT_VALIDATE is set; never reads through value and never writes. Inline:
// every format and layout function opens with it, several times per value.
inline int32_t check_width_and_decimals(const fmtctx* ctx, format_limits limits) {
  // With FMT_VALIDATE clear the caller vouches for the record.
  if ((ctx->flags & FMT_VALIDATE) == 0) return RC_OK;
  // The first failing test decides.
  if (ctx->width < limits.min_width) return RC_WIDTH_LOW;
  if (ctx->width > limits.max_width) return RC_WIDTH_HIGH;
  if (ctx->decimals < 0) return RC_DEC_LOW;
  if (ctx->decimals > limits.max_decimals) return RC_DEC_HIGH;
  return RC_OK;
}

}  // namespace core
