// What the host says about one day, read the same way by both weekday
// layouts: the range guard, the calendar date, the weekday name and, for a
// composition, the month, day and year words.
#pragma once

#include <cstdint>

#include "core/date_layouts.h"
#include "core/field_fill.h"
#include "core/fmtctx.h"
#include "core/range_guard.h"
#include "frame/host_services.h"
#include "weekday/text_blocks.h"

namespace weekday {

// Narrowest width that composes weekday, month, day and year; below it the
// weekday stands alone.
inline constexpr int32_t FIRST_COMPOSED_WIDTH = 15;

// Working buffers. The host's texts are trusted to fit them with their NUL;
// a text that does not is cut at its buffer's end.
inline constexpr int32_t WEEKDAY_BUFFER = 24;
inline constexpr int32_t MONTH_TEXT_BUFFER = 24;
inline constexpr int32_t DAY_TEXT_BUFFER = 8;
inline constexpr int32_t YEAR_TEXT_BUFFER = 8;

// The host's words lie one after the other, with slack behind them, so
// that each text, and the year's last two characters, can be read as two
// whole blocks.
struct weekday_words {
  char month_text[MONTH_TEXT_BUFFER];
  char day_text[DAY_TEXT_BUFFER];
  char year_text[YEAR_TEXT_BUFFER];
  char slack[2 * BLOCK - YEAR_TEXT_BUFFER];
};

struct weekday_texts {
  int32_t weekday_name_length;   // 0..WEEKDAY_BUFFER
  char weekday_name[2 * BLOCK];  // that many bytes of the name; its first block is zeroed first
  weekday_words words;           // zeroed, then filled by zwrdmdy
};

// What read_weekday_texts returns when the layout goes on with the texts;
// no status is positive.
inline constexpr int32_t TEXTS_READ = 1;

// Weekday w (1 Sunday .. 7 Saturday) is name-table entry 113 + w, reached
// as 90 + trunc(w + 23.0); only the truncated sums 24 to 30 name a weekday.
inline constexpr double WEEKDAY_BIAS = 23.0;
inline constexpr double FIRST_BIASED_WEEKDAY = 24.0;  // weekday 1
inline constexpr double BIASED_WEEKDAY_LIMIT = 31.0;  // past weekday 7
inline constexpr int32_t NAME_TABLE_BASE = 90;

// The name-table entry of the host's weekday number, or null when there is
// no table, the number names no weekday (NaN included) or the entry is empty.
inline frame::name_entry weekday_entry(const frame::name_entry* table, double weekday_number) {
  if (table == nullptr) return nullptr;
  const double biased = weekday_number + WEEKDAY_BIAS;
  if (!(biased >= FIRST_BIASED_WEEKDAY && biased < BIASED_WEEKDAY_LIMIT)) return nullptr;
  return table[NAME_TABLE_BASE + static_cast<int32_t>(biased)];
}

// A date that the host cannot name, or a text that cannot fit: all stars.
inline int32_t show_stars(fmtctx* ctx) {
  core::fill_stars(ctx->out, ctx->width);
  ctx->outlen = ctx->width;
  return RC_OUT_OF_RANGE;
}

// After the layout's own check: the range guard, outlen, the host's calendar
// date and weekday name, and from FIRST_COMPOSED_WIDTH on its words, in the
// order in which the host is asked: TEXTS_READ, or the status to return at
// once with the field as the guard or the stars left it. A day that the
// host cannot name gets stars.
[[gnu::always_inline]] inline int32_t read_weekday_texts(fmtctx* ctx, const frame::name_entry* table,
                                                         weekday_texts* texts) {
  const int32_t width = ctx->width;
  // Only an unchecked record gets here with a negative width: nothing fits.
  if (width < 0) return RC_WIDTH_LOW;

  switch (core::guard_range(ctx, RANGE_KIND_DAYS)) {
    case RANGE_OUT: return RC_OUT_OF_RANGE;  // the guard wrote the stars
    case RANGE_MISSING: return RC_OK;        // the host wrote its text
    default: break;
  }
  const double day_number = *ctx->value;
  ctx->outlen = width;

  double year;
  double month;
  double day;
  const bool converted = core::calendar_date(&year, &month, &day, day_number) == 1;
  const frame::name_entry name = weekday_entry(table, zwekday(day_number));
  if (!converted || name == nullptr) return show_stars(ctx);

  __builtin_memset(texts->weekday_name, 0, BLOCK);
  texts->weekday_name_length = name[0] < WEEKDAY_BUFFER ? name[0] : WEEKDAY_BUFFER;
  copy_name(texts->weekday_name, name + 1, texts->weekday_name_length);

  if (width >= FIRST_COMPOSED_WIDTH) {
    weekday_words* words = &texts->words;
    __builtin_memset(words, 0, sizeof *words);
    zwrdmdy(words->month_text, words->day_text, words->year_text, month, day, year);
  }
  return TEXTS_READ;
}

}  // namespace weekday
