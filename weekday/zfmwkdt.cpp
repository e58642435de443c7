// zfmwkdt: weekday, month day, year, right-justified in 3 to 37 characters.
#include "weekday/weekday_layouts.h"

#include "core/field_fill.h"
#include "core/field_text.h"
#include "core/format_check.h"
#include "frame/host_services.h"
#include "weekday/text_blocks.h"
#include "weekday/weekday_pieces.h"
#include "weekday/weekday_texts.h"

int32_t weekday::write_weekday_alone(char* out, int32_t width, const char* weekday, int32_t length) {
  // Shown bytes with none at most ',' (so neither a blank at either end nor
  // a NUL) are only moved to the field's end by the justification: they
  // are written there at once, behind blanks, from a block of blanks
  // followed by a block of the name.
  const int32_t shown = min_of(length, width);
  if (width <= BLOCK && first_low_byte(weekday) >= shown) {
    char text[2 * BLOCK];
    __builtin_memset(text, ' ', BLOCK);
    __builtin_memcpy(text + BLOCK, weekday, BLOCK);
    copy_bytes(out, text + BLOCK - (width - shown), width);
    return RC_OK;
  }
  // A field never shows a NUL.
  if (shown > 0 && holds_nul(weekday, shown)) {
    core::fill_stars(out, width);
    return RC_OUT_OF_RANGE;
  }
  // Cut at the width, blanks after it, then justified.
  vzmp(weekday, length, out, width);
  wzstjls(out, width, 'r', nullptr, nullptr);
  return RC_OK;
}

int32_t weekday::write_composition(fmtctx* ctx, weekday_pieces pieces) {
  const int32_t width = ctx->width;
  char* const out = ctx->out;
  if (width < FIRST_COMPOSED_WIDTH) return write_weekday_alone(out, width, pieces.weekday, pieces.weekday_length);
  // weekday,␣month␣day,␣year. Every piece must be whole and everything
  // before the year must fit; the year takes what is left, down to none.
  const int32_t year_start = pieces.year_start;
  if (!pieces.whole || year_start > width) return show_stars(ctx);
  const int32_t after_weekday = pieces.weekday_length;
  const int32_t after_month = after_weekday + 2 + pieces.month_length;
  const int32_t after_day = after_month + 1 + pieces.day_length;
  __builtin_memcpy(out, pieces.weekday, static_cast<unsigned>(pieces.weekday_length));
  out[after_weekday] = ',';
  out[after_weekday + 1] = ' ';
  vzmp(pieces.month, pieces.month_length, out + after_weekday + 2, pieces.month_length + 1);
  __builtin_memcpy(out + after_month + 1, pieces.day, static_cast<unsigned>(pieces.day_length));
  out[after_day] = ',';
  out[after_day + 1] = ' ';
  vzmp(pieces.year, pieces.year_length, out + year_start, width - year_start);
  wzstjls(out, width, 'r', nullptr, nullptr);
  return RC_OK;
}

int32_t zfmwkdt(fmtctx* ctx) {
  const int32_t rc = core::check_width_and_decimals(ctx, weekday::LAYOUT_LIMITS);
  if (rc != RC_OK) return rc;

  weekday::weekday_texts texts;
  const int32_t read = weekday::read_weekday_texts(ctx, &texts);
  if (read != weekday::TEXTS_READ) return read;
  return weekday::write_composition(ctx, weekday::measure_pieces(texts, ctx->width));
}
