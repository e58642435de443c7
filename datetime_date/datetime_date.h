// The DTDATE format function.
#pragma once

#include <cstdint>

#include "core/fmtctx.h"

// Writes the day number of the caller's value into the caller's own double
// while the layout runs and puts the exact bits back before it returns, so
// one value (and one record) must not serve two calls at the same time.
extern "C" int32_t zfmdtda(fmtctx* ctx);
