// The host's calendar: day 0 is 1 January 1960; Gregorian, except that
// years divisible by 4000 are not leap years. Weekday 1 is Sunday.
//
// Years are counted from 1 March ("March years"), so that the leap day, when
// there is one, is the last day of its year. A 4000-year era starts on
// 1 March of a year divisible by 4000 and holds ten 400-year cycles; only the
// last of them misses its final day (29 February of the year divisible by
// 4000), so every date maps into an era by one division.
//
// The conversions from a day number are inline: the host's routines make
// one for every value a module formats.
#pragma once

#include <cstdint>

#include "kelv/host_interface.h"

namespace host {

struct civil_date {
  int64_t year;
  int32_t month;  // 1..12
  int32_t day;    // 1..31
};

namespace calendar {

inline constexpr int64_t DAYS_PER_YEAR = 365;
inline constexpr uint32_t DAYS_PER_400_YEARS = 146097;  // 400 * 365 + 97
inline constexpr int64_t YEARS_PER_ERA = 4000;
inline constexpr int64_t DAYS_PER_ERA = 10 * int64_t{DAYS_PER_400_YEARS} - 1;  // 1460969: year 4000 is common
// Days from 1 March of year 0 to 1 January 1960.
inline constexpr int64_t EPOCH_SHIFT = 715815;

// Floor division for a positive divisor.
constexpr int64_t floor_div(int64_t a, int64_t b) { return (a >= 0 ? a : a - (b - 1)) / b; }

}  // namespace calendar

bool is_leap_year(int64_t year);
int32_t days_in_month(int64_t year, int32_t month);

// Day number of a date (month 1 to 12, day 1 to 31). Inline, as parsing
// a date makes one for every value: once the era is known, the rest fits
// unsigned 32 bits, where each division by a constant is one product.
constexpr int64_t days_from_civil(civil_date date) {
  using namespace calendar;
  const int64_t y = date.month <= 2 ? date.year - 1 : date.year;  // March year
  const int64_t era = floor_div(y, YEARS_PER_ERA);
  const auto yoe = static_cast<uint32_t>(y - era * YEARS_PER_ERA);  // [0, 3999]
  const auto m = static_cast<uint32_t>(date.month);
  const uint32_t mp = m > 2 ? m - 3 : m + 9;                        // [0, 11], March = 0
  const uint32_t doy = (153 * mp + 2) / 5 + static_cast<uint32_t>(date.day) - 1;  // [0, 365]
  // Leap days of the March years before yoe: the Gregorian count; the one
  // that year 4000 misses would belong to March year 3999's successor.
  const uint32_t doe = yoe * static_cast<uint32_t>(DAYS_PER_YEAR) + yoe / 4 - yoe / 100 + yoe / 400 + doy;  // [0, 1460968]
  return era * DAYS_PER_ERA + doe - EPOCH_SHIFT;
}

// Date of day doe [0, 1460968] of the era that starts on 1 March of year
// era * 4000.
constexpr civil_date date_in_era(int64_t era, uint32_t doe) {
  using namespace calendar;
  // Up to its last day, 28 February of the year divisible by 4000, an era
  // is Gregorian, so centuries and then years follow as Euclidean affine
  // maps (Neri and Schneider): a quarter day per step keeps every leap day
  // exact, and one 64-bit product gives the year of the century and, in its
  // low half, the day of that March year.
  const uint32_t n1 = 4 * doe + 3;                                    // [3, 5843875]
  const uint32_t century = n1 / DAYS_PER_400_YEARS;                   // [0, 39]
  const uint32_t doce = n1 % DAYS_PER_400_YEARS / 4;                  // [0, 36524], day of the century
  const uint64_t p2 = uint64_t{2939745} * (4 * doce + 3);             // 2^32 * 4 / 1461 rounded up
  const auto yoce = static_cast<uint32_t>(p2 >> 32);                  // [0, 99]
  const uint32_t doy = static_cast<uint32_t>(p2) / 2939745 / 4;       // [0, 365], March = 0
  // Month and day of a March-year day: 2141/65536 is about 5/153, and
  // 197913 puts March at month 3.
  const uint32_t n3 = 2141 * doy + 197913;
  const uint32_t month_from_march = n3 >> 16;                         // [3, 14]
  const auto d = static_cast<int32_t>((n3 & 0xFFFF) / 2141 + 1);      // [1, 31]
  const bool january_or_february = doy >= 306;
  const auto m = static_cast<int32_t>(january_or_february ? month_from_march - 12 : month_from_march);
  const int64_t y = era * YEARS_PER_ERA + century * 100 + yoce + (january_or_february ? 1 : 0);
  return {y, m, d};
}

// Date of a day number.
constexpr civil_date civil_from_days(int64_t day) {
  using namespace calendar;
  const int64_t z = day + EPOCH_SHIFT;                                // days from 0000-03-01
  const int64_t era = floor_div(z, DAYS_PER_ERA);
  return date_in_era(era, static_cast<uint32_t>(z - era * DAYS_PER_ERA));
}

// The day numbers the routines convert: 1 January of year -999999 to
// 31 December of year 999999, far beyond the days the modules pass
// (-138061, 1582-01-01, to 6589335, 20000-12-31). The routines answer NaN
// outside them.
inline constexpr int64_t FIRST_SUPPORTED_DAY = -365957759;
inline constexpr int64_t LAST_SUPPORTED_DAY = 364526375;

// Date of a day from FIRST_SUPPORTED_DAY to LAST_SUPPORTED_DAY. Shifted by
// whole eras, its count z of days is not negative and below 2^30, where
// z * ceil(2^52 / DAYS_PER_ERA) >> 52 is z / DAYS_PER_ERA rounded down (it
// is while z times DAYS_PER_ERA * ceil(2^52 / DAYS_PER_ERA) - 2^52, which
// is less than DAYS_PER_ERA, stays below 2^52).
namespace calendar {
inline constexpr int64_t SUPPORTED_ERA_SHIFT = -floor_div(FIRST_SUPPORTED_DAY + EPOCH_SHIFT, DAYS_PER_ERA);  // 250
inline constexpr uint64_t SUPPORTED_Z_END = LAST_SUPPORTED_DAY + EPOCH_SHIFT + SUPPORTED_ERA_SHIFT * DAYS_PER_ERA + 1;
inline constexpr uint64_t ERA_RECIPROCAL = ((uint64_t{1} << 52) + DAYS_PER_ERA - 1) / DAYS_PER_ERA;  // ceil(2^52 / DAYS_PER_ERA)
static_assert(SUPPORTED_Z_END <= (uint64_t{1} << 30) && SUPPORTED_Z_END * DAYS_PER_ERA < (uint64_t{1} << 52));
}  // namespace calendar

constexpr civil_date civil_from_supported_day(int64_t day) {
  using namespace calendar;
  const auto z = static_cast<uint64_t>(day + EPOCH_SHIFT + SUPPORTED_ERA_SHIFT * DAYS_PER_ERA);  // [306, 730484440]
  const uint64_t era = z * ERA_RECIPROCAL >> 52;                                              // [0, 500]
  return date_in_era(static_cast<int64_t>(era) - SUPPORTED_ERA_SHIFT,
                     static_cast<uint32_t>(z - era * DAYS_PER_ERA));
}

// 1 (Sunday) .. 7 (Saturday).
constexpr int32_t weekday_from_days(int64_t day) {
  // Day 0 was a Friday (6); Sunday is 1.
  const int64_t r = day % 7;                         // [-6, 6]
  return static_cast<int32_t>((r + 7 + 5) % 7 + 1);  // [1, 7]
}

// The host routines as the routine vectors hold them: host_<service>, with
// the service's signature from the host interface's table.
extern "C" {
#define KELV_HOST_ROUTINE_DECLARATION(name, vector, routine, result, parameters, users) \
  result host_##name parameters;
KELV_HOST_SERVICES(KELV_HOST_ROUTINE_DECLARATION)
#undef KELV_HOST_ROUTINE_DECLARATION
}

}  // namespace host
