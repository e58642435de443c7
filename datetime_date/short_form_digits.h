// The digit pairs of DTDATE's short form: a day of month and a year's
// hundreds and last two digits, each by one table lookup.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/digit_pairs.h"

namespace datetime_date {

// A year of 0 to 65535 times ceil(2^32 / 100): the product's high word is
// year / 100, and its low word is (year % 100) / 100 in units of 2^-32
// plus less than 2^12. Its top 7 bits are therefore floor(r * 128 / 100)
// for r = year % 100, a different number for each r (checked for every
// such year): an index of the year's last two digits without a second
// multiplication.
inline constexpr uint32_t HUNDREDTH_SCALED = 42949673;
inline constexpr int FRACTION_INDEX_SHIFT = 25;
inline constexpr int FRACTION_INDEXES = 1 << (32 - FRACTION_INDEX_SHIFT);

// The digit pairs of the short form by two indexes from one base address,
// so that one address serves the day and the year: core::DIGIT_PAIRS, and
// the pair of r at twice floor(r * 128 / 100).
struct digit_tables {
  char pairs[2 * 100];
  char by_fraction[2 * FRACTION_INDEXES];
};
constexpr digit_tables make_digit_tables() {
  digit_tables t{};
  for (int n = 0; n < 100; ++n) {
    for (int digit = 0; digit < 2; ++digit) {
      t.pairs[2 * n + digit] = t.by_fraction[2 * (n * FRACTION_INDEXES / 100) + digit] =
          core::DIGIT_PAIRS[2 * n + digit];
    }
  }
  return t;
}
inline constexpr digit_tables DIGITS = make_digit_tables();

inline void write_pair(char* p, const char* pair) { __builtin_memcpy(p, pair, 2); }
inline const char* hundreds_pair(const digit_tables* t, uint32_t year) {
  return t->pairs + 2 * ((static_cast<uint64_t>(year) * HUNDREDTH_SCALED) >> 32);
}
inline const char* last_two_digits_pair(const digit_tables* t, uint32_t year) {
  return t->by_fraction + 2 * static_cast<size_t>((year * HUNDREDTH_SCALED) >> FRACTION_INDEX_SHIFT);
}

// Every four-digit year, the ones the short form writes, gets its own
// hundreds and last two digits.
constexpr bool year_pairs_exact() {
  for (uint32_t year = 1000; year <= 9999; ++year) {
    const char* low = DIGITS.by_fraction + 2 * ((year * HUNDREDTH_SCALED) >> FRACTION_INDEX_SHIFT);
    const char* high = DIGITS.pairs + 2 * ((static_cast<uint64_t>(year) * HUNDREDTH_SCALED) >> 32);
    const auto digit = [year](uint32_t scale) { return static_cast<char>('0' + year / scale % 10); };
    if (low[0] != digit(10) || low[1] != digit(1) || high[0] != digit(1000) || high[1] != digit(100)) return false;
  }
  return true;
}
static_assert(year_pairs_exact());

}  // namespace datetime_date
