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

#include "host/refhost/host_calendar.h"

namespace {

// The day and the year word of the same value, each checked to end in its
// 8-byte buffer; the pair of them joined by a blank.
std::string day_and_year_words(double x) {
  char month[24], day[8 + 8], year[8 + 8];
  std::memset(day, 0x5A, sizeof day);
  std::memset(year, 0x5A, sizeof year);
  host::host_zwrdmdy(month, day, year, 1, x, x);
  for (const char* text : {day, year}) {
    EXPECT_NE(std::memchr(text, 0, 8), nullptr) << x;
    EXPECT_EQ(text[8], '\x5A') << x;
  }
  return std::string(day) + " " + year;
}

TEST(HostWords, EveryIntegerAndFractionMatchesItsDecimalText) {
  auto twice = [](const std::string& text) { return text + " " + text; };
  for (int64_t v = -1200; v <= 12000; ++v) {
    const std::string expected = std::to_string(v);
    EXPECT_EQ(day_and_year_words(static_cast<double>(v)), twice(expected));
    // The fraction is dropped toward zero.
    const double fraction = v >= 0 ? 0.75 : -0.75;
    EXPECT_EQ(day_and_year_words(static_cast<double>(v) + fraction), twice(v == 0 ? "0" : expected)) << v;
  }
  for (const double x : {0.5, -0.5}) EXPECT_EQ(day_and_year_words(x), "0 0");
  EXPECT_EQ(day_and_year_words(9.999), "9 9");
  EXPECT_EQ(day_and_year_words(std::nextafter(100.0, 0.0)), "99 99");
  EXPECT_EQ(day_and_year_words(999.999), "999 999");
  EXPECT_EQ(day_and_year_words(9999.999), "9999 9999");
  EXPECT_EQ(day_and_year_words(std::nextafter(10000.0, 0.0)), "9999 9999");
  EXPECT_EQ(day_and_year_words(10000.0), "10000 10000");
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
