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
// FMT_VALIDATE is set; never reads through value and never writes.
int32_t check_width_and_decimals(const fmtctx* ctx, format_limits limits);

}  // namespace core
