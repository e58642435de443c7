// The host's calendar: day 0 is 1 January 1960; Gregorian, except that
// years divisible by 4000 are not leap years. Weekday 1 is Sunday.
#pragma once

#include <cstdint>

#include "core/fmtctx.h"

namespace host {

struct civil_date {
  int64_t year;
  int32_t month;  // 1..12
  int32_t day;    // 1..31
};

bool is_leap_year(int64_t year);
int32_t days_in_month(int64_t year, int32_t month);
int64_t days_from_civil(civil_date date);  // day number of a date
civil_date civil_from_days(int64_t day);   // date of a day number
int32_t weekday_from_days(int64_t day);    // 1 (Sunday) .. 7 (Saturday)

// The day numbers the routines convert: 1 January of year -999999 to
// 31 December of year 999999, far beyond the days the modules pass
// (-138061, 1582-01-01, to 6589335, 20000-12-31). The routines answer NaN
// outside them.
inline constexpr int64_t FIRST_SUPPORTED_DAY = -365957759;
inline constexpr int64_t LAST_SUPPORTED_DAY = 364526375;

// The host routines as the routine vectors hold them.
extern "C" {
double host_zday(double day_number);
double host_zjuldat(double* year, double* month, double* day, double day_number);
void host_zymdjul(double* year, double* month, double* day, double serial);
double host_zwekday(double day_number);
void host_zwrdmdy(char* month_text, char* day_text, char* year_text,
                  double month, double day, double year);
int32_t host_zfmmiss(fmtctx* ctx);
void host_xexit(int32_t code, int32_t zero);
}

}  // namespace host
