// zfmcymd: year, month and day of a day number, from the host's calendar.
#include "core/range_guard.h"

int32_t zfmcymd(double* year, double* month, double* day, double day_number) {
  return core::calendar_date(year, month, day, day_number);
}
