// The host's calendar from a date to a day number, in integer arithmetic.
#include "host/refhost/host_calendar.h"

namespace host {
namespace {

using namespace calendar;

// Day of the March year [0, 365] of month m [1, 12] and day d [1, 31].
constexpr int64_t day_of_march_year(int32_t m, int32_t d) {
  const int64_t mp = m > 2 ? m - 3 : m + 9;  // [0, 11], March = 0
  return (153 * mp + 2) / 5 + d - 1;         // [0, 365]
}

// Day of the era [0, 1460968] of March year yoe [0, 3999] and its day doy.
constexpr int64_t day_of_era(int64_t yoe, int64_t doy) {
  // Leap days of the March years before yoe: the Gregorian count; the one
  // that year 4000 misses would belong to March year 3999's successor.
  return yoe * DAYS_PER_YEAR + yoe / 4 - yoe / 100 + yoe / 400 + doy;
}

}  // namespace

bool is_leap_year(int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) && year % YEARS_PER_ERA != 0;
}

int32_t days_in_month(int64_t year, int32_t month) {
  constexpr int32_t kCommonDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kCommonDays[month - 1];
}

int64_t days_from_civil(civil_date date) {
  const int64_t y = date.month <= 2 ? date.year - 1 : date.year;  // March year
  const int64_t era = floor_div(y, YEARS_PER_ERA);
  const int64_t yoe = y - era * YEARS_PER_ERA;                     // [0, 3999]
  const int64_t doe = day_of_era(yoe, day_of_march_year(date.month, date.day));  // [0, 1460968]
  return era * DAYS_PER_ERA + doe - EPOCH_SHIFT;
}

}  // namespace host
