// The weekday-date layouts behind DTWKDATX.
#pragma once

#include <cstdint>

#include "core/fmtctx.h"
#include "core/format_check.h"
#include "weekday/dtwkdatx_widths.h"
#include "weekday/weekday_pieces.h"

extern "C" {

int32_t zfmwkdt(fmtctx* ctx);                   // weekday, month day, year
int32_t zfmwkdx(fmtctx* ctx);                   // weekday, day month year
int32_t zfmswap(char* region, int32_t length);  // month day, year -> day month year
int32_t zfmdtwk(fmtctx* ctx);                   // the DTWKDATX format function

}  // extern "C"

namespace weekday {

// The check of zfmwkdt and zfmwkdx; never narrower than zfmdtwk's, so that
// a record that passed zfmdtwk's check passes theirs.
inline constexpr core::format_limits LAYOUT_LIMITS = {DTWKDATX_WIDTHS.min_width, DTWKDATX_WIDTHS.max_width,
                                                      LAYOUT_MAX_DECIMALS};

// The weekday piece alone, cut at the width and right-justified in the
// width bytes at out: RC_OK, or stars and RC_OUT_OF_RANGE when the shown
// bytes hold a NUL. The piece's buffer is readable as two blocks.
int32_t write_weekday_alone(char* out, int32_t width, const char* weekday, int32_t length);

// zfmwkdt's text for the pieces: the weekday alone below
// FIRST_COMPOSED_WIDTH, else weekday,␣month␣day,␣year, right-justified in
// ctx's field; stars and RC_OUT_OF_RANGE when a piece cannot be shown
// whole or the pieces before the year do not fit.
int32_t write_composition(fmtctx* ctx, weekday_pieces pieces);

// zfmwkdx after its check; zfmdtwk, whose check is narrower, calls it
// directly.
int32_t lay_out_swapped(fmtctx* ctx);

// zfmdtwk's work for a width of at least 0 and a quotient of seconds by
// days that passes the range guard: the layout reads floor(quotient) from
// a day cell of its own, without asking the guard again; value points at
// that cell while the layout runs and holds the caller's address again on
// return.
int32_t lay_out_swapped_quotient_in_range(fmtctx* ctx, double quotient);

// zfmswap's work. Rearranges the region and returns true when it holds a
// comma with at least two bytes before it (once left-justified), a month
// part that fits the save buffer and a year part of at least
// min_year_part characters; otherwise writes nothing and returns false.
bool swap_day_and_month(char* region, int32_t length, int32_t min_year_part);

}  // namespace weekday
