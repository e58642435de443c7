// What the library's tests share: an opened host that closes itself, and
// the fields the C library's strftime gives for each width of the formats.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "kelv/host_interface.h"
#include "kelv/kelv.h"

namespace libkelv_test {

// 1 January 1960 in Unix seconds.
inline constexpr double kHostEpochUnix = -315619200.0;
inline constexpr double kDay = 86400.0;

// A host that closes on leaving the scope; open() keeps the message.
struct opened_host {
  kelv_host* host = nullptr;
  kelv_status status = KELV_OK;
  std::string message;

  explicit opened_host(const char* path) {
    status = kelv_open(path, &host);
    if (status != KELV_OK) message = kelv_errmsg();
  }
  ~opened_host() { kelv_close(host); }
  opened_host(const opened_host&) = delete;
  opened_host& operator=(const opened_host&) = delete;
};

// The build's modules, through KELV_MODULE_PATH's absence: the library
// finds them beside itself.
inline const char* module_dir() { return KELV_TEST_MODULE_DIR; }

inline std::string pad_left(const std::string& text, int width) {
  return text.size() >= static_cast<size_t>(width) ? text : std::string(width - text.size(), ' ') + text;
}

inline std::string strftime_text(double unix_seconds, const char* format) {
  const auto t = static_cast<time_t>(std::floor(unix_seconds));
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  const size_t n = std::strftime(text, sizeof text, format, &tm);
  return std::string(text, n);
}

// DTWKDATX at width w with English names, for a date of a year 1000 to 9999.
inline std::string dtwkdatx_expected(double unix_seconds, int w) {
  const char* format = w <= 8    ? "%a"
                       : w <= 14 ? "%A"
                       : w <= 16 ? "%a, %-d %b %y"
                       : w <= 22 ? "%a, %-d %b %Y"
                       : w <= 28 ? "%A, %-d %b %Y"
                                 : "%A, %-d %B %Y";
  return pad_left(strftime_text(unix_seconds, format), w);
}

// DTDATE at width w: one blank in front at the even widths.
inline std::string dtdate_expected(double unix_seconds, int w) {
  const char* format = w == 5 ? "%d%b" : w == 6 ? " %d%b" : w == 7 ? "%d%b%y" : w == 8 ? " %d%b%y" : "%d%b%Y";
  return strftime_text(unix_seconds, format);
}

}  // namespace libkelv_test
