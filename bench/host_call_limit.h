// The host-call limit: what any module must pay through this host for one
// value. It calls the host's own routines directly, in the module's order
// and with the module's arguments, floors the day without a branch, and
// writes the field for the reference (English) names with the least code.
// What a module takes beyond it is its own cost.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "bench/floor_formatters.h"
#include "kelv/host_interface.h"
#include "host/refhost/reference_host.h"

namespace bench {

// The host's routines, read from its routine vectors once.
struct host_routines {
  double (*zday)(double);
  double (*zjuldat)(double*, double*, double*, double);
  void (*zymdjul)(double*, double*, double*, double);
  double (*zwekday)(double);
  void (*zwrdmdy)(char*, char*, char*, double, double, double);

  explicit host_routines(const host::reference_host& h)
      : zday(reinterpret_cast<decltype(zday)>(h.routine(VEC_DATE, RTN_ZDAY))),
        zjuldat(reinterpret_cast<decltype(zjuldat)>(h.routine(VEC_DATE, RTN_ZJULDAT))),
        zymdjul(reinterpret_cast<decltype(zymdjul)>(h.routine(VEC_DATE, RTN_ZYMDJUL))),
        zwekday(reinterpret_cast<decltype(zwekday)>(h.routine(VEC_DATE, RTN_ZWEKDAY))),
        zwrdmdy(reinterpret_cast<decltype(zwrdmdy)>(h.routine(VEC_DATE, RTN_ZWRDMDY))) {}
};

// floor(x / 86400) for a day in range: truncation, then one less where
// that rounded up, by a mask rather than a branch.
inline double branch_free_day(double x) {
  const __m128d q = _mm_set_sd(x / 86400.0);
  const __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(q));
  return _mm_cvtsd_f64(_mm_sub_sd(t, _mm_and_pd(_mm_cmplt_sd(q, t), _mm_set_sd(1.0))));
}

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// DTDATE at width 7: zday, then zjuldat and zymdjul on three cells.
struct limit_date {
  static constexpr int kWidth = 7;
  host_routines host;
  void operator()(double x, char* out) const {
    const double day = branch_free_day(x);
    const auto day_of_month = static_cast<int32_t>(host.zday(day));
    double cells[3];  // year, month, day
    host.zymdjul(&cells[0], &cells[1], &cells[2], host.zjuldat(&cells[0], &cells[1], &cells[2], day));
    std::memcpy(out, kDigitPairs + 2 * day_of_month, 2);
    std::memcpy(out + 2, kMonthAbbreviations[static_cast<int32_t>(cells[1]) - 1], 3);
    std::memcpy(out + 5, kDigitPairs + 2 * (static_cast<int32_t>(cells[0]) % 100), 2);
  }
};

// DTWKDATX at width 29: zjuldat and zymdjul, zwekday, then zwrdmdy with
// the month, day and year cells; weekday, day month year right-justified,
// built from its right end as the floor builds it, the day and year from
// the host's words.
struct limit_weekday_date {
  static constexpr int kWidth = 29;
  host_routines host;
  void operator()(double x, char* out) const {
    const double day = branch_free_day(x);
    double cells[3];  // year, month, day
    host.zymdjul(&cells[0], &cells[1], &cells[2], host.zjuldat(&cells[0], &cells[1], &cells[2], day));
    const auto weekday = static_cast<int32_t>(host.zwekday(day));
    char month_text[24], day_text[8], year_text[8];
    host.zwrdmdy(month_text, day_text, year_text, cells[1], cells[2], cells[0]);

    char text[16 + kWidth];
    std::memset(text, ' ', sizeof text);
    char* p = text + sizeof text - 4;  // the sample's years have four digits
    std::memcpy(p, year_text, 4);
    const right_aligned_name& month = kMonthNames[static_cast<int32_t>(cells[1]) - 1];
    std::memcpy(p - 1 - 16, month.slot, 16);
    p -= 1 + month.length + 1;
    const int32_t day_length = day_text[1] == '\0' ? 1 : 2;
    p -= day_length;
    std::memcpy(p, day_text, 2);  // its second byte, a NUL or a digit, is overwritten or wanted
    p[day_length] = ' ';
    *--p = ' ';
    *--p = ',';
    std::memcpy(p - 16, kWeekdayNames[weekday - 1].slot, 16);
    std::memcpy(out, text + 16, kWidth);
  }
};

}  // namespace bench
