// The DTDATE format function and the widths it registers and checks.
#pragma once

#include <cstdint>

#include "core/fmtctx.h"
#include "core/format_check.h"
#include "frame/format_widths.h"

namespace datetime_date {

// DTDATE's widths: its format item registers them and its check accepts
// exactly them, with 0 decimals.
inline constexpr frame::format_widths DTDATE_WIDTHS = {5, 9, 7};
inline constexpr int32_t DTDATE_MAX_DECIMALS = 0;
inline constexpr core::format_limits DTDATE_LIMITS = {DTDATE_WIDTHS.min_width, DTDATE_WIDTHS.max_width,
                                                      DTDATE_MAX_DECIMALS};
static_assert(frame::widths_are_ordered(DTDATE_WIDTHS));

}  // namespace datetime_date

// Writes the day number of the caller's value into the caller's own double
// while the layout runs and puts the exact bits back before it returns, so
// one value (and one record) must not serve two calls at the same time.
extern "C" int32_t zfmdtda(fmtctx* ctx);
