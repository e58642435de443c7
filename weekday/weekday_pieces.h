// The pieces of a weekday date at one width: which part of each host text
// the layouts show.
#pragma once

#include <cstdint>

#include "weekday/text_blocks.h"
#include "weekday/weekday_texts.h"

namespace weekday {

// The widest width of each band in which a piece stays short.
inline constexpr int32_t LAST_SHORT_WEEKDAY_ALONE = 8;  // 3..8: weekday cut to 3 bytes
inline constexpr int32_t LAST_SHORT_YEAR = 16;          // 15..16: last 2 year characters
inline constexpr int32_t LAST_SHORT_WEEKDAY = 22;       // 15..22: weekday cut to 3 bytes
inline constexpr int32_t LAST_SHORT_MONTH = 28;         // 15..28: month cut to 3 bytes
inline constexpr int32_t SHORT_PIECE = 3;
inline constexpr int32_t SHORT_YEAR = 2;

// Bytes of the composition besides its pieces: ", " after the weekday, " "
// after the month, ", " after the day.
inline constexpr int32_t COMPOSITION_PUNCTUATION = 5;

// Each piece starts a stretch of texts that can be read as a block. Below
// FIRST_COMPOSED_WIDTH only the weekday piece is set.
struct weekday_pieces {
  const char* weekday;
  int32_t weekday_length;
  const char* month;
  int32_t month_length;
  const char* day;
  int32_t day_length;
  const char* year;      // the year piece; the layout may show fewer of its characters
  int32_t year_length;
  int32_t year_start;    // position of the year piece in the composition
  // No piece holds a blank or a comma: the swap then only moves them. A
  // quick test, which may also say false for pieces with other bytes at
  // most ',' or longer than a block.
  bool plain;
};

constexpr int32_t min_of(int32_t a, int32_t b) { return a < b ? a : b; }

// Which bytes of each text the layouts show at this width, and whether the
// pieces are plain.
[[gnu::always_inline]] inline weekday_pieces measure_pieces(const weekday_texts& texts, int32_t width) {
  weekday_pieces pieces;
  const int32_t name_length = texts.weekday_name_length;
  pieces.weekday = texts.weekday_name;
  if (width < FIRST_COMPOSED_WIDTH) {
    pieces.weekday_length = width <= LAST_SHORT_WEEKDAY_ALONE ? min_of(SHORT_PIECE, name_length) : name_length;
    pieces.month = pieces.day = pieces.year = nullptr;
    pieces.month_length = pieces.day_length = pieces.year_length = pieces.year_start = 0;
    pieces.plain = false;
    return pieces;
  }
  pieces.weekday_length = width <= LAST_SHORT_WEEKDAY ? min_of(SHORT_PIECE, name_length) : name_length;

  // Its first low byte, in the name or after it, decides only when it
  // lies within the piece.
  bool plain = first_low_byte(texts.weekday_name) >= pieces.weekday_length;

  const int32_t month_text_length = measure_text(texts.words.month_text, MONTH_TEXT_BUFFER, &plain);
  pieces.month = texts.words.month_text;
  pieces.month_length = width <= LAST_SHORT_MONTH ? min_of(SHORT_PIECE, month_text_length) : month_text_length;

  pieces.day = texts.words.day_text;
  pieces.day_length = measure_text(texts.words.day_text, DAY_TEXT_BUFFER, &plain);

  const int32_t year_text_length = measure_text(texts.words.year_text, YEAR_TEXT_BUFFER, &plain);
  const bool last_two = width <= LAST_SHORT_YEAR && year_text_length > SHORT_YEAR;
  pieces.year = last_two ? texts.words.year_text + year_text_length - SHORT_YEAR : texts.words.year_text;
  pieces.year_length = last_two ? SHORT_YEAR : year_text_length;
  pieces.year_start = pieces.weekday_length + pieces.month_length + pieces.day_length + COMPOSITION_PUNCTUATION;
  pieces.plain = plain;
  return pieces;
}

}  // namespace weekday
