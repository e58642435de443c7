// The pieces that the month-year and day-month-year layouts write: the
// month abbreviation and the year in two or four positions.
#pragma once

#include <cstdint>

#include "core/digit_pairs.h"
#include "core/field_fill.h"
#include "core/field_text.h"
#include "core/truncation.h"
#include "frame/host_services.h"

namespace core {

inline constexpr int32_t MONTH_ABBREVIATION_LENGTH = 3;
inline constexpr int32_t SHORT_YEAR_DIGITS = 2;
inline constexpr int32_t LONG_YEAR_DIGITS = 4;
inline constexpr int64_t SHORT_YEAR_MODULUS = 100;

// Year cells that truncate to a 64-bit integer: [-2^63, 2^63).
inline constexpr double YEAR_CELL_LOW = -9223372036854775808.0;

// The year cell truncated toward zero into *year; false when no 64-bit
// integer holds it (NaN included).
inline bool year_of_cell(double year_cell, int64_t* year) {
  *year = truncate_to_int64(year_cell);
  return *year != INT64_MIN || year_cell == YEAR_CELL_LOW;
}

// Whether the name shows as MMM: not empty, and no NUL among the bytes
// that MMM takes, since a field never shows one.
inline bool abbreviation_shows(frame::name_entry name) {
  const int32_t taken = name[0] < MONTH_ABBREVIATION_LENGTH ? name[0] : MONTH_ABBREVIATION_LENGTH;
  if (taken == 0) return false;
  for (int32_t i = 1; i <= taken; ++i) {
    if (name[i] == '\0') return false;
  }
  return true;
}

// Whether a name of three characters or more, whose length byte says so,
// holds neither a NUL nor a byte from 0x80 on among its first three: then
// it shows as MMM, the usual kind. One test of the length byte and the
// three as a word, read only once the length byte says that the name
// reaches that far: the lowest NUL borrows when 1 is taken from each
// character, and so ends with its top bit set, as a byte from 0x80 on has
// it set already. A false answer says only that abbreviation_shows must
// decide.
inline bool usual_abbreviation(frame::name_entry name) {
  constexpr uint32_t CHARACTER_ONES = 0x01010100u, CHARACTER_TOPS = 0x80808000u;
  uint32_t bytes;
  __builtin_memcpy(&bytes, name, sizeof bytes);
  return (((bytes - CHARACTER_ONES) | bytes) & CHARACTER_TOPS) == 0;
}

// MMM: the name's first three characters as stored; a shorter name is
// padded with blanks rather than read past its end.
inline void write_month_abbreviation(char* p, frame::name_entry name) {
  if (name[0] >= MONTH_ABBREVIATION_LENGTH) {
    __builtin_memcpy(p, name + 1, MONTH_ABBREVIATION_LENGTH);
  } else {
    // One or two characters, each moved on its own: no call of a byte copy.
    static_assert(MONTH_ABBREVIATION_LENGTH == 3);
    p[0] = name[0] > 0 ? static_cast<char>(name[1]) : FIELD_BLANK;
    p[1] = name[0] > 1 ? static_cast<char>(name[2]) : FIELD_BLANK;
    p[2] = FIELD_BLANK;
  }
}

// A blank in the first year position becomes 0; no other position changes.
inline void zero_first_year_position(char* p) {
  if (*p == FIELD_BLANK) *p = '0';
}

// yy: a year above 100 reduced modulo 100; a year of exactly 100 is not
// reduced and shows as stars, like a negative year of two digits or more.
// Every year of the day range takes the pair of its last two digits.
inline constexpr int64_t FIRST_REDUCED_YEAR = SHORT_YEAR_MODULUS + 1;
inline void write_short_year(char* p, int64_t year) {
  if (truncation_within(year, FIRST_REDUCED_YEAR, LAST_TWO_DIGITS_LIMIT - FIRST_REDUCED_YEAR)) {
    write_pair(p, last_two_digits_pair(static_cast<uint32_t>(year)));
    return;
  }
  (void)wzclchr(year > SHORT_YEAR_MODULUS ? year % SHORT_YEAR_MODULUS : year, p, SHORT_YEAR_DIGITS);
  zero_first_year_position(p);
}

// yyyy: never reduced; a year of five characters or more shows as stars.
inline void write_long_year(char* p, int64_t year) {
  if (truncation_within(year, FIRST_FOUR_DIGIT_YEAR, FOUR_DIGIT_YEARS)) {
    const auto y = static_cast<uint32_t>(year);
    write_pair(p, hundreds_pair(y));
    write_pair(p + 2, last_two_digits_pair(y));
    return;
  }
  (void)wzclchr(year, p, LONG_YEAR_DIGITS);
  zero_first_year_position(p);
}

}  // namespace core
