// The DTDATE format function.
#pragma once

#include <cstdint>

#include "core/fmtctx.h"

extern "C" int32_t zfmdtda(fmtctx* ctx);
