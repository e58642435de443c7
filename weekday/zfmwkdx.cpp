// zfmwkdx: weekday, day month year, right-justified in 3 to 37 characters.
#include "weekday/weekday_layouts.h"

#include <emmintrin.h>

#include <cstddef>

#include "core/field_fill.h"
#include "core/field_text.h"
#include "core/format_check.h"
#include "core/range_guard.h"
#include "frame/host_services.h"
#include "weekday/text_blocks.h"
#include "weekday/weekday_pieces.h"
#include "weekday/weekday_texts.h"

namespace {

using weekday::BLOCK;
using weekday::weekday_pieces;

// Widest field that the swapped form is written for directly.
constexpr int32_t SWAPPED_FIELD_LIMIT = 3 * BLOCK;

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
// The pieces of a width from FIRST_COMPOSED_WIDTH on, as set_composed_pieces
// gives them, when they are such; false for any other pieces, or for a text
// whose first byte at most ',' in its first block is not its NUL. The day
// and year texts, which lie one after the other, are examined by one block
// compare.
[[gnu::always_inline]] inline bool measure_swapped_pieces(const weekday::weekday_texts& texts, int32_t width,
                                                          weekday_pieces* pieces) {
  using namespace weekday;
  // The words' address after zwrdmdy, not the one that it was given
  // (measured 5 instructions per value with clang from width 15 on, none
  // with g++).
  const weekday_words& words = *fresh_address(texts.words);
  const char* const bytes = reinterpret_cast<const char*>(&words);
  constexpr size_t DAY_AT = offsetof(weekday_words, day_text);
  constexpr size_t YEAR_AT = offsetof(weekday_words, year_text);
  static_assert(YEAR_AT == DAY_AT + DAY_TEXT_BUFFER && YEAR_AT + BLOCK <= sizeof(weekday_words));

  const uint32_t month_low = low_byte_mask(words.month_text) | 1u << BLOCK;
  const uint32_t day_and_year_low = low_byte_mask(words.day_text) | 1u << BLOCK;  // day bits 0..7
  const int32_t month_text_length = __builtin_ctz(month_low);                      // 0..16
  const int32_t day_length = __builtin_ctz(day_and_year_low);                      // 0..16
  const int32_t year_text_length = __builtin_ctz(day_and_year_low >> DAY_TEXT_BUFFER);  // 0..8
  // All three first low bytes NULs; each lies within the words.
  if ((words.month_text[month_text_length] | bytes[DAY_AT + day_length] | bytes[YEAR_AT + year_text_length]) != 0) {
    return false;
  }
  // A day of 1 or 2 characters, a year with its NUL in its buffer.
  if (static_cast<uint32_t>(day_length - 1) > 1u || year_text_length >= YEAR_TEXT_BUFFER) return false;

  if (first_low_byte(texts.weekday_name) < weekday_piece_length(width, texts.weekday_name_length)) return false;
  if (month_piece_length(width, month_text_length) < 1) return false;
  set_composed_pieces(pieces, texts, words, width, month_text_length, day_length, year_text_length);
  pieces->whole = true;
  return width <= SWAPPED_FIELD_LIMIT && shown_year_length(*pieces, width) >= SHORT_YEAR;
}

// weekday,␣day␣month␣year right-justified in the field, for pieces that
// measure_swapped_pieces. The text is built at the end of a blank buffer, each
// piece moved as a whole block: the piece after it (or the slack
// past the text's end) covers the surplus.
[[gnu::always_inline]] inline void write_swapped(char* out, int32_t width, const weekday_pieces& pieces) {
  char text[SWAPPED_FIELD_LIMIT + BLOCK];
  __builtin_memset(text, ' ', SWAPPED_FIELD_LIMIT);
  // Every length lies in 0..SWAPPED_FIELD_LIMIT.
  const size_t weekday_length = static_cast<uint32_t>(pieces.weekday_length);
  const size_t day_length = static_cast<uint32_t>(pieces.day_length);
  const size_t month_length = static_cast<uint32_t>(pieces.month_length);
  const size_t shown_year = static_cast<uint32_t>(shown_year_length(pieces, width));
  // Placed from the text's end, which is the field's: the year, the month
  // and the day each behind a blank, the day behind the weekday and ", ".
  char* const end = text + SWAPPED_FIELD_LIMIT;
  char* const year_at = end - shown_year;
  char* const month_at = year_at - 1 - month_length;
  char* const day_at = month_at - 1 - day_length;
  char* const weekday_at = day_at - 2 - weekday_length;
  __builtin_memcpy(weekday_at, pieces.weekday, BLOCK);
  __builtin_memcpy(day_at - 2, ", ", 2);
  __builtin_memcpy(day_at, pieces.day, 2);
  month_at[-1] = ' ';
  __builtin_memcpy(month_at, pieces.month, BLOCK);
  year_at[-1] = ' ';
  __builtin_memcpy(year_at, pieces.year, BLOCK);
  const size_t field = static_cast<uint32_t>(width);
  weekday::copy_bytes(out, end - field, static_cast<int32_t>(field));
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

// Whether the piece holds the byte c.
bool holds(const char* piece, int32_t length, char c) { return wzstpos(piece, length, c) >= 0; }

// Whether swapping zfmwkdt's composition gives each piece whole: the swap
// takes the composition's second comma to end the day, and one or two
// bytes before it, the last behind a blank, for the day. So no comma may
// stand in the weekday or month piece, and the day piece must be one or
// two bytes with neither a blank nor a comma. Texts that the layouts rely
// on always are such.
bool swap_keeps_pieces_whole(const weekday_pieces& pieces) {
  return !holds(pieces.weekday, pieces.weekday_length, ',') && !holds(pieces.month, pieces.month_length, ',') &&
         static_cast<uint32_t>(pieces.day_length - 1) <= 1u && !holds(pieces.day, pieces.day_length, ' ') &&
         !holds(pieces.day, pieces.day_length, ',');
}

// weekday,␣day␣month␣year from whole pieces of any bytes, written in the
// field and right-justified: the pieces of the composition, the day before
// the month and the second comma dropped, with the year cut as the
// composition cuts it. The text is one byte shorter than the composition,
// which fits the field.
void write_swapped_pieces(char* out, int32_t width, const weekday_pieces& pieces) {
  char* p = out;
  __builtin_memcpy(p, pieces.weekday, static_cast<unsigned>(pieces.weekday_length));
  p += pieces.weekday_length;
  *p++ = ',';
  *p++ = ' ';
  __builtin_memcpy(p, pieces.day, static_cast<unsigned>(pieces.day_length));
  p += pieces.day_length;
  *p++ = ' ';
  __builtin_memcpy(p, pieces.month, static_cast<unsigned>(pieces.month_length));
  p += pieces.month_length;
  *p++ = ' ';
  const auto written = static_cast<int32_t>(p - out);
  vzmp(pieces.year, shown_year_length(pieces, width), p, width - written);
  wzstjls(out, width, 'r', nullptr, nullptr);
}

// Every composition that the swapped form is not written for directly.
// Pieces that the swap keeps whole are composed, then swapped in place, as
// the swapped layout is defined; any other whole pieces are written in the
// swapped form at once. Pieces that cannot be shown whole, or fewer than
// two year characters, give stars. Out of line, so that the direct path
// keeps its pieces in registers.
[[gnu::noinline]] int32_t compose_and_swap(fmtctx* ctx, const weekday::weekday_texts& texts) {
  const int32_t width = ctx->width;
  const weekday_pieces pieces = weekday::measure_pieces(texts, width);
  if (!pieces.whole || shown_year_length(pieces, width) < weekday::SHORT_YEAR) {
    return weekday::show_stars(ctx);
  }
  if (!swap_keeps_pieces_whole(pieces)) {
    write_swapped_pieces(ctx->out, width, pieces);
    return RC_OK;
  }
  const int32_t rc = weekday::write_composition(ctx, pieces);
  if (rc != RC_OK) return rc;
  return swap_composition(ctx);
}

// zfmwkdt's own check would pass here: its limits are zfmwkdx's.
template <weekday::day_known known>
[[gnu::always_inline]] inline int32_t lay_out_swapped_form(fmtctx* ctx, const double* day_cell = nullptr) {
  using namespace weekday;
  // The host's routines get neither the record nor the field: each is read
  // once, the field's address after their calls, so that no register keeps
  // it across them.
  const int32_t width = ctx->width;
  weekday_texts texts;
  const int32_t read = read_weekday_texts<known>(ctx, &texts, day_cell);
  if (read != TEXTS_READ) return read;
  char* const out = ctx->out;

  // The weekday alone stays as the composition writes it.
  if (width < FIRST_COMPOSED_WIDTH) {
    const weekday_pieces pieces = measure_pieces(texts, width);
    return write_weekday_alone(out, width, pieces.weekday, pieces.weekday_length);
  }
  weekday_pieces pieces;
  if (measure_swapped_pieces(texts, width, &pieces)) {
    write_swapped(out, width, pieces);
    return RC_OK;
  }
  return compose_and_swap(ctx, texts);
}

}  // namespace

int32_t weekday::lay_out_swapped(fmtctx* ctx) { return lay_out_swapped_form<day_known::unchecked>(ctx); }

// The day cell lives here, so that zfmdtwk's own frame is not kept across
// the layout. The record's value points at it while the layout runs, as on
// every road that hands a day to the layout: the host's routines, which run
// while the record is lent out, see the day cell there, and the caller's
// address is back before the return.
int32_t weekday::lay_out_swapped_quotient_in_range(fmtctx* ctx, double quotient) {
  double* const caller_value = ctx->value;
  double day_number = core::floor_day_in_range(quotient);
  ctx->value = &day_number;
  const int32_t status = lay_out_swapped_form<day_known::in_range>(ctx, &day_number);
  ctx->value = caller_value;
  return status;
}

int32_t zfmwkdx(fmtctx* ctx) {
  const int32_t rc = core::check_width_and_decimals(ctx, weekday::LAYOUT_LIMITS);
  if (rc != RC_OK) return rc;
  return weekday::lay_out_swapped(ctx);
}
