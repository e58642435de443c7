// The width-and-decimals check that opens every format and layout function.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/field_fill.h"
#include "core/fmtctx.h"

namespace core {

// Limits with min_width <= max_width and max_decimals >= 0.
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

// A record that the check passes whatever its flags: a width within the
// limits and decimals of 0. One unsigned comparison of the word that width
// and decimals make, decimals in its high half: any other decimals put the
// word above the range, and a width below its start wraps round to a large
// difference.
inline bool width_within_and_no_decimals(const fmtctx* ctx, format_limits limits) {
  static_assert(offsetof(fmtctx, decimals) == offsetof(fmtctx, width) + sizeof(int32_t));
  uint64_t width_and_decimals;
  __builtin_memcpy(&width_and_decimals, &ctx->width, sizeof width_and_decimals);
  return width_and_decimals - static_cast<uint64_t>(static_cast<uint32_t>(limits.min_width)) <=
         static_cast<uint64_t>(static_cast<uint32_t>(limits.max_width - limits.min_width));
}

// check_width_and_decimals, for the record that passes with decimals of 0
// at the cost of one comparison; any other record gets the same status.
inline int32_t check_width_and_decimals_quickly(const fmtctx* ctx, format_limits limits) {
  if (width_within_and_no_decimals(ctx, limits)) return RC_OK;
  return check_width_and_decimals(ctx, limits);
}

// With FMT_VALIDATE clear a width outside the limits reaches a layout
// unchecked and cannot hold it: the field gets width stars (none for a
// width of 0 or less) and the status of the width test that was skipped.
// RC_OK, with nothing written, for a width within the limits.
inline int32_t stars_for_unchecked_width(char* out, int32_t width, format_limits limits) {
  // One unsigned comparison: a width below the minimum wraps round to a
  // large difference.
  const uint32_t above_min = static_cast<uint32_t>(width) - static_cast<uint32_t>(limits.min_width);
  if (above_min <= static_cast<uint32_t>(limits.max_width - limits.min_width)) return RC_OK;
  fill_stars(out, width);
  return width < limits.min_width ? RC_WIDTH_LOW : RC_WIDTH_HIGH;
}

}  // namespace core
