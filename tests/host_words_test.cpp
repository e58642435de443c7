// The host's words and dates on the paths that skip the general work: the
// day and year words from the digit-pair table against std::to_string, and
// the dates of days asked in turn on several threads against the calendar.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/host_calendar.h"

namespace {

std::string year_word(double year) {
  char month[24], day[8], text[8 + 8];
  std::memset(text, 0x5A, sizeof text);
  host::host_zwrdmdy(month, day, text, 1, 1, year);
  EXPECT_NE(std::memchr(text, 0, 8), nullptr) << year;
  EXPECT_EQ(text[8], '\x5A') << year;
  return text;
}

TEST(HostWords, EveryIntegerAndFractionMatchesItsDecimalText) {
  for (int64_t v = -1200; v <= 12000; ++v) {
    const std::string expected = std::to_string(v);
    EXPECT_EQ(year_word(static_cast<double>(v)), expected);
    // The fraction is dropped toward zero.
    const double fraction = v >= 0 ? 0.75 : -0.75;
    EXPECT_EQ(year_word(static_cast<double>(v) + fraction), v == 0 ? "0" : expected) << v;
  }
  EXPECT_EQ(year_word(0.5), "0");
  EXPECT_EQ(year_word(-0.5), "0");
  EXPECT_EQ(year_word(9999.999), "9999");
  EXPECT_EQ(year_word(std::nextafter(10000.0, 0.0)), "9999");
  EXPECT_EQ(year_word(10000.0), "10000");
}

// Alternating days, on several threads at once: each routine answers for
// the day it is given, whatever the thread asked before.
TEST(HostWords, DatesOfAlternatingDaysOnManyThreads) {
  auto check = [](int64_t first, bool* ok) {
    for (int64_t step = 0; step < 20000; ++step) {
      const int64_t a = first + step * 37;
      const int64_t b = -a + 11;
      for (int64_t day : {a, a, b, a, b, b}) {
        const host::civil_date want = host::civil_from_days(day);
        double y = 0, m = 0, d = 0;
        host::host_zymdjul(&y, &m, &d, static_cast<double>(day));
        if (host::host_zday(static_cast<double>(day)) != want.day || y != static_cast<double>(want.year) ||
            m != want.month || d != want.day) {
          *ok = false;
          return;
        }
      }
    }
  };
  std::vector<std::thread> threads;
  bool ok[4] = {true, true, true, true};
  for (int t = 0; t < 4; ++t) threads.emplace_back(check, int64_t{-150000} + t * 1000, &ok[t]);
  for (std::thread& t : threads) t.join();
  for (bool each : ok) EXPECT_TRUE(each);
}

}  // namespace
