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
  bool whole;            // every piece can be shown whole (see texts_are_whole)
};

constexpr int32_t min_of(int32_t a, int32_t b) { return a < b ? a : b; }

// The bands: how many bytes of each text a width shows, the weekday's
// alone (below FIRST_COMPOSED_WIDTH) and in a composition.
constexpr int32_t weekday_alone_length(int32_t width, int32_t name_length) {
  return width <= LAST_SHORT_WEEKDAY_ALONE ? min_of(SHORT_PIECE, name_length) : name_length;
}
constexpr int32_t weekday_piece_length(int32_t width, int32_t name_length) {
  return width <= LAST_SHORT_WEEKDAY ? min_of(SHORT_PIECE, name_length) : name_length;
}
constexpr int32_t month_piece_length(int32_t width, int32_t text_length) {
  return width <= LAST_SHORT_MONTH ? min_of(SHORT_PIECE, text_length) : text_length;
}
// The year piece is the text's last two characters in the narrowest band,
// else the whole text.
constexpr bool year_piece_is_last_two(int32_t width, int32_t text_length) {
  return width <= LAST_SHORT_YEAR && text_length > SHORT_YEAR;
}

// The pieces of a width from FIRST_COMPOSED_WIDTH on, from the lengths of
// the host's month, day and year texts; words is texts.words.
[[gnu::always_inline]] inline void set_composed_pieces(weekday_pieces* pieces, const weekday_texts& texts,
                                                       const weekday_words& words, int32_t width,
                                                       int32_t month_text_length, int32_t day_length,
                                                       int32_t year_text_length) {
  pieces->weekday = texts.weekday_name;
  pieces->weekday_length = weekday_piece_length(width, texts.weekday_name_length);
  pieces->month = words.month_text;
  pieces->month_length = month_piece_length(width, month_text_length);
  pieces->day = words.day_text;
  pieces->day_length = day_length;
  const bool last_two = year_piece_is_last_two(width, year_text_length);
  pieces->year = last_two ? words.year_text + year_text_length - SHORT_YEAR : words.year_text;
  pieces->year_length = last_two ? SHORT_YEAR : year_text_length;
  pieces->year_start = pieces->weekday_length + pieces->month_length + day_length + COMPOSITION_PUNCTUATION;
}

// Whether a piece of 0 to 2 * BLOCK bytes at `piece`, readable as two
// blocks, holds a NUL, which a field never shows.
// Only the blocks that the piece reaches into are read.
[[gnu::always_inline]] inline bool holds_nul(const char* piece, int32_t length) {
  uint64_t nul = byte_mask(piece, '\0');
  if (length > BLOCK) nul |= static_cast<uint64_t>(byte_mask(piece + BLOCK, '\0')) << BLOCK;
  return (nul & ((uint64_t{1} << length) - 1)) != 0;
}

// A composition shows every piece whole only when each word ended within
// its buffer, none is empty and the weekday piece holds no NUL (the words
// end at their first NUL, so they hold none). The name's own length was
// checked when it was read.
constexpr bool words_are_whole(int32_t month_text_length, int32_t day_length, int32_t year_text_length) {
  return month_text_length > 0 && month_text_length < MONTH_TEXT_BUFFER && day_length > 0 &&
         day_length < DAY_TEXT_BUFFER && year_text_length > 0 && year_text_length < YEAR_TEXT_BUFFER;
}

// Which bytes of each text the layouts show at this width, and whether
// they can be shown whole.
[[gnu::always_inline]] inline weekday_pieces measure_pieces(const weekday_texts& texts, int32_t width) {
  weekday_pieces pieces;
  if (width < FIRST_COMPOSED_WIDTH) {
    pieces.weekday = texts.weekday_name;
    pieces.weekday_length = weekday_alone_length(width, texts.weekday_name_length);
    pieces.month = pieces.day = pieces.year = nullptr;
    pieces.month_length = pieces.day_length = pieces.year_length = pieces.year_start = 0;
    pieces.whole = true;  // the weekday alone is cut at the width, and checked as it is written
    return pieces;
  }
  const int32_t month_text_length = measure_text(texts.words.month_text, MONTH_TEXT_BUFFER);
  const int32_t day_length = measure_text(texts.words.day_text, DAY_TEXT_BUFFER);
  const int32_t year_text_length = measure_text(texts.words.year_text, YEAR_TEXT_BUFFER);
  set_composed_pieces(&pieces, texts, texts.words, width, month_text_length, day_length, year_text_length);
  pieces.whole = words_are_whole(month_text_length, day_length, year_text_length) &&
                 !holds_nul(pieces.weekday, pieces.weekday_length);
  return pieces;
}

}  // namespace weekday
