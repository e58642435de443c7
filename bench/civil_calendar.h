// Calendar arithmetic of the floor formatters: the host's day numbers
// (day 0 is 1 January 1960, weekday 1 is Sunday) to and from civil dates,
// with the proleptic Gregorian rules, which agree with the host's calendar
// on every year that is not a multiple of 4000.
#pragma once

#include <cstdint>

namespace bench {

// Day 0 of the host is 3653 days before 1 January 1970; the civil
// algorithms below count from 1 March of year 0, 719468 days before 1970.
inline constexpr int64_t kHostDayToMarchZero = 719468 - 3653;
inline constexpr int64_t kDaysPer400Years = 146097;

struct civil {
  int64_t year;
  int32_t month;  // 1..12
  int32_t day;    // 1..31
};

constexpr civil civil_from_days(int64_t host_day) {
  const int64_t z = host_day + kHostDayToMarchZero;
  const int64_t era = (z >= 0 ? z : z - (kDaysPer400Years - 1)) / kDaysPer400Years;
  const int64_t doe = z - era * kDaysPer400Years;                            // [0, 146096]
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365], from 1 March
  const int64_t mp = (5 * doy + 2) / 153;                                     // [0, 11], March is 0
  const int32_t day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);     // [1, 31]
  const int32_t month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);      // [1, 12]
  return {yoe + era * 400 + (month <= 2), month, day};
}

constexpr int64_t days_from_civil(civil date) {
  const int64_t y = date.year - (date.month <= 2);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;                                                   // [0, 399]
  const int64_t mp = date.month > 2 ? date.month - 3 : date.month + 9;                 // [0, 11]
  const int64_t doy = (153 * mp + 2) / 5 + date.day - 1;                               // [0, 365]
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;                           // [0, 146096]
  return era * kDaysPer400Years + doe - kHostDayToMarchZero;
}

// 1 (Sunday) .. 7 (Saturday); day 0 was a Friday (6).
constexpr int32_t weekday_from_days(int64_t host_day) {
  const int64_t r = host_day % 7;
  return static_cast<int32_t>((r + 7 + 5) % 7 + 1);
}

static_assert(days_from_civil({1960, 1, 1}) == 0);
static_assert(days_from_civil({1970, 1, 1}) == 3653);
static_assert(civil_from_days(-1).year == 1959 && civil_from_days(-1).day == 31);
static_assert(weekday_from_days(0) == 6 && weekday_from_days(-6) == 7 && weekday_from_days(2) == 1);

}  // namespace bench
