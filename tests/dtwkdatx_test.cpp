// The DTWKDATX format function through kelvanor's registration and the
// reference host: seconds to days, the record and the caller's value, the
// missing value, and the default width against strftime.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "core/fmtctx.h"
#include "frame/gcb_layout.h"
#include "host/refhost/host_calendar.h"
#include "tests/module_fixture.h"

namespace {

using kelv_test::bits_of;
using kelv_test::guarded_field;
using kelv_test::host_restorer;
using kelv_test::kOutlenUnset;
using kelv_test::make_record;
using kelv_test::visible;
using kelv_test::world;

using layout_fn = int32_t (*)(fmtctx*);

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDay = 86400.0;

// The format function as the host learns it from the registration.
layout_fn dtwkdatx() {
  const host::format_entry* format = world().kelvanor->find_format("DTWKDATX");
  return format ? reinterpret_cast<layout_fn>(format->function) : nullptr;
}
layout_fn zfmwkdx() { return world().kelvanor->function<layout_fn>("zfmwkdx"); }

using outcome = kelv_test::call_outcome;

outcome run(layout_fn f, double value, int32_t width, int32_t decimals = 0, uint8_t flags = FMT_VALIDATE) {
  return kelv_test::call_checked(f, value, width, decimals, flags);
}

uint8_t flags_for(int32_t width) { return width >= 3 && width <= 37 ? FMT_VALIDATE : 0; }

double seconds_of(int64_t year, int32_t month, int32_t day) {
  return static_cast<double>(host::days_from_civil({year, month, day})) * kDay;
}

TEST(Dtwkdatx, RegisteredWithItsWidths) {
  const host::format_entry* format = world().kelvanor->find_format("DTWKDATX");
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->min_width, 3);
  EXPECT_EQ(format->max_width, 37);
  EXPECT_EQ(format->default_width, 29);
  EXPECT_EQ(reinterpret_cast<void*>(format->function), world().kelvanor->symbol("zfmdtwk"));
}

// At every width, any second of a day shows as the swapped layout shows
// that day's number, with English and Dutch names.
TEST(Dtwkdatx, ShowsTheSwappedLayoutOfTheDay) {
  host_restorer restore;
  const double seconds[] = {seconds_of(2026, 3, 9) + 1, seconds_of(2026, 9, 30) + 86399, seconds_of(1582, 1, 1),
                            seconds_of(1776, 7, 4) + 43200.25, seconds_of(12345, 6, 7) + 7};
  for (const host::name_set* names : {&host::english_names(), &host::dutch_names()}) {
    world().host.use_names(*names);
    for (double x : seconds) {
      for (int32_t w = 0; w <= 45; ++w) {
        const outcome want = run(zfmwkdx(), std::floor(x / kDay), w, 0, flags_for(w));
        // Checked with 0 decimals, and unchecked with decimals that change nothing.
        for (const int32_t decimals : {0, 3}) {
          const outcome got = run(dtwkdatx(), x, w, decimals, decimals == 0 ? flags_for(w) : 0);
          EXPECT_EQ(got.status, want.status) << names->id << " x " << x << " width " << w << " decimals " << decimals;
          EXPECT_FIELD(got.text, want.text) << names->id << " x " << x << " width " << w << " decimals " << decimals;
          EXPECT_EQ(got.outlen, w);
        }
      }
    }
  }
  world().host.use_names(host::english_names());
  EXPECT_EQ(run(dtwkdatx(), seconds_of(2026, 3, 9) + 5000, 29).text, "         Monday, 9 March 2026");
  EXPECT_EQ(run(dtwkdatx(), seconds_of(2026, 3, 9), 17).text, "  Mon, 9 Mar 2026");
  EXPECT_EQ(run(dtwkdatx(), seconds_of(2026, 3, 9) + 86399.5, 8).text, "     Mon");
}

