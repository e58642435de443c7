// zfmwkdt: weekday, month day, year, right-justified in 3 to 37 characters.
#include "weekday/weekday_layouts.h"

#include "core/date_layouts.h"
#include "core/range_guard.h"
#include "core/field_fill.h"
#include "core/field_text.h"
#include "core/format_check.h"
#include "frame/host_services.h"
#include "weekday/swapped_composition.h"

namespace {

constexpr core::format_limits kLimits = {3, 37, 36};

// Working buffers. The host's texts are trusted to fit them with their NUL;
// a text that does not is cut at its buffer's end.
constexpr int32_t WEEKDAY_BUFFER = 24;
constexpr int32_t MONTH_TEXT_BUFFER = 24;
constexpr int32_t DAY_TEXT_BUFFER = 8;
constexpr int32_t YEAR_TEXT_BUFFER = 8;

// The widest width of each band in which a piece stays short.
constexpr int32_t LAST_SHORT_WEEKDAY_ALONE = 8;   // 3..8: weekday cut to 3 bytes
constexpr int32_t LAST_SHORT_YEAR = 16;           // 15..16: last 2 year characters
constexpr int32_t LAST_SHORT_WEEKDAY = 22;        // 15..22: weekday cut to 3 bytes
constexpr int32_t LAST_SHORT_MONTH = 28;          // 15..28: month cut to 3 bytes
constexpr int32_t SHORT_PIECE = 3;
constexpr int32_t SHORT_YEAR = 2;

// Bytes of the composition besides its pieces: ", " after the weekday, " "
// after the month, ", " after the day.
constexpr int32_t COMPOSITION_PUNCTUATION = 5;

// Weekday w (1 Sunday .. 7 Saturday) is name-table entry 113 + w, reached
// as 90 + trunc(w + 23.0); only the truncated sums 24 to 30 name a weekday.
constexpr double WEEKDAY_BIAS = 23.0;
constexpr double FIRST_BIASED_WEEKDAY = 24.0;  // weekday 1
constexpr double BIASED_WEEKDAY_LIMIT = 31.0;  // past weekday 7
constexpr int32_t NAME_TABLE_BASE = 90;

constexpr int32_t min_of(int32_t a, int32_t b) { return a < b ? a : b; }

// The name-table entry of the host's weekday number, or null when there is
// no table, the number names no weekday (NaN included) or the entry is empty.
frame::name_entry weekday_entry(const frame::name_entry* table, double weekday_number) {
  if (table == nullptr) return nullptr;
  const double biased = weekday_number + WEEKDAY_BIAS;
  if (!(biased >= FIRST_BIASED_WEEKDAY && biased < BIASED_WEEKDAY_LIMIT)) return nullptr;
  return table[NAME_TABLE_BASE + static_cast<int32_t>(biased)];
}

// A date that the host cannot name, or a text that cannot fit: all stars.
int32_t show_stars(fmtctx* ctx) {
  core::fill_stars(ctx->out, ctx->width);
  ctx->outlen = ctx->width;
  return RC_OUT_OF_RANGE;
}

}  // namespace

