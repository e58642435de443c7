// The host's calendar from a date to a day number, in integer arithmetic.
#include "host/refhost/host_calendar.h"

namespace host {
namespace {

using namespace calendar;

}  // namespace

bool is_leap_year(int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) && year % YEARS_PER_ERA != 0;
}

int32_t days_in_month(int64_t year, int32_t month) {
  constexpr int32_t kCommonDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kCommonDays[month - 1];
}

}  // namespace host