// Seconds fall on the day floor(x / 86400): toward minus infinity.
TEST(Dtwkdatx, SecondsFloorToDays) {
  const struct {
    double seconds;
    double day;
  } cases[] = {
      {0, 0},           {86399, 0},        {86399.999, 0},   {86400, 1},
      {-1, -1},         {-0.001, -1},      {-86400, -1},     {-86400.5, -2},
      {-11928470400.0, -138061},           {569318630399.0, 6589335},
      {1e9 + 0.5, std::floor((1e9 + 0.5) / kDay)},
  };
  for (const auto& c : cases) {
    const outcome got = run(dtwkdatx(), c.seconds, 29);
    const outcome want = run(zfmwkdx(), c.day, 29);
    EXPECT_EQ(got.status, RC_OK) << c.seconds;
    EXPECT_FIELD(got.text, want.text) << c.seconds;
  }
  // The last second of a day and the first of the next differ.
  EXPECT_NE(run(dtwkdatx(), -1, 29).text, run(dtwkdatx(), 0, 29).text);
  EXPECT_NE(run(dtwkdatx(), 86399, 29).text, run(dtwkdatx(), 86400, 29).text);
}

TEST(Dtwkdatx, SecondsOutsideTheRangeShowStars) {
  for (double x : {-11928470401.0, -11928470400.5, 569318630400.0, 1e300, -1e300, kInf, -kInf}) {
    for (int32_t w : {3, 9, 15, 29, 37}) {
      const outcome o = run(dtwkdatx(), x, w);
      EXPECT_EQ(o.status, RC_OUT_OF_RANGE) << x;
      EXPECT_EQ(o.text, std::string(static_cast<size_t>(w), '*')) << x;
      EXPECT_EQ(o.outlen, w);
    }
  }
}

TEST(Dtwkdatx, WidthAndDecimalsLimits) {
  const struct {
    int32_t width;
    int32_t decimals;
    uint8_t flags;
    int32_t status;
  } cases[] = {
      {2, 0, FMT_VALIDATE, RC_WIDTH_LOW},   {2, -1, FMT_VALIDATE, RC_WIDTH_LOW}, {38, 0, FMT_VALIDATE, RC_WIDTH_HIGH},
      {3, -1, FMT_VALIDATE, RC_DEC_LOW},    {3, 1, FMT_VALIDATE, RC_DEC_HIGH},   {37, 1, FMT_VALIDATE, RC_DEC_HIGH},
      {-3, 0, 0, RC_WIDTH_LOW},             {3, 0, FMT_VALIDATE, RC_OK},         {37, 0, FMT_VALIDATE, RC_OK},
      {29, 9, 0, RC_OK},                    {1, -4, 0, RC_OK},                   {38, 0, 0, RC_OK},
      // Width and decimals are tested as one word at first: a decimals half
      // that is not 0, or a width that wraps round, must still fail.
      {-3, 0, FMT_VALIDATE, RC_WIDTH_LOW},  {INT32_MIN, 0, 0, RC_WIDTH_LOW},     {3, INT32_MIN, FMT_VALIDATE, RC_DEC_LOW},
      {37, INT32_MAX, FMT_VALIDATE, RC_DEC_HIGH},
  };
  const double x = seconds_of(2026, 9, 30);
  for (const auto& c : cases) {
    for (double value : {x, kNaN}) {
      host::reset_missing_value_stats();
      const outcome o = run(dtwkdatx(), value, c.width, c.decimals, c.flags);
      if (c.status != RC_OK) {
        EXPECT_EQ(o.status, c.status) << "width " << c.width << " decimals " << c.decimals;
        EXPECT_TRUE(o.untouched);
        EXPECT_EQ(o.outlen, kOutlenUnset);
        EXPECT_EQ(host::missing_value_stats().calls, 0u);
      } else if (value == x) {
        EXPECT_EQ(o.status, RC_OK);
        // Decimals never change the text.
        EXPECT_EQ(o.text, run(zfmwkdx(), std::floor(x / kDay), c.width, 0, 0).text) << "width " << c.width;
      }
    }
  }
}

// A missing value goes to the host's routine with the record as the caller
// filled it, and that routine's status comes back.
const double* g_caller_value;
fmtctx g_seen_record;
int32_t probe_zfmmiss(fmtctx* ctx) {
  g_seen_record = *ctx;
  host::host_zfmmiss(ctx);
  return 0x1234;
}

