// The host's calendar in integer arithmetic. Day 0 is 1 January 1960; the
// calendar is Gregorian except that years divisible by 4000 are not leap
// years, so the cycle that repeats is 4000 years long.
//
// Years are counted from 1 March ("March years"), so that the leap day, when
// there is one, is the last day of its year. A 4000-year era starts on
// 1 March of a year divisible by 4000 and holds ten 400-year cycles; only the
// last of them misses its final day (29 February of the year divisible by
// 4000), so every date maps into an era by one division.
#include "host/host_calendar.h"

namespace host {
namespace {

constexpr int64_t kDaysPerYear = 365;
constexpr uint32_t kDaysPer400Years = 146097;                     // 400 * 365 + 97
constexpr int64_t kYearsPerEra = 4000;
constexpr int64_t kDaysPerEra = 10 * int64_t{kDaysPer400Years} - 1;  // 1460969: year 4000 is common
// Days from 1 March of year 0 to 1 January 1960.
constexpr int64_t kEpochShift = 715815;

// Floor division for a positive divisor.
constexpr int64_t floor_div(int64_t a, int64_t b) { return (a >= 0 ? a : a - (b - 1)) / b; }

// Day of the March year [0, 365] of month m [1, 12] and day d [1, 31].
constexpr int64_t day_of_march_year(int32_t m, int32_t d) {
  const int64_t mp = m > 2 ? m - 3 : m + 9;  // [0, 11], March = 0
  return (153 * mp + 2) / 5 + d - 1;         // [0, 365]
}

// Day of the era [0, 1460968] of March year yoe [0, 3999] and its day doy.
constexpr int64_t day_of_era(int64_t yoe, int64_t doy) {
  // Leap days of the March years before yoe: the Gregorian count; the one
  // that year 4000 misses would belong to March year 3999's successor.
  return yoe * kDaysPerYear + yoe / 4 - yoe / 100 + yoe / 400 + doy;
}

}  // namespace

bool is_leap_year(int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) && year % kYearsPerEra != 0;
}

int32_t days_in_month(int64_t year, int32_t month) {
  constexpr int32_t kCommonDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kCommonDays[month - 1];
}

int64_t days_from_civil(civil_date date) {
  const int64_t y = date.month <= 2 ? date.year - 1 : date.year;  // March year
  const int64_t era = floor_div(y, kYearsPerEra);
  const int64_t yoe = y - era * kYearsPerEra;                      // [0, 3999]
  const int64_t doe = day_of_era(yoe, day_of_march_year(date.month, date.day));  // [0, 1460968]
  return era * kDaysPerEra + doe - kEpochShift;
}

civil_date civil_from_days(int64_t day) {
  const int64_t z = day + kEpochShift;                                // days from 0000-03-01
  const int64_t era = floor_div(z, kDaysPerEra);
  const auto doe = static_cast<uint32_t>(z - era * kDaysPerEra);     // [0, 1460968]
  // Ten 400-year cycles make an era; only the last misses its final day.
  const uint32_t cycle = doe / kDaysPer400Years;                      // [0, 9]
  const uint32_t doc = doe - cycle * kDaysPer400Years;                // [0, 146096]
  // Within the cycle, centuries and then years as Euclidean affine maps
  // (Neri and Schneider): a quarter day per step keeps every leap day
  // exact, and one 64-bit product gives the year of the century and, in
  // its low half, the day of that March year.
  const uint32_t n1 = 4 * doc + 3;
  const uint32_t century = n1 / kDaysPer400Years;                     // [0, 3]
  const uint32_t doce = n1 % kDaysPer400Years / 4;                    // [0, 36524], day of the century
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
  const int64_t y = era * kYearsPerEra + cycle * 400 + century * 100 + yoce + (january_or_february ? 1 : 0);
  return {y, m, d};
}

int32_t weekday_from_days(int64_t day) {
  // Day 0 was a Friday (6); Sunday is 1.
  const int64_t r = day % 7;                         // [-6, 6]
  return static_cast<int32_t>((r + 7 + 5) % 7 + 1);  // [1, 7]
}

}  // namespace host
