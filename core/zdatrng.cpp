// zdatrng: the range guard in front of every calendar lookup.
#include "core/range_guard.h"

int32_t zdatrng(fmtctx* ctx, int32_t kind) { return core::guard_range(ctx, kind); }
