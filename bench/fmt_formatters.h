// What a user of {fmt} would write: gmtime_r for the calendar, {fmt}'s
// chrono specifiers for the names and the year. {fmt} has no day of month
// without padding, so the day goes in as an integer.
#pragma once

#include <ctime>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "bench/libc_formatters.h"

namespace bench {

struct fmt_weekday_date {
  static constexpr int kWidth = 29;
  void operator()(double x, char* out) const {
    const time_t t = unix_seconds(x);
    struct tm tm;
    gmtime_r(&t, &tm);
    char text[64];
    char* end = fmt::format_to(text, "{:%A}, {} {:%B %Y}", tm, tm.tm_mday, tm);
    fmt::format_to(out, "{:>29}", fmt::string_view(text, static_cast<size_t>(end - text)));
  }
};

struct fmt_date {
  static constexpr int kWidth = 7;
  void operator()(double x, char* out) const {
    const time_t t = unix_seconds(x);
    struct tm tm;
    gmtime_r(&t, &tm);
    fmt::format_to(out, "{:%d%b%y}", tm);
  }
};

}  // namespace bench
