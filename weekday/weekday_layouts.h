// The weekday-date layouts behind DTWKDATX.
#pragma once

#include <cstdint>

#include "core/fmtctx.h"

extern "C" {

int32_t zfmwkdt(fmtctx* ctx);                   // weekday, month day, year
int32_t zfmwkdx(fmtctx* ctx);                   // weekday, day month year
int32_t zfmswap(char* region, int32_t length);  // month day, year -> day month year
int32_t zfmdtwk(fmtctx* ctx);                   // the DTWKDATX format function

}  // extern "C"
