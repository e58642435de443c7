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

namespace weekday {

// Narrowest width that composes weekday, month, day and year; below it the
// weekday stands alone.
inline constexpr int32_t FIRST_COMPOSED_WIDTH = 15;

// zfmwkdt's work. *composed tells whether the field received the composition
// weekday, month day, year (widths from 15 on the formatting path), the only
// text that the swap rearranges.
// With `swapped` (zfmwkdx), a composition that the swap would rearrange
// without surprises (see zfmwkdt.cpp) is written directly in its swapped
// form and *composed stays false; any other is written as without it.
int32_t lay_out_weekday_date(fmtctx* ctx, bool* composed, bool swapped = false);

// zfmswap's work. Rearranges the region and returns true when it holds a
// comma with at least two bytes before it (once left-justified), a month
// part that fits the save buffer and a year part of at least
// min_year_part characters; otherwise writes nothing and returns false.
bool swap_day_and_month(char* region, int32_t length, int32_t min_year_part);

}  // namespace weekday
