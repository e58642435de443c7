// What a user of the C library would write: gmtime_r and strftime, then
// the field's justification.
#pragma once

#include <cmath>
#include <cstring>
#include <ctime>

namespace bench {

// Host day 0 is 1 January 1960, 3653 days before the Unix epoch.
inline constexpr time_t kHostToUnixSeconds = 3653 * time_t{86400};

inline time_t unix_seconds(double x) { return static_cast<time_t>(std::floor(x)) - kHostToUnixSeconds; }

// DTWKDATX at width 29: "Monday, 9 March 2024" right-justified.
struct strftime_weekday_date {
  static constexpr int kWidth = 29;
  void operator()(double x, char* out) const {
    const time_t t = unix_seconds(x);
    struct tm tm;
    gmtime_r(&t, &tm);
    char text[64];
    const size_t n = strftime(text, sizeof text, "%A, %-d %B %Y", &tm);
    std::memset(out, ' ', kWidth - n);
    std::memcpy(out + kWidth - n, text, n);
  }
};

// DTDATE at width 7: "09Mar24".
struct strftime_date {
  static constexpr int kWidth = 7;
  void operator()(double x, char* out) const {
    const time_t t = unix_seconds(x);
    struct tm tm;
    gmtime_r(&t, &tm);
    char text[16];
    strftime(text, sizeof text, "%d%b%y", &tm);
    std::memcpy(out, text, kWidth);
  }
};

}  // namespace bench