TEST(Dtwkdatx, MissingValueGoesStraightToTheHost) {
  host_restorer restore;
  world().host.set_routine(VEC_SYSTEM, RTN_ZFMMISS, reinterpret_cast<void*>(&probe_zfmmiss));
  for (int32_t decimals : {0, 6}) {
    guarded_field field(29);
    double v = kNaN;
    fmtctx ctx = make_record(&v, field, 29, decimals, decimals == 0 ? FMT_VALIDATE : 0);
    const fmtctx original = ctx;
    EXPECT_EQ(dtwkdatx()(&ctx), 0x1234);
    // The routine saw the caller's record byte for byte.
    EXPECT_EQ(std::memcmp(&g_seen_record, &original, sizeof original), 0);
    EXPECT_EQ(g_seen_record.value, &v);
    EXPECT_FIELD(field.text(), std::string(28, ' ') + ".");
    EXPECT_TRUE(field.guards_intact());
    EXPECT_EQ(ctx.value, &v);
    EXPECT_TRUE(std::isnan(v));
  }
}

// While the layouts run, the caller's double keeps its bits: the day
// number reaches them through a cell of the format function.
uint64_t g_caller_bits_seen;
double g_day_seen;
double probe_zwekday(double day_number) {
  g_caller_bits_seen = bits_of(*g_caller_value);
  g_day_seen = day_number;
  return host::host_zwekday(day_number);
}

TEST(Dtwkdatx, CallersValueIsNeverWritten) {
  host_restorer restore;
  world().host.set_routine(VEC_DATE, RTN_ZWEKDAY, reinterpret_cast<void*>(&probe_zwekday));
  // The day number's bits too: -0.0 and a quotient that underflows to it
  // stay on day -0.0.
  for (double x : {seconds_of(2026, 3, 9) + 777.5, -86400.5, 0.0, -0.0, -1e-320, -1.0, 86399.999}) {
    double v = x;
    g_caller_value = &v;
    g_caller_bits_seen = ~bits_of(x);
    guarded_field field(29);
    fmtctx ctx = make_record(&v, field, 29);
    EXPECT_EQ(dtwkdatx()(&ctx), RC_OK);
    EXPECT_EQ(g_caller_bits_seen, bits_of(x)) << x;
    EXPECT_EQ(bits_of(g_day_seen), bits_of(std::floor(x / kDay))) << x;
    EXPECT_EQ(ctx.value, &v);
    EXPECT_EQ(bits_of(v), bits_of(x));
  }
}

// Every day from 1582 to 3999 at the default width, against the C
// library's proleptic Gregorian calendar and English names.
TEST(Dtwkdatx, DefaultWidthAgreesWithStrftime) {
  const int64_t first = host::days_from_civil({1582, 1, 1});
  const int64_t last = host::days_from_civil({3999, 12, 31});
  guarded_field field(29);
  int mismatches = 0;
  for (int64_t day = first; day <= last && mismatches < 10; ++day) {
    const int64_t second_of_day = (day * 7919) % 86400;  // a different second each day
    const int64_t second_of_day_pos = second_of_day < 0 ? second_of_day + 86400 : second_of_day;
    double v = static_cast<double>(day) * kDay + static_cast<double>(second_of_day_pos);
    fmtctx ctx = make_record(&v, field, 29);
    const int32_t status = dtwkdatx()(&ctx);

    const time_t t = static_cast<time_t>((day - kelv_test::kUnixEpochDay) * 86400 + second_of_day_pos);
    struct tm tm;
    ASSERT_NE(gmtime_r(&t, &tm), nullptr);
    char text[64];
    const size_t n = std::strftime(text, sizeof text, "%A, %-d %B %Y", &tm);
    const std::string want = std::string(29 - n, ' ') + std::string(text, n);
    if (status != RC_OK || field.text() != want) {
      ++mismatches;
      ADD_FAILURE() << "day " << day << ": " << visible(field.text()) << " want " << visible(want);
    }
  }
  EXPECT_TRUE(field.guards_intact());
  static_assert(sizeof(time_t) == 8);
}

}  // namespace
