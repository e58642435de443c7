// The host's calendar for callers that turn their own dates into the
// host's day numbers.
#include <string>

#include "host/libkelv/failure.h"
#include "host/refhost/host_calendar.h"
#include "kelv/kelv.h"

namespace {

// Years this far from 0 keep every day number well inside 64 bits.
constexpr int64_t kFarthestYear = 1000000000;
constexpr int kMonths = 12;
constexpr int kShortestMonth = 28;

}  // namespace

extern "C" {

int kelv_days_in_month(int64_t year, int month) {
  return month >= 1 && month <= kMonths ? host::days_in_month(year, month) : 0;
}

kelv_status kelv_day_number(int64_t year, int month, int day, int64_t* days) {
  if (days == nullptr) return libkelv::fail(KELV_ERR_ARGUMENT, "kelv_day_number: a null days pointer");
  if (year < -kFarthestYear || year > kFarthestYear) {
    return libkelv::fail(KELV_ERR_ARGUMENT, "year " + std::to_string(year) + " is beyond +-" +
                                                std::to_string(kFarthestYear));
  }
  if (month < 1 || month > kMonths) {
    return libkelv::fail(KELV_ERR_ARGUMENT, "month " + std::to_string(month) + " is not in 1..12");
  }
  // Every month has its 28th day: only later days ask for its length.
  if (day < 1 || (day > kShortestMonth && day > host::days_in_month(year, month))) {
    const int last = host::days_in_month(year, month);
    return libkelv::fail(KELV_ERR_ARGUMENT, "day " + std::to_string(day) + " is not in 1.." + std::to_string(last) +
                                                " of month " + std::to_string(month) + " of " + std::to_string(year));
  }
  *days = host::days_from_civil({year, month, day});
  return KELV_OK;
}

}  // extern "C"
