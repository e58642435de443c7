// What a host sees of the record while a format call has lent it out: every
// host routine that a road calls looks at the record's value, the double it
// addresses and the caller's own double, on every road of both formats.
// DTWKDATX points value at a day cell of its own and never writes the
// caller's double; DTDATE keeps value and puts the day number into the
// caller's double; a missing value reaches the host with the record as the
// caller filled it; and after every call the record and the double are the
// caller's again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/fmtctx.h"
#include "frame/gcb_layout.h"
#include "host/refhost/host_calendar.h"
#include "tests/module_fixture.h"

namespace {

using kelv_test::bits_of;
using kelv_test::format_call;
using kelv_test::guarded_field;
using kelv_test::make_record;
using kelv_test::world;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One look at the record from inside a host routine.
struct sight {
  std::string routine;
  const double* value;    // the record's value
  uint64_t value_bits;    // the double it addresses
  uint64_t caller_bits;   // the caller's own double
};

struct watch_state {
  const fmtctx* ctx = nullptr;
  const double* caller = nullptr;
  std::vector<sight> seen;
  bool five_digit_year = false;  // zymdjul answers a year that DTDATE writes out of line
};
watch_state g_watch;

void look(const char* routine) {
  g_watch.seen.push_back({routine, g_watch.ctx->value, bits_of(*g_watch.ctx->value), bits_of(*g_watch.caller)});
}

double probe_zday(double day) {
  look("zday");
  return host::host_zday(day);
}
double probe_zjuldat(double* y, double* m, double* d, double day) {
  look("zjuldat");
  return host::host_zjuldat(y, m, d, day);
}
void probe_zymdjul(double* y, double* m, double* d, double serial) {
  look("zymdjul");
  host::host_zymdjul(y, m, d, serial);
  if (g_watch.five_digit_year) *y = 12345.0;
}
double probe_zwekday(double day) {
  look("zwekday");
  return host::host_zwekday(day);
}
void probe_zwrdmdy(char* month, char* day, char* year, double m, double d, double y) {
  look("zwrdmdy");
  host::host_zwrdmdy(month, day, year, m, d, y);
}
int32_t probe_zfmmiss(fmtctx* ctx) {
  look("zfmmiss");
  return host::host_zfmmiss(ctx);
}

enum class format { dtwkdatx, dtdate };

format_call function_of(format f) {
  const host::format_entry* entry = f == format::dtwkdatx ? world().kelvanor->find_format("DTWKDATX")
                                                          : world().kelvamit->find_format("DTDATE");
  return entry ? reinterpret_cast<format_call>(entry->function) : nullptr;
}

// A road through one format: the record that takes it and the host
// routines that it calls, in their order.
struct road {
  const char* what;
  format f;
  double x;
  int32_t width;
  int32_t decimals;
  uint8_t flags;
  bool five_digit_year;
  std::vector<std::string> routines;
};

const double kMonday = kelv_test::seconds_of_day(kelv_test::gregorian_day(2026, 3, 9)) + 777.5;
const double kBeforeDayZero = -86400.5;  // day -2
const std::vector<std::string> kWeekdayAlone = {"zjuldat", "zymdjul", "zwekday"};
const std::vector<std::string> kComposed = {"zjuldat", "zymdjul", "zwekday", "zwrdmdy"};
const std::vector<std::string> kDayMonthYear = {"zday", "zjuldat", "zymdjul"};
const std::vector<std::string> kMissing = {"zfmmiss"};

const road kRoads[] = {
    {"DTWKDATX in range, composed", format::dtwkdatx, kMonday, 29, 0, FMT_VALIDATE, false, kComposed},
    {"DTWKDATX in range, weekday alone", format::dtwkdatx, kMonday, 9, 0, FMT_VALIDATE, false, kWeekdayAlone},
    {"DTWKDATX before day 0", format::dtwkdatx, kBeforeDayZero, 17, 0, FMT_VALIDATE, false, kComposed},
    {"DTWKDATX unchecked with decimals", format::dtwkdatx, kMonday, 40, 7, 0, false, kComposed},
    {"DTWKDATX missing value", format::dtwkdatx, kNaN, 29, 0, FMT_VALIDATE, false, kMissing},
    {"DTWKDATX out of range", format::dtwkdatx, 1e300, 29, 0, FMT_VALIDATE, false, {}},
    {"DTWKDATX out of range, unchecked", format::dtwkdatx, -kInf, 15, 3, 0, false, {}},
    {"DTDATE short form", format::dtdate, kMonday, 7, 0, FMT_VALIDATE, false, kDayMonthYear},
    {"DTDATE short form before day 0", format::dtdate, kBeforeDayZero, 9, 0, FMT_VALIDATE, false, kDayMonthYear},
    {"DTDATE short form, a five-digit year", format::dtdate, kMonday, 9, 0, FMT_VALIDATE, true, kDayMonthYear},
    {"DTDATE general road, unchecked width", format::dtdate, kMonday, 11, 0, 0, false, kDayMonthYear},
    {"DTDATE general road, decimals", format::dtdate, kMonday, 6, 4, 0, false, kDayMonthYear},
    {"DTDATE missing value", format::dtdate, kNaN, 7, 0, FMT_VALIDATE, false, kMissing},
    {"DTDATE out of range", format::dtdate, -1e300, 7, 0, FMT_VALIDATE, false, {}},
    {"DTDATE out of range, unchecked", format::dtdate, kInf, 10, 2, 0, false, {}},
};

TEST(RecordDuringCall, EveryRoutineOfEveryRoadSeesTheRecordAsLentOut) {
  kelv_test::host_restorer restore;
  host::reference_host& h = world().host;
  h.set_routine(VEC_DATE, RTN_ZDAY, reinterpret_cast<void*>(&probe_zday));
  h.set_routine(VEC_DATE, RTN_ZJULDAT, reinterpret_cast<void*>(&probe_zjuldat));
  h.set_routine(VEC_DATE, RTN_ZYMDJUL, reinterpret_cast<void*>(&probe_zymdjul));
  h.set_routine(VEC_DATE, RTN_ZWEKDAY, reinterpret_cast<void*>(&probe_zwekday));
  h.set_routine(VEC_DATE, RTN_ZWRDMDY, reinterpret_cast<void*>(&probe_zwrdmdy));
  h.set_routine(VEC_SYSTEM, RTN_ZFMMISS, reinterpret_cast<void*>(&probe_zfmmiss));

  for (const road& r : kRoads) {
    SCOPED_TRACE(r.what);
    const format_call f = function_of(r.f);
    ASSERT_NE(f, nullptr);
    guarded_field field(r.width);
    double v = r.x;
    fmtctx ctx = make_record(&v, field, r.width, r.decimals, r.flags);
    g_watch = {};
    g_watch.ctx = &ctx;
    g_watch.caller = &v;
    g_watch.five_digit_year = r.five_digit_year;
    (void)f(&ctx);

    std::vector<std::string> called;
    for (const sight& s : g_watch.seen) called.push_back(s.routine);
    EXPECT_EQ(called, r.routines);
    const uint64_t day_bits = bits_of(std::floor(r.x / 86400.0));
    for (const sight& s : g_watch.seen) {
      SCOPED_TRACE(s.routine);
      EXPECT_EQ(s.caller_bits, r.f == format::dtdate && !std::isnan(r.x) ? day_bits : bits_of(r.x))
          << "the caller's double";
      if (std::isnan(r.x)) {
        EXPECT_EQ(s.value, &v) << "a missing value reaches the host in the caller's record";
        EXPECT_EQ(s.value_bits, bits_of(r.x));
      } else if (r.f == format::dtwkdatx) {
        EXPECT_NE(s.value, &v) << "value points at the format's own day cell";
        EXPECT_NE(s.value, nullptr);
        EXPECT_EQ(s.value_bits, day_bits) << "the day cell holds the day number";
      } else {
        EXPECT_EQ(s.value, &v) << "value stays the caller's address";
        EXPECT_EQ(s.value_bits, day_bits);
      }
    }
    EXPECT_EQ(ctx.value, &v) << "the caller's address is back";
    EXPECT_EQ(bits_of(v), bits_of(r.x)) << "the caller's bits are back";
    EXPECT_TRUE(field.guards_intact());
  }
}

}  // namespace
