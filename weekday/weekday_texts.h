// What the host says about one day, read the same way by both weekday
// layouts: the range guard, the calendar date, the weekday name and, for a
// composition, the month, day and year words.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "core/date_layouts.h"
#include "core/field_fill.h"
#include "core/fmtctx.h"
#include "core/month_entry.h"
#include "core/range_guard.h"
#include "frame/host_services.h"
#include "frame/name_table_walk.h"
#include "weekday/text_blocks.h"

namespace weekday {

// Narrowest width that composes weekday, month, day and year; below it the
// weekday stands alone.
inline constexpr int32_t FIRST_COMPOSED_WIDTH = 15;

// Working buffers. A host's text that does not fit its buffer (with its
// NUL, for the words) cannot be shown whole: the field gets stars.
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
  int32_t weekday_name_length;   // 1..WEEKDAY_BUFFER
  char weekday_name[2 * BLOCK];  // that many bytes of the name; its first block is zeroed first
  weekday_words words;           // zeroed, then filled by zwrdmdy
};

// What read_weekday_texts returns when the layout goes on with the texts;
// no status is positive.
inline constexpr int32_t TEXTS_READ = 1;

// Weekday w (1 Sunday .. 7 Saturday) is name-table entry
// NAME_WEEKDAY_BASE + w, reached as 90 + trunc(w + 23.0), the same base
// from which the months' entries are reached; only the truncated sums 24
// to 30 name a weekday.
inline constexpr double WEEKDAY_BIAS = 23.0;
inline constexpr int32_t WEEKDAY_COUNT = 7;
inline constexpr int32_t NAME_TABLE_BASE = NAME_WEEKDAY_BASE - static_cast<int32_t>(WEEKDAY_BIAS);
inline constexpr int32_t FIRST_BIASED_WEEKDAY = static_cast<int32_t>(1.0 + WEEKDAY_BIAS);  // weekday 1
inline constexpr int32_t LAST_BIASED_WEEKDAY = FIRST_BIASED_WEEKDAY + WEEKDAY_COUNT - 1;   // weekday 7
static_assert(NAME_TABLE_BASE + FIRST_BIASED_WEEKDAY == NAME_WEEKDAY_BASE + 1);
static_assert(NAME_TABLE_BASE == core::MONTH_ENTRY_BASE);
static_assert(NAME_TABLE_BASE + LAST_BIASED_WEEKDAY < NAME_TABLE_ENTRIES);

// The name-table entry of the host's weekday number, or null when there is
// no table, the number names no weekday (NaN included) or the entry is empty.
// The sum truncates to 24..30 exactly when it lies in [24, 31); every sum
// that no 32-bit integer holds, a NaN among them, truncates to INT32_MIN.
inline frame::name_entry weekday_entry(const frame::name_entry* table, double weekday_number) {
  if (table == nullptr) return nullptr;
  const int32_t biased = _mm_cvttsd_si32(_mm_set_sd(weekday_number + WEEKDAY_BIAS));
  const uint32_t from_first = static_cast<uint32_t>(biased) - static_cast<uint32_t>(FIRST_BIASED_WEEKDAY);
  if (from_first > static_cast<uint32_t>(LAST_BIASED_WEEKDAY - FIRST_BIASED_WEEKDAY)) return nullptr;
  return table[NAME_TABLE_BASE + FIRST_BIASED_WEEKDAY + from_first];
}

// A date that the host cannot name, or a text that cannot fit: all stars.
inline int32_t show_stars(fmtctx* ctx) {
  core::fill_stars(ctx->out, ctx->width);
  ctx->outlen = ctx->width;
  return RC_OUT_OF_RANGE;
}

// Whether the day number has passed the guard's test already: a caller
// that floored an in-range quotient itself skips the guard, whose answer it
// knows, and has turned a negative width away.
enum class day_known { unchecked, in_range };

// After the layout's own check: the range guard, outlen, the host's calendar
// date and weekday name, and from FIRST_COMPOSED_WIDTH on its words, in the
// order in which the host is asked: TEXTS_READ, or the status to return at
// once with the field as the guard or the stars left it. A day that the
// host cannot name gets stars.
// A day known in range is the one that the caller put in its own cell,
// day_cell, at which value points; zwekday reads it there again, so that
// no register keeps it across zjuldat's and zymdjul's calls.
// The name table is looked up after the host's date routines, so that no
// register holds it across their calls; they never change the host's chain.
template <day_known known = day_known::unchecked>
[[gnu::always_inline]] inline int32_t read_weekday_texts(fmtctx* ctx, weekday_texts* texts,
                                                         const double* day_cell = nullptr) {
  const int32_t width = ctx->width;
  if constexpr (known == day_known::unchecked) {
    // Only an unchecked record gets here with a negative width: nothing fits.
    if (width < 0) return RC_WIDTH_LOW;

    switch (core::guard_range(ctx, RANGE_KIND_DAYS)) {
      case RANGE_OUT: return RC_OUT_OF_RANGE;  // the guard wrote the stars
      case RANGE_MISSING: return RC_OK;        // the host wrote its text
      default: break;
    }
  }
  const double day_number = known == day_known::in_range ? *day_cell : *ctx->value;
  ctx->outlen = width;

  // zfmcymd's steps for a day number that the guard passed, so no NaN:
  // the cells year, month and day, tested for a NaN at once after zwekday,
  // so that no register holds a result across its call. A serial that is a
  // NaN leaves one in every cell, and zymdjul is not asked.
  double cells[3];  // year, month, day
  const double serial = zjuldat(&cells[0], &cells[1], &cells[2], day_number);
  if (!__builtin_isnan(serial)) {
    // The cells' address worked out again after zjuldat (measured 9
    // instructions per value with g++, 1 with clang).
    double* const year_cell = fresh_address(cells[0]);
    zymdjul(year_cell, year_cell + 1, year_cell + 2, serial);
  } else {
    cells[0] = cells[1] = cells[2] = serial;
  }
  const double weekday_number = zwekday(known == day_known::in_range ? *day_cell : day_number);
  const frame::name_entry name = weekday_entry(frame::walk_to_name_table(), weekday_number);
  const bool converted = core::host_named_date(cells[0], cells[1], cells[2]);
  if (!converted || name == nullptr) return show_stars(ctx);

  __builtin_memset(texts->weekday_name, 0, BLOCK);
  // A name that copy_name moves fits the buffer without a cut.
  static_assert(LONGEST_MOVED_NAME <= WEEKDAY_BUFFER);
  const int32_t name_length = name[0];
  if (name_is_moved(name_length)) {
    texts->weekday_name_length = name_length;
    copy_name(texts->weekday_name, name + 1, name_length);
  } else {
    // An empty name shows no weekday, a longer one does not fit the buffer.
    if (name_length == 0 || name_length > WEEKDAY_BUFFER) return show_stars(ctx);
    texts->weekday_name_length = name_length;
    copy_name(texts->weekday_name, name + 1, name_length);
  }

  if (width >= FIRST_COMPOSED_WIDTH) {
    weekday_words* words = &texts->words;
    // Zero up to the end of the year's first block, the last byte that a
    // text's first block holds; bytes behind it never decide a length.
    __builtin_memset(words, 0, offsetof(weekday_words, year_text) + BLOCK);
    zwrdmdy(words->month_text, words->day_text, words->year_text, cells[1], cells[2], cells[0]);
  }
  return TEXTS_READ;
}

}  // namespace weekday
