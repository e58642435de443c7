// Decimal digits by table lookup: "00" to "99" at twice the number, and a
// year's hundreds and last two digits from one multiplication.
#pragma once

#include <cstddef>
#include <cstdint>

namespace core {

inline constexpr char DIGIT_PAIR_TEXT[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
static_assert(sizeof DIGIT_PAIR_TEXT == 2 * 100 + 1);

// A year of 0 to 65535 times ceil(2^32 / 100): the product's high word is
// year / 100, and its low word is (year % 100) / 100 in units of 2^-32
// plus less than 2^12. Its top 7 bits are therefore floor(r * 128 / 100)
// for r = year % 100, a different number for each r (checked below for
// every such year): an index of the year's last two digits without a
// second multiplication.
inline constexpr uint32_t HUNDREDTH_SCALED = 42949673;
inline constexpr int FRACTION_INDEX_SHIFT = 25;
inline constexpr int FRACTION_INDEXES = 1 << (32 - FRACTION_INDEX_SHIFT);

// Both tables behind one address, so that one address serves the day and
// the year: the pair of n at twice n, and the pair of r at twice
// floor(r * 128 / 100).
struct digit_tables {
  char pairs[2 * 100];
  char by_fraction[2 * FRACTION_INDEXES];
};
constexpr digit_tables make_digit_tables() {
  digit_tables t{};
  for (int n = 0; n < 100; ++n) {
    for (int digit = 0; digit < 2; ++digit) {
      t.pairs[2 * n + digit] = t.by_fraction[2 * (n * FRACTION_INDEXES / 100) + digit] = DIGIT_PAIR_TEXT[2 * n + digit];
    }
  }
  return t;
}
inline constexpr digit_tables DIGITS = make_digit_tables();

inline void write_pair(char* p, const char* pair) { __builtin_memcpy(p, pair, 2); }

// Writes the two digits of n (0..99) at p.
inline void write_digit_pair(char* p, size_t n) { write_pair(p, DIGITS.pairs + 2 * n); }

// The years whose last two digits last_two_digits_pair gives, and those
// whose hundreds hundreds_pair gives as well.
inline constexpr int64_t LAST_TWO_DIGITS_LIMIT = 65536;
inline constexpr int64_t FIRST_FOUR_DIGIT_YEAR = 1000;
inline constexpr uint64_t FOUR_DIGIT_YEARS = 9000;

constexpr const char* hundreds_pair(uint32_t year) {
  return DIGITS.pairs + 2 * ((static_cast<uint64_t>(year) * HUNDREDTH_SCALED) >> 32);
}
constexpr const char* last_two_digits_pair(uint32_t year) {
  return DIGITS.by_fraction + 2 * static_cast<size_t>((year * HUNDREDTH_SCALED) >> FRACTION_INDEX_SHIFT);
}

constexpr bool year_pairs_exact() {
  for (uint32_t year = 0; year < LAST_TWO_DIGITS_LIMIT; ++year) {
    const char* low = last_two_digits_pair(year);
    if (low[0] != static_cast<char>('0' + year / 10 % 10) || low[1] != static_cast<char>('0' + year % 10)) return false;
    if (year < FIRST_FOUR_DIGIT_YEAR || year >= FIRST_FOUR_DIGIT_YEAR + FOUR_DIGIT_YEARS) continue;
    const char* high = hundreds_pair(year);
    if (high[0] != static_cast<char>('0' + year / 1000) || high[1] != static_cast<char>('0' + year / 100 % 10)) {
      return false;
    }
  }
  return true;
}
static_assert(year_pairs_exact());

}  // namespace core