int32_t weekday::lay_out_weekday_date(fmtctx* ctx, bool* composed, bool swapped) {
  *composed = false;
  const frame::name_entry* table = frame::find_name_table();

  const int32_t rc = core::check_width_and_decimals(ctx, kLimits);
  if (rc != RC_OK) return rc;
  const int32_t w = ctx->width;
  // Only an unchecked record gets here with a negative width: nothing fits.
  if (w < 0) return RC_WIDTH_LOW;

  switch (core::guard_range(ctx, RANGE_KIND_DAYS)) {
    case RANGE_OUT: return RC_OUT_OF_RANGE;  // the guard wrote the stars
    case RANGE_MISSING: return RC_OK;        // the host wrote its text
    default: break;
  }
  const double day_number = *ctx->value;
  ctx->outlen = w;
  char* const out = ctx->out;

  double year;
  double month;
  double day;
  const bool converted = core::calendar_date(&year, &month, &day, day_number) == 1;
  const frame::name_entry name = weekday_entry(table, zwekday(day_number));
  if (!converted || name == nullptr) return show_stars(ctx);

  // At most WEEKDAY_BUFFER name bytes; the rest of the block is for
  // reading the piece as one block.
  char weekday_name[PIECE_BUFFER] = {};
  const int32_t n = min_of(name[0], WEEKDAY_BUFFER);
  copy_name(weekday_name, name + 1, n);

  if (w < FIRST_COMPOSED_WIDTH) {
    // The weekday alone, cut at w, blanks after it.
    const int32_t piece = w <= LAST_SHORT_WEEKDAY_ALONE ? min_of(SHORT_PIECE, n) : n;
    vzmp(weekday_name, piece, out, w);
  } else {
    // The host fills 24, 8 and 8 bytes; the rest of each block lets every
    // piece, the year's last two characters included, be read as one block.
    char month_text[PIECE_BUFFER] = {};
    char day_text[PIECE_BUFFER] = {};
    char year_text[PIECE_BUFFER + YEAR_TEXT_BUFFER] = {};
    zwrdmdy(month_text, day_text, year_text, month, day, year);

    const int32_t W = w <= LAST_SHORT_WEEKDAY ? min_of(SHORT_PIECE, n) : n;
    const int32_t month_len = buffered_length(month_text, MONTH_TEXT_BUFFER);
    const int32_t M = w <= LAST_SHORT_MONTH ? min_of(SHORT_PIECE, month_len) : month_len;
    const int32_t D = buffered_length(day_text, DAY_TEXT_BUFFER);
    const char* year_piece = year_text;
    int32_t Y = buffered_length(year_text, YEAR_TEXT_BUFFER);
    if (w <= LAST_SHORT_YEAR && Y > SHORT_YEAR) {
      year_piece += Y - SHORT_YEAR;
      Y = SHORT_YEAR;
    }

    // Everything before the year must fit; the year takes what is left.
    const int32_t q = W + M + D + COMPOSITION_PUNCTUATION;
    if (q > w) return show_stars(ctx);

    // The swap turns the composition into weekday,␣day␣month␣year with one
    // more blank in front whenever no piece holds a blank or a comma, the
    // day piece has 1 or 2 characters, the month part (month piece and its
    // blank) fits the swap's 24-byte save buffer and at least 2 year
    // characters are shown; such a composition is written swapped at once.
    const int32_t shown_year = min_of(Y, w - q);
    if (swapped && w <= SWAPPED_FIELD_LIMIT && M >= 1 && M < MONTH_TEXT_BUFFER && (D == 1 || D == 2) &&
        shown_year >= SHORT_YEAR && plain_piece(weekday_name, W) && plain_piece(month_text, M) &&
        plain_piece(day_text, D) && plain_piece(year_piece, shown_year)) {
      write_swapped_composition(out, w, weekday_name, W, day_text, D, month_text, M, year_piece, shown_year);
      return RC_OK;
    }

    // weekday, month day, year
    __builtin_memcpy(out, weekday_name, static_cast<unsigned>(W));
    out[W] = ',';
    out[W + 1] = ' ';
    vzmp(month_text, M, out + W + 2, M + 1);
    __builtin_memcpy(out + W + M + 3, day_text, static_cast<unsigned>(D));
    out[W + M + D + 3] = ',';
    out[W + M + D + 4] = ' ';
    vzmp(year_piece, Y, out + q, w - q);
    *composed = true;
  }

  wzstjls(out, w, 'r', nullptr, nullptr);
  return RC_OK;
}

int32_t zfmwkdt(fmtctx* ctx) {
  bool composed;
  return weekday::lay_out_weekday_date(ctx, &composed);
}
