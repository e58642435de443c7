// zfmwkdx: weekday, day month year, right-justified in 3 to 37 characters.
#include "weekday/weekday_layouts.h"

#include <emmintrin.h>

#include "core/field_fill.h"
#include "core/field_text.h"
#include "core/format_check.h"
#include "frame/host_services.h"
#include "weekday/text_blocks.h"
#include "weekday/weekday_pieces.h"
#include "weekday/weekday_texts.h"

namespace {

using weekday::BLOCK;
using weekday::weekday_pieces;

// Widest field that the swapped form is written for directly.
constexpr int32_t SWAPPED_FIELD_LIMIT = 64;

// Bytes of the swapped form besides its pieces: ", " after the weekday, " "
// after the day and after the month.
constexpr int32_t SWAPPED_PUNCTUATION = 4;

// The swap needs at least one year character inside the region; the last
// one stays in the field's last position.
constexpr int32_t MIN_YEAR_PART = 1;

// The year characters that the composition shows: the year piece, cut to
// the room that the other pieces leave.
int32_t shown_year_length(const weekday_pieces& pieces, int32_t width) {
  return weekday::min_of(pieces.year_length, width - pieces.year_start);
}

// The swap turns the composition into weekday,␣day␣month␣year with one
// more blank in front whenever no piece holds a blank or a comma, the day
// piece has 1 or 2 characters, the month piece is not empty and at least 2
// year characters are shown: then the swapped form can be written at once.
// Plain pieces are shorter than a block.
bool swapped_form_fits(const weekday_pieces& pieces, int32_t width) {
  if (!pieces.plain || width > SWAPPED_FIELD_LIMIT || pieces.year_start > width) return false;
  return pieces.month_length >= 1 && (pieces.day_length == 1 || pieces.day_length == 2) &&
         shown_year_length(pieces, width) >= weekday::SHORT_YEAR;
}

// weekday,␣day␣month␣year right-justified in the field, for pieces that
// swapped_form_fits. The text is built at the end of a blank buffer, each
// piece moved as a whole block: the piece after it (or the slack
// past the text's end) covers the surplus.
void write_swapped(char* out, int32_t width, const weekday_pieces& pieces) {
  char text[SWAPPED_FIELD_LIMIT + BLOCK];
  const __m128i blanks = _mm_set1_epi8(' ');
  for (int32_t i = 0; i < SWAPPED_FIELD_LIMIT; i += BLOCK) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + i), blanks);
  }
  const int32_t shown_year = shown_year_length(pieces, width);
  const int32_t length =
      pieces.weekday_length + pieces.day_length + pieces.month_length + shown_year + SWAPPED_PUNCTUATION;
  char* p = text + SWAPPED_FIELD_LIMIT - length;
  __builtin_memcpy(p, pieces.weekday, BLOCK);
  p += pieces.weekday_length;
  p[0] = ',';
  p[1] = ' ';
  p += 2;
  __builtin_memcpy(p, pieces.day, 2);
  p += pieces.day_length;
  *p++ = ' ';
  __builtin_memcpy(p, pieces.month, BLOCK);
  p += pieces.month_length;
  *p++ = ' ';
  __builtin_memcpy(p, pieces.year, BLOCK);
  weekday::copy_bytes(out, text + SWAPPED_FIELD_LIMIT - width, width);
}

// The composition that zfmwkdt wrote, swapped in place: the region from the
// byte after the first comma's blank to the field's second-last byte goes
// through the swap, and the text up to that blank moves one place right.
int32_t swap_composition(fmtctx* ctx) {
  const int32_t width = ctx->width;
  char* const out = ctx->out;
  const int32_t comma = wzstpos(out, width, ',');
  if (comma < 0) return RC_OK;

  const int32_t region_start = comma + 2;
  const int32_t region_length = width - region_start - 1;
  if (region_length < 0 || !weekday::swap_day_and_month(out + region_start, region_length, MIN_YEAR_PART)) {
    // Host texts that the swap cannot rearrange: show nothing misleading.
    core::fill_stars(out, width);
    return RC_OUT_OF_RANGE;
  }
  // The swapped text is one byte shorter and starts one place further
  // right; the weekday piece with its comma and blank follows it.
  __builtin_memmove(out + 1, out, static_cast<unsigned>(region_start));
  out[0] = ' ';
  return RC_OK;
}

// Every composition that the swapped form is not written for directly:
// composed, then swapped in place. Out of line, so that the direct path
// keeps its pieces in registers.
[[gnu::noinline]] int32_t compose_and_swap(fmtctx* ctx, const weekday::weekday_texts& texts) {
  const int32_t rc = weekday::write_composition(ctx, weekday::measure_pieces(texts, ctx->width));
  if (rc != RC_OK) return rc;
  return swap_composition(ctx);
}

}  // namespace

// zfmwkdt's own check would pass here: its limits are zfmwkdx's.
int32_t weekday::lay_out_swapped(fmtctx* ctx) {
  const frame::name_entry* table = frame::find_name_table();
  // The host's routines get neither the record nor the field: read once.
  const int32_t width = ctx->width;
  char* const out = ctx->out;
  weekday_texts texts;
  const int32_t read = read_weekday_texts(ctx, table, &texts);
  if (read != TEXTS_READ) return read;

  const weekday_pieces pieces = measure_pieces(texts, width);
  // The weekday alone stays as the composition writes it.
  if (width < FIRST_COMPOSED_WIDTH) {
    write_weekday_alone(out, width, pieces.weekday, pieces.weekday_length);
    return RC_OK;
  }
  if (swapped_form_fits(pieces, width)) {
    write_swapped(out, width, pieces);
    return RC_OK;
  }
  return compose_and_swap(ctx, texts);
}

int32_t zfmwkdx(fmtctx* ctx) {
  const int32_t rc = core::check_width_and_decimals(ctx, weekday::LAYOUT_LIMITS);
  if (rc != RC_OK) return rc;
  return weekday::lay_out_swapped(ctx);
}
