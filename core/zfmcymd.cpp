// zfmcymd: year, month and day of a day number, from the host's calendar.
#include "core/date_layouts.h"
#include "frame/host_services.h"

int32_t zfmcymd(double* year, double* month, double* day, double day_number) {
  if (__builtin_isnan(day_number)) return -1;  // the cells stay as they were
  const double serial = zjuldat(year, month, day, day_number);
  if (__builtin_isnan(serial)) return -1;
  zymdjul(year, month, day, serial);
  // The host marks a cell it could not fill with a NaN.
  if (__builtin_isnan(*year) || __builtin_isnan(*month) || __builtin_isnan(*day)) return -1;
  return 1;
}
