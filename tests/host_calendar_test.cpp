// The host's calendar: every day the modules can pass, its edges, and a
// comparison with the proleptic Gregorian calendar of <chrono>.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "host/refhost/host_calendar.h"

namespace {

using host::civil_date;

constexpr int64_t kFirstModuleDay = -138061;  // 1582-01-01
constexpr int64_t kLastModuleDay = 6589335;   // 20000-12-31
constexpr int64_t kUnixEpochDay = 3653;       // 1970-01-01

bool same_date(const civil_date& a, const civil_date& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

std::string text(const civil_date& d) {
  return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}

civil_date next_date(civil_date d) {
  if (++d.day > host::days_in_month(d.year, d.month)) {
    d.day = 1;
    if (++d.month > 12) {
      d.month = 1;
      ++d.year;
    }
  }
  return d;
}

// Walks day by day from 1582-01-01: each day's date is the successor of the
// day before, converts back to its day number, and the weekday advances by
// one. The routines, given the same day number as a double, agree.
TEST(HostCalendar, EveryDayTheModulesPassFollowsFromTheOneBefore) {
  civil_date expected{1582, 1, 1};
  int32_t weekday = host::weekday_from_days(kFirstModuleDay);
  size_t failures = 0;
  for (int64_t day = kFirstModuleDay; day <= kLastModuleDay && failures < 10; ++day) {
    const civil_date date = host::civil_from_days(day);
    const auto x = static_cast<double>(day);
    double y = 0, m = 0, d = 0;
    host::host_zymdjul(&y, &m, &d, host::host_zjuldat(&y, &m, &d, x));
    const bool ok = same_date(date, expected) && host::days_from_civil(date) == day &&
                    host::weekday_from_days(day) == weekday && y == static_cast<double>(date.year) &&
                    m == date.month && d == date.day && host::host_zday(x) == date.day &&
                    host::host_zwekday(x) == weekday;
    if (!ok) {
      ADD_FAILURE() << "day " << day << ": " << text(date) << ", expected " << text(expected) << " weekday "
                    << weekday << ", got " << host::weekday_from_days(day) << " / routines " << y << "-" << m << "-"
                    << d << " zday " << host::host_zday(x) << " zwekday " << host::host_zwekday(x);
      ++failures;
    }
    expected = next_date(expected);
    weekday = weekday % 7 + 1;
  }
  EXPECT_TRUE(same_date(host::civil_from_days(kLastModuleDay), civil_date{20000, 12, 31}));
}

struct edge_case {
  civil_date date;
  int64_t day;
  int32_t weekday;
};

const edge_case kEdges[] = {
    {{1582, 1, 1}, kFirstModuleDay, 6},  // a Friday, like day 0
    {{1959, 12, 31}, -1, 5},
    {{1960, 1, 1}, 0, 6},
    {{1970, 1, 1}, kUnixEpochDay, 5},
    {{2000, 1, 1}, 14610, 7},
    {{2000, 3, 1}, 14670, 4},
    {{20000, 12, 31}, kLastModuleDay, 3},
};

TEST(HostCalendar, KnownDays) {
  for (const edge_case& c : kEdges) {
    SCOPED_TRACE(text(c.date));
    EXPECT_EQ(host::days_from_civil(c.date), c.day);
    EXPECT_TRUE(same_date(host::civil_from_days(c.day), c.date)) << text(host::civil_from_days(c.day));
    EXPECT_EQ(host::weekday_from_days(c.day), c.weekday);
  }
}

TEST(HostCalendar, LeapYearsSkipEveryFourThousandth) {
  struct leap_case {
    int64_t year;
    bool leap;
  };
  const leap_case cases[] = {{1582, false}, {1600, true},  {1700, false}, {1900, false}, {1996, true},
                             {2000, true},  {2100, false}, {2400, true},  {3600, true},  {4000, false},
                             {4004, true},  {4400, true},  {8000, false}, {12000, false}, {16000, false},
                             {19996, true}, {20000, false}, {0, false},   {-4000, false}, {-400, true},
                             {-4, true},    {-100, false}};
  for (const leap_case& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(host::is_leap_year(c.year), c.leap);
    EXPECT_EQ(host::days_in_month(c.year, 2), c.leap ? 29 : 28);
    // The calendar itself agrees: 28 February is followed by 29 February
    // exactly in leap years.
    const int64_t feb28 = host::days_from_civil({c.year, 2, 28});
    const civil_date after = host::civil_from_days(feb28 + 1);
    EXPECT_EQ(after.month, c.leap ? 2 : 3);
    EXPECT_EQ(after.day, c.leap ? 29 : 1);
    EXPECT_EQ(host::days_from_civil({c.year + 1, 1, 1}) - host::days_from_civil({c.year, 1, 1}), c.leap ? 366 : 365);
  }
  EXPECT_EQ(host::days_in_month(2024, 0), 0);
  EXPECT_EQ(host::days_in_month(2024, 13), 0);
}

// <chrono> counts the Gregorian calendar without the 4000-year rule; from
// 4000-02-29 on, its date for one of our day numbers is ahead by the leap
// days that our calendar skips.
TEST(HostCalendar, AgreesWithProlepticGregorianUpToTheSkippedLeapDays) {
  using namespace std::chrono;
  const int64_t last = host::days_from_civil({9999, 12, 31});
  int64_t skipped = 0;
  size_t failures = 0;
  for (int64_t day = kFirstModuleDay; day <= last && failures < 10; ++day) {
    year_month_day g{sys_days{days{day - kUnixEpochDay + skipped}}};
    if (g.month() == February && g.day() == std::chrono::day{29} && static_cast<int>(g.year()) % 4000 == 0) {
      ++skipped;
      g = year_month_day{sys_days{days{day - kUnixEpochDay + skipped}}};
    }
    const civil_date expected{static_cast<int>(g.year()), static_cast<int32_t>(static_cast<unsigned>(g.month())),
                              static_cast<int32_t>(static_cast<unsigned>(g.day()))};
    const civil_date date = host::civil_from_days(day);
    if (!same_date(date, expected)) {
      ADD_FAILURE() << "day " << day << ": " << text(date) << ", <chrono> says " << text(expected);
      ++failures;
    }
    if (skipped == 0 && failures < 10) {
      const unsigned wd = weekday{sys_days{days{day - kUnixEpochDay}}}.c_encoding();  // 0 = Sunday
      if (host::weekday_from_days(day) != static_cast<int32_t>(wd) + 1) {
        ADD_FAILURE() << "day " << day << ": weekday " << host::weekday_from_days(day) << ", <chrono> " << wd + 1;
        ++failures;
      }
    }
  }
  EXPECT_EQ(skipped, 2) << "4000-02-29 and 8000-02-29";
}

// Far beyond the modules' days the calendar still round-trips, up to the
// edges of what the routines convert.
TEST(HostCalendar, SupportedRangeRoundTripsToItsEdges) {
  EXPECT_EQ(host::FIRST_SUPPORTED_DAY, host::days_from_civil({-999999, 1, 1}));
  EXPECT_EQ(host::LAST_SUPPORTED_DAY, host::days_from_civil({999999, 12, 31}));
  // The routines, which take shorter roads for the days they convert,
  // agree with the calendar there too, up to the last supported day.
  auto check = [](int64_t day) {
    const civil_date date = host::civil_from_days(day);
    ASSERT_EQ(host::days_from_civil(date), day) << text(date);
    ASSERT_GE(date.day, 1);
    ASSERT_LE(date.day, host::days_in_month(date.year, date.month)) << text(date);
    const auto x = static_cast<double>(day);
    double y = 0, m = 0, d = 0;
    host::host_zymdjul(&y, &m, &d, x);
    ASSERT_TRUE(y == static_cast<double>(date.year) && m == date.month && d == date.day && host::host_zday(x) == d)
        << day << ": " << text(date) << ", routines " << y << "-" << m << "-" << d;
    ASSERT_EQ(host::host_zwekday(x), host::weekday_from_days(day)) << day;
  };
  for (int64_t day = host::FIRST_SUPPORTED_DAY; day <= host::LAST_SUPPORTED_DAY; day += 997) check(day);
  for (int64_t offset = 0; offset < 8; ++offset) {
    check(host::FIRST_SUPPORTED_DAY + offset);
    check(host::LAST_SUPPORTED_DAY - offset);
  }
  // Every era starts on 1 March of a year divisible by 4000.
  for (int64_t year = -996000; year <= 996000; year += 4000) {
    check(host::days_from_civil({year, 3, 1}) - 1);
    check(host::days_from_civil({year, 3, 1}));
  }
  // Each step across the boundary of two eras is one day.
  for (int64_t year : {-4000, 0, 4000, 8000}) {
    EXPECT_EQ(host::days_from_civil({year, 3, 1}) - host::days_from_civil({year - 1, 12, 31}),
              31 + (host::is_leap_year(year) ? 29 : 28) + 1);
  }
}

}  // namespace
