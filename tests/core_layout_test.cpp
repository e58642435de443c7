// The width-and-decimals check, the range guard and the day-month-year and
// month-year layouts, called through both modules' exports with a
// reference host (and, where it matters, a host that misbehaves).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/fmtctx.h"
#include "frame/gcb_layout.h"
#include "host/refhost/host_calendar.h"
#include "tests/module_fixture.h"

namespace {

using kelv_test::bits_of;
using kelv_test::guarded_field;
using kelv_test::kOutlenUnset;
using kelv_test::make_record;
using kelv_test::visible;
using kelv_test::world;

using layout_fn = int32_t (*)(fmtctx*);
using guard_fn = int32_t (*)(fmtctx*, int32_t);
using cymd_fn = int32_t (*)(double*, double*, double*, double);

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// The range is half open: this day passes the guard and anything below it, even by half a day,
// fails. The second-based kinds use the same limits times 86400, so -138061 days becomes
// -11928470400 seconds in kGuardCases.
constexpr double kFirstDay = -138061.0;  // 1 January 1582
// The last accepted day is 6589335, and any fraction of it still passes, such as 6589335.5. In
// seconds the limit is 6589336 * 86400 = 569318630400.
constexpr double kDayLimit = 6589336.0;  // first day past the range

// Day numbers count from 1 January 1960, which is day 0; 31 December 1959 is day -1, as kDateCases
// shows.
int64_t day_of(int64_t y, int m, int d) { return kelv_test::gregorian_day(y, m, d); }

// The list is a function-local static, so world() is first asked for its modules when a test runs,
// not while globals are being set up. The order matters: tests that name modules()[1] mean
// kelvamit.
const host::loaded_module* const* modules() {
  static const host::loaded_module* list[] = {world().kelvanor.get(), world().kelvamit.get()};
  return list;
}
// Must match the length of the list in modules(), since the loops index that list up to this
// count.
constexpr int kModuleCount = 2;

// Uses EXPECT because a gtest ASSERT cannot return from a function that has a result. A missing
// export therefore comes back as null, and callers assert on it themselves before they call
// through it.
template <typename T>
T export_of(const host::loaded_module* m, const char* name) {
  T f = m->function<T>(name);
  EXPECT_NE(f, nullptr) << m->path() << " does not export " << name;
  return f;
}

using outcome = kelv_test::call_outcome;
using kelv_test::stars;

// By default a record is checked and has 0 decimals. Tests that want to get past the
// width-and-decimals check pass flags of 0.
outcome run(layout_fn f, double value, int32_t width, int32_t decimals = 0, uint8_t flags = FMT_VALIDATE) {
  return kelv_test::call_checked(f, value, width, decimals, flags);
}

// Takes months counted from 1, so month 2 reads months[1] and gives "Feb". The English set is used
// whatever names the host currently holds.
std::string month_abbreviation(int month) { return host::english_names().months[month - 1].substr(0, 3); }

// What the host's missing-value routine writes for a record of this width
// (with decimals 0), and the outlen it leaves, starting from kOutlenUnset.
outcome host_missing_text(int32_t width) {
  guarded_field field(width);
  double v = kNaN;
  fmtctx ctx = make_record(&v, field, width, 0);
  // Calls the host routine directly, without going through a module, so the result can serve as
  // the expected text for what the modules pass on.
  const int32_t status = host::host_zfmmiss(&ctx);
  return {status, field.text(), ctx.outlen, field.text().find(guarded_field::kUnwritten) == std::string::npos,
          field.untouched()};
}

// zfmdtda at noon of a day, widths 5 to 9: the day-month-year layout's
// text through DTDATE's own code for the widths it registers.
constexpr int32_t kDtdateMaxWidth = 9;
// Guards the zfmdtda comparisons in loops over both modules, because run_dtdate looks the routine
// up in kelvamit and nowhere else.
bool has_dtdate(const host::loaded_module* m) { return m == world().kelvamit.get(); }
// The value is a second count, and noon keeps it half a day away from either neighbour. Day -1
// becomes -86400 + 43200 = -43200, which a conversion that truncates toward zero would wrongly
// place on day 0.
outcome run_dtdate(double day, int32_t width, int32_t decimals = 0, uint8_t flags = FMT_VALIDATE) {
  static const auto zfmdtda = export_of<layout_fn>(world().kelvamit.get(), "zfmdtda");
  return run(zfmdtda, day * kelv_test::kSecondsPerDay + kelv_test::kSecondsPerDay / 2, width, decimals, flags);
}

// DTDATE's records by both roads: checked with 0 decimals, and unchecked
// with decimals other than 0.
struct dtdate_record {
  // Nonzero decimals are paired with a clear FMT_VALIDATE below.
  int32_t decimals;
  uint8_t flags;
};
// The checked record is used up to kDtdateMaxWidth. The unchecked one also goes to widths 10 and
// 11, so loops over these records must choose their widths by the flags.
const dtdate_record kDtdateRecords[] = {{0, FMT_VALIDATE}, {4, 0}};

// ---- A host that can be told to misbehave ---------------------------------

struct tampering {
  // A default tampering changes nothing. The test tables fill this struct by position, as
  // juldat_nan, year, month, day, day_of_month, so reordering the members would silently change
  // what those rows mean.
  bool juldat_nan = false;
  // An empty optional keeps the host's own value. Zero is a real override, which is how month 0 is
  // produced.
  std::optional<double> year, month, day;  // cells after zymdjul
  std::optional<double> day_of_month;      // zday's result
};
// Global because the host stores plain function pointers, which leave the replacement routines no
// other place to find their instructions.
tampering g_tamper;
// Neither the fixture nor the routines reset the counters; a test that reads them must zero them
// just before the call it measures.
int g_juldat_calls = 0;  // calls of the host's zjuldat and zymdjul
int g_ymdjul_calls = 0;

// A failing zjuldat that has filled the cells first: only its result says
// that the date is lost.
double tampered_zjuldat(double* y, double* m, double* d, double day_number) {
  ++g_juldat_calls;
  const double serial = host::host_zjuldat(y, m, d, day_number);
  if (!g_tamper.juldat_nan) return serial;
  // Fills the cells with the correct date, so a layout that ignored the NaN result would print a
  // plausible text and fail the test. The host routine is called directly, so g_ymdjul_calls does
  // not count it.
  host::host_zymdjul(y, m, d, serial);
  return kNaN;
}
void tampered_zymdjul(double* y, double* m, double* d, double serial) {
  ++g_ymdjul_calls;
  // The host must write first and the overrides follow, otherwise it would overwrite them. Cells
  // without an override keep the true date.
  host::host_zymdjul(y, m, d, serial);
  if (g_tamper.year) *y = *g_tamper.year;
  if (g_tamper.month) *m = *g_tamper.month;
  if (g_tamper.day) *d = *g_tamper.day;
}
double tampered_zday(double day_number) {
  // Tests whether an override is present, not its value, so an override of 0.0 is still returned.
  return g_tamper.day_of_month ? *g_tamper.day_of_month : host::host_zday(day_number);
}

// Every test here runs with the three date routines replaced. With an empty g_tamper they just
// forward to the host, so tests of ordinary dates need no setup of their own.
class Layouts : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before the routines are installed, so no test begins with overrides left over from
    // another.
    g_tamper = {};
    host::reference_host& h = world().host;
    h.set_routine(VEC_DATE, RTN_ZJULDAT, reinterpret_cast<void*>(&tampered_zjuldat));
    h.set_routine(VEC_DATE, RTN_ZYMDJUL, reinterpret_cast<void*>(&tampered_zymdjul));
    h.set_routine(VEC_DATE, RTN_ZDAY, reinterpret_cast<void*>(&tampered_zday));
    host::reset_missing_value_stats();
  }
  // world() outlives a single test, so a disabled walk has to be switched back on here even when a
  // test stops early at an ASSERT.
  void TearDown() override {
    g_tamper = {};
    world().host.disable_walk(false);
  }
  // As a fixture member it is constructed before SetUp installs the routines and destroyed after
  // TearDown has run.
  kelv_test::host_restorer restorer_;
};

// ---- The width-and-decimals check ---------------------------------------------

struct check_case {
  const char* function;
  int32_t width;
  int32_t decimals;
  uint8_t flags;
  // RC_OK means only that the check lets the record through; the test then looks at the result for
  // the ordinary day and not for the NaN or the infinity.
  int32_t expected;  // a failing status, or RC_OK when the record passes
};

// The rows pin the accepted limits: widths 5 to 11 with decimals 0 to 8 for zfmdate, widths 5 to 7
// with decimals 0 to 6 for zfmmony. Width is tested before decimals, so width 4 with decimals -1
// reports the width. Flags 0x81 are checked while 0x80 and 0xFE are not, because the lowest bit
// decides.
const check_case kCheckCases[] = {
    {"zfmdate", 4, 0, FMT_VALIDATE, RC_WIDTH_LOW},
    {"zfmdate", 12, 0, FMT_VALIDATE, RC_WIDTH_HIGH},
    {"zfmdate", 5, -1, FMT_VALIDATE, RC_DEC_LOW},
    {"zfmdate", 5, 9, FMT_VALIDATE, RC_DEC_HIGH},
    {"zfmdate", 4, -1, FMT_VALIDATE, RC_WIDTH_LOW},   // the first failing test decides
    {"zfmdate", 12, 9, FMT_VALIDATE, RC_WIDTH_HIGH},
    {"zfmdate", 11, -1, FMT_VALIDATE, RC_DEC_LOW},
    {"zfmdate", kIntMin, kIntMax, FMT_VALIDATE, RC_WIDTH_LOW},
    {"zfmdate", kIntMax, 0, FMT_VALIDATE, RC_WIDTH_HIGH},
    {"zfmdate", 7, kIntMin, FMT_VALIDATE, RC_DEC_LOW},
    {"zfmdate", 7, kIntMax, FMT_VALIDATE, RC_DEC_HIGH},
    {"zfmdate", 0, 0, 0xFF, RC_WIDTH_LOW},            // other bits change nothing
    {"zfmdate", 5, 8, FMT_VALIDATE, RC_OK},
    {"zfmdate", 11, 0, FMT_VALIDATE, RC_OK},
    {"zfmdate", 7, 9, 0xFE, RC_OK},                   // FMT_VALIDATE clear: nothing tested
    {"zfmdate", 7, -1, 0x00, RC_OK},
    {"zfmmony", 4, 0, FMT_VALIDATE, RC_WIDTH_LOW},
    {"zfmmony", 8, 0, FMT_VALIDATE, RC_WIDTH_HIGH},
    {"zfmmony", 5, -1, FMT_VALIDATE, RC_DEC_LOW},
    {"zfmmony", 5, 7, FMT_VALIDATE, RC_DEC_HIGH},
    {"zfmmony", 4, 7, FMT_VALIDATE, RC_WIDTH_LOW},
    {"zfmmony", 8, -1, 0x81, RC_WIDTH_HIGH},
    {"zfmmony", 5, 6, FMT_VALIDATE, RC_OK},
    {"zfmmony", 7, 0, FMT_VALIDATE, RC_OK},
    {"zfmmony", 6, 7, 0x80, RC_OK},
};

TEST_F(Layouts, CheckRejectsBeforeAnythingIsReadOrWritten) {
  const double day = static_cast<double>(day_of(2005, 2, 4));
  for (int i = 0; i < kModuleCount; ++i) {
    for (const check_case& c : kCheckCases) {
      const auto f = export_of<layout_fn>(modules()[i], c.function);
      ASSERT_NE(f, nullptr);
      // The NaN and the infinity show that the check comes before the range guard. If the guard
      // ran first, they would leave the host's text or stars in the field instead of an untouched
      // one.
      for (double value : {day, kNaN, kInf}) {
        SCOPED_TRACE(modules()[i]->path() + " " + c.function + " width " + std::to_string(c.width) + " decimals " +
                     std::to_string(c.decimals) + " flags " + std::to_string(c.flags) + " value " +
                     std::to_string(value));
        // The count is cleared for each call so that the zero expected below speaks of this record
        // alone.
        host::reset_missing_value_stats();
        const outcome o = run(f, value, c.width, c.decimals, c.flags);
        if (c.expected != RC_OK) {
          EXPECT_EQ(o.status, c.expected);
          // The field starts out filled with 0x7E bytes, so finding nothing else in it means that
          // the layout wrote nothing.
          EXPECT_EQ(o.text.find_first_not_of('\x7E'), std::string::npos) << "field written: " << visible(o.text);
          EXPECT_EQ(o.outlen, kOutlenUnset);
          EXPECT_EQ(host::missing_value_stats().calls, 0u) << "a rejected missing value reached the host";
        } else if (value == day) {
          EXPECT_EQ(o.status, RC_OK);
          EXPECT_EQ(o.outlen, c.width);
          // The opposite test for an accepted record: a leftover 0x7E would be a position the
          // layout skipped.
          EXPECT_EQ(o.text.find('\x7E'), std::string::npos) << visible(o.text);
        }
      }
    }
  }
}

// ---- The range guard ------------------------------------------------------------

struct guard_case {
  // Kind 1 is measured in days, kinds 2 and 3 in seconds. Other kinds have no range, so even an
  // infinity passes with them.
  int32_t kind;
  double value;
  int32_t expected;  // 0 in range or untested, 1 out of range
};

// nextafter gives the closest double on the wanted side of a limit, so a wrong choice between <
// and <= shows up. The same number can change sides with the kind: 6589336 is one past the end as
// a day but early in the range as a second count.
const guard_case kGuardCases[] = {
    {1, kFirstDay, 0},
    {1, 6589335.5, 0},
    {1, 0.0, 0},
    {1, -0.0, 0},
    {1, std::nextafter(kDayLimit, 0.0), 0},
    {1, -138061.5, 1},
    {1, std::nextafter(kFirstDay, -kInf), 1},
    {1, kDayLimit, 1},
    {1, kInf, 1},
    {1, -kInf, 1},
    {1, 569318630400.0, 1},  // a second count is far out of the day range
    {2, -11928470400.0, 0},
    {2, std::nextafter(569318630400.0, 0.0), 0},
    {2, 569318630400.0, 1},
    {2, std::nextafter(-11928470400.0, -kInf), 1},
    {2, kDayLimit, 0},
    {2, kInf, 1},
    {3, -11928470400.0, 0},
    {3, 569318630400.0, 1},
    {3, -kInf, 1},
    {0, kInf, 0},
    {0, -1e300, 0},
    {4, -kInf, 0},
    {4, 1e300, 0},
    {-1, kInf, 0},
    {kIntMin, kInf, 0},
    {kIntMax, -kInf, 0},
};

TEST_F(Layouts, GuardFillsStarsOnlyOutsideTheRangeOfItsKind) {
  for (int i = 0; i < kModuleCount; ++i) {
    const auto zdatrng = export_of<guard_fn>(modules()[i], "zdatrng");
    ASSERT_NE(zdatrng, nullptr);
    for (const guard_case& c : kGuardCases) {
      // A width of 1 and a width of 37 lie outside what the layouts accept. The guard fills
      // whatever width the record states and does not apply the layout limits.
      for (int32_t width : {5, 1, 37}) {
        SCOPED_TRACE(modules()[i]->path() + " kind " + std::to_string(c.kind) + " value " +
                     std::to_string(c.value) + " width " + std::to_string(width));
        guarded_field field(width);
        double v = c.value;
        fmtctx ctx = make_record(&v, field, width, 3);
        EXPECT_EQ(zdatrng(&ctx, c.kind), c.expected);
        EXPECT_TRUE(field.guards_intact());
        EXPECT_EQ(ctx.decimals, 3);
        // Compares bit patterns because == treats -0.0 and 0.0 as equal, and the table has a row
        // for -0.0.
        EXPECT_EQ(bits_of(v), bits_of(c.value));
        // Only the out-of-range result writes the field and sets outlen. For a value in range the
        // guard must leave both alone, since the caller has yet to write its text.
        if (c.expected == 1) {
          EXPECT_EQ(field.text(), stars(width));
          EXPECT_EQ(ctx.outlen, width);
        } else {
          EXPECT_TRUE(field.untouched());
          EXPECT_EQ(ctx.outlen, kOutlenUnset);
        }
      }
    }
  }
}

TEST_F(Layouts, GuardWritesNothingForAnEmptyOrNegativeWidth) {
  const auto zdatrng = export_of<guard_fn>(modules()[1], "zdatrng");
  ASSERT_NE(zdatrng, nullptr);
  for (int32_t width : {0, -1, kIntMin}) {
    SCOPED_TRACE(width);
    // The field has no bytes of its own, so a single star written for these widths would land in
    // the guard bytes.
    guarded_field field(0);
    double v = kInf;
    fmtctx ctx = make_record(&v, field, width);
    EXPECT_EQ(zdatrng(&ctx, 1), 1);
    EXPECT_TRUE(field.guards_intact());
    // outlen takes the width as it stands, negative values included, and the result is still 1
    // although no star fits.
    EXPECT_EQ(ctx.outlen, width);
  }
}

TEST_F(Layouts, GuardHandsEveryNaNToTheHostWithDecimalsZero) {
  // Covers both signs and a signaling NaN, so a guard that recognised just one bit pattern would
  // be caught.
  const double nans[] = {kNaN, -kNaN, std::numeric_limits<double>::signaling_NaN()};
  for (int i = 0; i < kModuleCount; ++i) {
    const auto zdatrng = export_of<guard_fn>(modules()[i], "zdatrng");
    ASSERT_NE(zdatrng, nullptr);
    // Kinds 0 and 4 have no range, yet their NaNs must reach the host too, so the missing-value
    // test cannot depend on the kind.
    for (int32_t kind : {0, 1, 2, 3, 4}) {
      for (double nan : nans) {
        SCOPED_TRACE(modules()[i]->path() + " kind " + std::to_string(kind));
        host::reset_missing_value_stats();
        guarded_field field(7);
        double v = nan;
        fmtctx ctx = make_record(&v, field, 7, 5);
        // The third result of the guard, beside 0 for go on and 1 for stars: the host has already
        // written the field.
        EXPECT_EQ(zdatrng(&ctx, kind), 2);
        // Copied before host_missing_text below runs the same host routine, so that extra call
        // cannot disturb the numbers checked here.
        const host::missing_value_calls stats = host::missing_value_stats();
        EXPECT_EQ(stats.calls, 1u);
        EXPECT_EQ(stats.last_decimals, 0) << "the host must see decimals 0";
        EXPECT_EQ(ctx.decimals, 5) << "the caller's decimals come back";
        const outcome expected = host_missing_text(7);
        EXPECT_EQ(field.text(), expected.text);
        EXPECT_EQ(ctx.outlen, expected.outlen);
        EXPECT_TRUE(field.guards_intact());
        // A NaN is unequal to itself under ==, so only its bits can show that the value was left
        // unchanged.
        EXPECT_EQ(bits_of(v), bits_of(nan));
      }
    }
  }
}

// ---- zfmdate and zfmmony on the host's calendar ---------------------------------

// The text of zfmdate at width w from its pieces.
std::string date_text(int32_t w, const std::string& dd, const std::string& mmm, const std::string& yy,
                      const std::string& yyyy) {
  // Widths 6, 8 and 10 are the next narrower text with one leading blank, so 4 February 2005 gives
  // "04Feb05" at 7 and " 04Feb05" at 8. The pieces must be 2, 3, 2 and 4 characters long for the
  // text to fill the width.
  switch (w) {
    case 5: return dd + mmm;
    case 6: return " " + dd + mmm;
    case 7: return dd + mmm + yy;
    case 8: return " " + dd + mmm + yy;
    case 9: return dd + mmm + yyyy;
    case 10: return " " + dd + mmm + yyyy;
    case 11: return dd + "-" + mmm + "-" + yyyy;
  }
  // Reached for widths without a layout. It matches no real text, so a wrong width in a test fails
  // instead of passing by chance.
  return "?";
}

// The text of zfmmony at width w.
std::string month_year_text(int32_t w, const std::string& mmm, const std::string& yy, const std::string& yyyy) {
  // Width 5 gives "Feb05", width 6 " Feb05" and width 7 "Feb2005"; unlike the date text, the wider
  // year starts at 7.
  return w == 5 ? mmm + yy : w == 6 ? " " + mmm + yy : mmm + yyyy;
}

struct date_case {
  // A day number, which the tests pass to zfmdate and zfmmony directly and which run_dtdate turns
  // into seconds for zfmdtda.
  double day;
  const char* dd;
  int month;
  const char* yy;
  const char* yyyy;
};

// The rows cover a leap day, century years, both signs of zero and both ends of the range. On the
// last day the year 20000 still gives "00" in two digits, as 20000 mod 100 is 0, but does not fit
// four positions and becomes stars.
const date_case kDateCases[] = {
    {static_cast<double>(day_of(2005, 2, 4)), "04", 2, "05", "2005"},
    {static_cast<double>(day_of(1999, 12, 31)), "31", 12, "99", "1999"},
    {static_cast<double>(day_of(2000, 1, 9)), "09", 1, "00", "2000"},
    {static_cast<double>(day_of(2100, 3, 10)), "10", 3, "00", "2100"},
    {static_cast<double>(day_of(2024, 2, 29)), "29", 2, "24", "2024"},
    {static_cast<double>(day_of(3999, 12, 31)), "31", 12, "99", "3999"},
    {0.0, "01", 1, "60", "1960"},
    {-0.0, "01", 1, "60", "1960"},
    {-1.0, "31", 12, "59", "1959"},
    {kFirstDay, "01", 1, "82", "1582"},
    {kDayLimit - 1.0, "31", 12, "00", "****"},  // 31 December 20000: five digits
};

TEST_F(Layouts, DateAndMonthYearAtEveryWidth) {
  for (int i = 0; i < kModuleCount; ++i) {
    const auto zfmdate = export_of<layout_fn>(modules()[i], "zfmdate");
    const auto zfmmony = export_of<layout_fn>(modules()[i], "zfmmony");
    ASSERT_TRUE(zfmdate && zfmmony);
    for (const date_case& c : kDateCases) {
      const std::string mmm = month_abbreviation(c.month);
      for (int32_t w = 5; w <= 11; ++w) {
        SCOPED_TRACE(modules()[i]->path() + " day " + std::to_string(c.day) + " width " + std::to_string(w));
        const outcome o = run(zfmdate, c.day, w);
        EXPECT_EQ(o.status, RC_OK);
        EXPECT_FIELD(o.text, date_text(w, c.dd, mmm, c.yy, c.yyyy));
        EXPECT_EQ(o.outlen, w);
        // The same day given as seconds must produce the same text, which ties DTDATE's own code
        // to the zfmdate layout.
        if (has_dtdate(modules()[i]) && w <= kDtdateMaxWidth) {
          const outcome f = run_dtdate(c.day, w);
          EXPECT_EQ(f.status, RC_OK);
          EXPECT_FIELD(f.text, date_text(w, c.dd, mmm, c.yy, c.yyyy));
          EXPECT_EQ(f.outlen, w);
        }
        if (w <= 7) {
          const outcome m = run(zfmmony, c.day, w);
          EXPECT_EQ(m.status, RC_OK);
          EXPECT_FIELD(m.text, month_year_text(w, mmm, c.yy, c.yyyy));
          EXPECT_EQ(m.outlen, w);
        }
      }
    }
  }
}

TEST_F(Layouts, EveryDayOfAMonthAndEveryMonthName) {
  const auto zfmdate = export_of<layout_fn>(modules()[1], "zfmdate");
  ASSERT_NE(zfmdate, nullptr);
  for (int d = 1; d <= 31; ++d) {
    // Starts from a one-character string because adding two chars would be integer arithmetic. Day
    // 9 gives "09" and day 31 gives "31".
    const std::string dd = std::string(1, static_cast<char>('0' + d / 10)) + static_cast<char>('0' + d % 10);
    const outcome o = run(zfmdate, static_cast<double>(day_of(2005, 1, d)), 7);
    EXPECT_EQ(o.text, dd + "Jan05");
  }
  for (int m = 1; m <= 12; ++m) {
    const outcome o = run(zfmdate, static_cast<double>(day_of(1987, m, 15)), 11);
    EXPECT_EQ(o.text, "15-" + month_abbreviation(m) + "-1987");
  }
}

TEST_F(Layouts, DecimalsZeroToEightLeaveTheTextAlone) {
  const auto zfmdate = export_of<layout_fn>(modules()[1], "zfmdate");
  ASSERT_NE(zfmdate, nullptr);
  const double day = static_cast<double>(day_of(2005, 2, 4));
  // Runs over all the decimals the check accepts. Width 11 is used since it shows every part of
  // the date.
  for (int32_t decimals = 0; decimals <= 8; ++decimals) {
    EXPECT_EQ(run(zfmdate, day, 11, decimals).text, "04-Feb-2005") << decimals;
  }
}

// Years the day range cannot reach, from a host that reports them.
struct year_case {
  // Put into the year cell after the host has written it. The day passed in stays an ordinary one,
  // so the range guard lets the call through.
  double year_cell;
  const char* yy;    // two-digit form
  const char* yyyy;  // four-digit form
};

// The two-digit form takes the remainder by 100 for years above 100: 101 gives 01, while 100 keeps
// three digits and becomes stars. The four-digit form is right-aligned, so 5 is three blanks and a
// 5 before the first blank turns to 0. 4294967396 is 2^32 + 100; cut to 32 bits it would read as
// 100 and show "**" instead of "96".
const year_case kYearCases[] = {
    {5.0, "05", "0  5"},      // only the first position turns from blank to 0
    {0.0, "00", "0  0"},
    {99.0, "99", "0 99"},
    {100.0, "**", "0100"},    // 100 is not reduced
    {101.0, "01", "0101"},
    {123.0, "23", "0123"},
    {200.0, "00", "0200"},
    {999.0, "99", "0999"},
    {1000.0, "00", "1000"},
    {2005.9, "05", "2005"},   // truncated toward zero
    {9999.0, "99", "9999"},
    {10000.0, "00", "****"},
    {20000.0, "00", "****"},
    {4294967295.0, "95", "****"},  // the largest year of 32 bits
    {4294967396.0, "96", "****"},
    {-0.5, "00", "0  0"},
    {-5.0, "-5", "0 -5"},
    {-5.9, "-5", "0 -5"},
    {-10.0, "**", "0-10"},    // negatives are never reduced
    {-999.0, "**", "-999"},
    {-1000.0, "**", "****"},
    {-9.2e18, "**", "****"},
    {-9223372036854775808.0, "**", "****"},  // -2^63, the one year that truncates to INT64_MIN
    {9.2e18, "00", "****"},
};

TEST_F(Layouts, YearsOfEveryLengthInBothForms) {
  const double day = static_cast<double>(day_of(2005, 2, 4));
  for (int i = 0; i < kModuleCount; ++i) {
    const auto zfmdate = export_of<layout_fn>(modules()[i], "zfmdate");
    const auto zfmmony = export_of<layout_fn>(modules()[i], "zfmmony");
    ASSERT_TRUE(zfmdate && zfmmony);
    for (const year_case& c : kYearCases) {
      // Only the year is overridden, so day and month stay 04 and Feb in every expected text.
      g_tamper.year = c.year_cell;
      for (int32_t w = 5; w <= 11; ++w) {
        SCOPED_TRACE(modules()[i]->path() + " year " + std::to_string(c.year_cell) + " width " + std::to_string(w));
        const outcome o = run(zfmdate, day, w);
        EXPECT_EQ(o.status, RC_OK);
        EXPECT_FIELD(o.text, date_text(w, "04", "Feb", c.yy, c.yyyy));
        if (has_dtdate(modules()[i]) && w <= kDtdateMaxWidth) {
          const outcome f = run_dtdate(day, w);
          EXPECT_EQ(f.status, RC_OK);
          EXPECT_FIELD(f.text, date_text(w, "04", "Feb", c.yy, c.yyyy));
        }
        if (w <= 7) {
          const outcome m = run(zfmmony, day, w);
          EXPECT_EQ(m.status, RC_OK);
          EXPECT_FIELD(m.text, month_year_text(w, "Feb", c.yy, c.yyyy));
        }
      }
    }
  }
}

TEST_F(Layouts, OutOfRangeIsAllStarsAtEveryWidth) {
  for (int i = 0; i < kModuleCount; ++i) {
    const auto zfmdate = export_of<layout_fn>(modules()[i], "zfmdate");
    const auto zfmmony = export_of<layout_fn>(modules()[i], "zfmmony");
    ASSERT_TRUE(zfmdate && zfmmony);
    // Includes the nearest whole day on either side of the range, a fraction just below it, and
    // magnitudes too large for an integer conversion.
    for (double day : {kFirstDay - 1.0, -138061.5, kDayLimit, 1e300, kInf, -kInf}) {
      for (int32_t w = 5; w <= 11; ++w) {
        SCOPED_TRACE(modules()[i]->path() + " day " + std::to_string(day) + " width " + std::to_string(w));
        const outcome o = run(zfmdate, day, w);
        EXPECT_EQ(o.status, RC_OUT_OF_RANGE);
        EXPECT_EQ(o.text, stars(w));
        EXPECT_EQ(o.outlen, w);
        if (w <= 7) {
          const outcome m = run(zfmmony, day, w);
          EXPECT_EQ(m.status, RC_OUT_OF_RANGE);
          EXPECT_EQ(m.text, stars(w));
          EXPECT_EQ(m.outlen, w);
        }
      }
    }
  }
}

TEST_F(Layouts, MissingValueShowsTheHostsText) {
  for (int i = 0; i < kModuleCount; ++i) {
    const auto zfmdate = export_of<layout_fn>(modules()[i], "zfmdate");
    const auto zfmmony = export_of<layout_fn>(modules()[i], "zfmmony");
    ASSERT_TRUE(zfmdate && zfmmony);
    for (int32_t w = 5; w <= 11; ++w) {
      SCOPED_TRACE(modules()[i]->path() + " width " + std::to_string(w));
      // Worked out before the counters are reset, because it runs the host's missing-value routine
      // itself and must not add to the single call expected below.
      const outcome expected = host_missing_text(w);
      host::reset_missing_value_stats();
      // Decimals of 4 pass the check but are not 0, so the 0 seen by the host proves that the
      // record was changed for the call.
      const outcome o = run(zfmdate, kNaN, w, 4);
      EXPECT_EQ(o.status, RC_OK);
      EXPECT_EQ(o.text, expected.text);
      // zfmdate sets outlen before the guard; the host may set it again.
      EXPECT_EQ(o.outlen, expected.outlen == kOutlenUnset ? w : expected.outlen);
      // Checked before zfmmony runs, since its own missing value would be a further call.
      EXPECT_EQ(host::missing_value_stats().calls, 1u);
      EXPECT_EQ(host::missing_value_stats().last_decimals, 0);
      if (w <= 7) {
        const outcome m = run(zfmmony, -kNaN, w, 6);
        EXPECT_EQ(m.status, RC_OK);
        EXPECT_EQ(m.text, expected.text);
        EXPECT_EQ(m.outlen, expected.outlen) << "zfmmony leaves outlen to the host here";
      }
    }
  }
}

// With FMT_VALIDATE clear a width the layout cannot hold gets stars (none
// for a width of 0 or less) and the status of the width test it skipped.
TEST_F(Layouts, UncheckedWidthsOutsideTheLayoutStayInTheField) {
  struct width_case {
    const char* function;
    int32_t width;
    int32_t status;
  };
  const width_case cases[] = {
      {"zfmdate", kIntMin, RC_WIDTH_LOW}, {"zfmdate", -3, RC_WIDTH_LOW}, {"zfmdate", 0, RC_WIDTH_LOW},
      {"zfmdate", 1, RC_WIDTH_LOW},       {"zfmdate", 2, RC_WIDTH_LOW},  {"zfmdate", 4, RC_WIDTH_LOW},
      {"zfmdate", 12, RC_WIDTH_HIGH},     {"zfmdate", 13, RC_WIDTH_HIGH}, {"zfmdate", 64, RC_WIDTH_HIGH},
      {"zfmmony", -1, RC_WIDTH_LOW},      {"zfmmony", 0, RC_WIDTH_LOW},  {"zfmmony", 4, RC_WIDTH_LOW},
      {"zfmmony", 8, RC_WIDTH_HIGH},      {"zfmmony", 11, RC_WIDTH_HIGH},
  };
  // An ordinary date in range, so the stars and the status come from the width alone.
  const double day = static_cast<double>(day_of(2005, 2, 4));
  for (int i = 0; i < kModuleCount; ++i) {
    for (const width_case& c : cases) {
      SCOPED_TRACE(modules()[i]->path() + " " + c.function + " width " + std::to_string(c.width));
      const auto f = export_of<layout_fn>(modules()[i], c.function);
      ASSERT_NE(f, nullptr);
      const outcome o = run(f, day, c.width, 0, 0);
      EXPECT_EQ(o.status, c.status);
      EXPECT_EQ(o.text, stars(c.width));
      // outlen repeats the record's width even when it is zero or negative and no star is written.
      EXPECT_EQ(o.outlen, c.width);
      // Out of range and missing keep their meaning at such widths.
      EXPECT_EQ(run(f, kInf, c.width, 0, 0).text, stars(c.width));
    }
  }
}

// A host that fails inside the range, or has no usable name, never makes a
// layout take a name outside the months: the field becomes stars.
TEST_F(Layouts, HostFailuresGiveStarsAndNoStrayNameLookup) {
  struct failure_case {
    const char* what;
    tampering tamper;
    bool no_table;
    bool walk_disabled;
    bool date_only;  // zday is only asked by zfmdate
  };
  // Bad cells fail the whole date even where the text would not show them: a NaN year gives stars
  // at width 5, and a NaN day cell does so in zfmmony. Values are judged after truncation, so
  // month 0.999 and day 0.5 both count as 0. The year 1e19 is beyond a signed 64-bit integer,
  // unlike the 9.2e18 in kYearCases.
  const failure_case cases[] = {
      {"zjuldat fails", {true, {}, {}, {}, {}}, false, false, false},
      {"month 13", {false, {}, 13.0, {}, {}}, false, false, false},
      {"month 0", {false, {}, 0.0, {}, {}}, false, false, false},
      {"month 0.999", {false, {}, 0.999, {}, {}}, false, false, false},
      {"month -11", {false, {}, -11.0, {}, {}}, false, false, false},
      {"month NaN", {false, {}, kNaN, {}, {}}, false, false, false},
      {"month inf", {false, {}, kInf, {}, {}}, false, false, false},
      {"month 1e12", {false, {}, 1e12, {}, {}}, false, false, false},
      {"year NaN", {false, kNaN, {}, {}, {}}, false, false, false},
      {"year inf", {false, -kInf, {}, {}, {}}, false, false, false},
      {"year 1e19", {false, 1e19, {}, {}, {}}, false, false, false},
      {"day cell NaN", {false, {}, {}, kNaN, {}}, false, false, false},
      {"no name table", {}, true, false, false},
      {"walk disabled", {}, false, true, false},
      {"zday NaN", {false, {}, {}, {}, kNaN}, false, false, true},
      {"zday 0", {false, {}, {}, {}, 0.0}, false, false, true},
      {"zday 0.5", {false, {}, {}, {}, 0.5}, false, false, true},
      {"zday 32", {false, {}, {}, {}, 32.0}, false, false, true},
      {"zday -1", {false, {}, {}, {}, -1.0}, false, false, true},
      {"zday 1e10", {false, {}, {}, {}, 1e10}, false, false, true},
  };
  const double day = static_cast<double>(day_of(2005, 2, 4));
  for (int i = 0; i < kModuleCount; ++i) {
    const auto zfmdate = export_of<layout_fn>(modules()[i], "zfmdate");
    const auto zfmmony = export_of<layout_fn>(modules()[i], "zfmmony");
    ASSERT_TRUE(zfmdate && zfmmony);
    for (const failure_case& c : cases) {
      g_tamper = c.tamper;
      // The table stays away for all widths of this case; use_names after the width loop brings it
      // back.
      if (c.no_table) world().host.remove_name_table();
      world().host.disable_walk(c.walk_disabled);
      for (int32_t w = 5; w <= 11; ++w) {
        SCOPED_TRACE(modules()[i]->path() + " " + c.what + " width " + std::to_string(w));
        // The host is asked for the date whatever else fails.
        const int ymdjul_calls = c.tamper.juldat_nan ? 0 : 1;
        // Zeroed right before the call, so the expected 1 proves that a layout asks for the date
        // once and does not retry.
        g_juldat_calls = g_ymdjul_calls = 0;
        const outcome o = run(zfmdate, day, w);
        EXPECT_EQ(o.status, RC_OUT_OF_RANGE);
        EXPECT_EQ(o.text, stars(w));
        EXPECT_EQ(o.outlen, w);
        EXPECT_EQ(g_juldat_calls, 1);
        EXPECT_EQ(g_ymdjul_calls, ymdjul_calls);
        for (const dtdate_record& r : kDtdateRecords) {
          // Skips widths 10 and 11 for the checked record, where the width check would answer
          // instead of the failure under test. The unchecked record goes on to 11.
          if (!has_dtdate(modules()[i]) || (w > kDtdateMaxWidth && r.flags == FMT_VALIDATE)) continue;
          SCOPED_TRACE("DTDATE, decimals " + std::to_string(r.decimals));
          g_juldat_calls = g_ymdjul_calls = 0;
          const outcome f = run_dtdate(day, w, r.decimals, r.flags);
          EXPECT_EQ(f.status, RC_OUT_OF_RANGE);
          EXPECT_EQ(f.text, stars(w));
          EXPECT_EQ(f.outlen, w);
          EXPECT_EQ(g_juldat_calls, 1);
          EXPECT_EQ(g_ymdjul_calls, ymdjul_calls);
        }
        // zfmmony shows no day of the month, so a bad zday result is no failure for it and those
        // cases are left out.
        if (w <= 7 && !c.date_only) {
          const outcome m = run(zfmmony, day, w);
          EXPECT_EQ(m.status, RC_OUT_OF_RANGE);
          EXPECT_EQ(m.text, stars(w));
          EXPECT_EQ(m.outlen, w);
        }
      }
      // Needed for the case without a name table, and harmless for the rest. g_tamper needs no
      // reset here because the next case assigns it whole.
      world().host.use_names(host::english_names());
      world().host.disable_walk(false);
    }
  }
}

// A month cell is shown by the month it truncates to; one that names no
// month once the offset of its name-table entry is added gets stars, like
// a cell just below 13, whose sum with 11 rounds up to a weekday's entry.
TEST_F(Layouts, MonthCellsPickAMonthOrStars) {
  const double day = static_cast<double>(day_of(2005, 2, 4));
  // The largest double below 13. Doubles between 8 and 16 lie half as far apart as those between
  // 16 and 32, so adding 11 lands midway between two values and rounds to 24.
  const double below_13 = std::nextafter(13.0, 0.0);
  const struct {
    // Both the cell and its sum with 11 have to name a month. Just below 1 the sum rounds to 12,
    // January's place, but the cell itself truncates to 0 and gives stars. Just below 13 the cell
    // truncates to 12 but the sum leaves the months.
    double cell;
    const char* mmm;  // null: stars
  } cases[] = {{1.0, "Jan"},
               {1.999, "Jan"},
               {6.5, "Jun"},
               {12.0, "Dec"},
               {12.999, "Dec"},
               {std::nextafter(below_13, 0.0), "Dec"},  // 12.999999999999996: the sum stays below 24
               {below_13, nullptr},                    // 12.999999999999998: the sum rounds to 24
               // Just below a whole month: 4.999999999999998 plus 11 is
               // exactly 15.999999999999998, April; one step closer to 5,
               // and just below 2 and 10, the sum rounds up to a whole month.
               {std::nextafter(std::nextafter(5.0, 0.0), 0.0), "Apr"},
               {std::nextafter(5.0, 0.0), "May"},
               {std::nextafter(2.0, 0.0), "Feb"},
               {std::nextafter(10.0, 0.0), "Oct"},
               {std::nextafter(1.0, 0.0), nullptr},
               {13.0, nullptr}};
  for (int i = 0; i < kModuleCount; ++i) {
    const auto zfmdate = export_of<layout_fn>(modules()[i], "zfmdate");
    const auto zfmmony = export_of<layout_fn>(modules()[i], "zfmmony");
    ASSERT_TRUE(zfmdate && zfmmony);
    for (const auto& c : cases) {
      char cell[32];
      // Seventeen significant digits tell neighbouring doubles apart; std::to_string would print
      // both values just below 13 as 13.000000.
      std::snprintf(cell, sizeof cell, "%.17g", c.cell);
      SCOPED_TRACE(modules()[i]->path() + " month cell " + cell);
      g_tamper.month = c.cell;
      const outcome m = run(zfmmony, day, 7);
      const outcome d = run(zfmdate, day, 7);
      if (c.mmm != nullptr) {
        EXPECT_EQ(m.status, RC_OK);
        EXPECT_EQ(m.text, std::string(c.mmm) + "2005");
        EXPECT_EQ(d.status, RC_OK);
        EXPECT_EQ(d.text, "04" + std::string(c.mmm) + "05");
      } else {
        EXPECT_EQ(m.status, RC_OUT_OF_RANGE);
        EXPECT_EQ(m.text, stars(7));
        EXPECT_EQ(d.status, RC_OUT_OF_RANGE);
        EXPECT_EQ(d.text, stars(7));
      }
      if (has_dtdate(modules()[i])) {
        for (const dtdate_record& r : kDtdateRecords) {
          // The width bound follows the flags: 9 for the checked record, 11 for the unchecked one,
          // which also covers the blank-led and dashed four-digit forms.
          for (int32_t w = 5; w <= (r.flags == FMT_VALIDATE ? kDtdateMaxWidth : 11); ++w) {
            const outcome f = run_dtdate(day, w, r.decimals, r.flags);
            const std::string shown = c.mmm != nullptr ? date_text(w, "04", c.mmm, "05", "2005") : stars(w);
            EXPECT_EQ(f.status, c.mmm != nullptr ? RC_OK : RC_OUT_OF_RANGE) << w << " decimals " << r.decimals;
            EXPECT_FIELD(f.text, shown) << w << " decimals " << r.decimals;
          }
        }
      }
    }
  }
}

// Names are copied byte for byte; a name shorter than three characters is
// padded with blanks instead of being read past its end. A name that shows
// nothing, or would put a NUL in the field, gives stars.
TEST_F(Layouts, MonthNamesAreCopiedAsStoredAndShortOnesPadded) {
  const auto zfmdate = export_of<layout_fn>(modules()[1], "zfmdate");
  const auto zfmmony = export_of<layout_fn>(modules()[1], "zfmmony");
  ASSERT_NE(zfmdate, nullptr);
  ASSERT_NE(zfmmony, nullptr);
  const double day = static_cast<double>(day_of(2005, 2, 4));

  // A second name set shows that the month text is read from the host's current table and is not
  // built into the module.
  world().host.use_names(host::dutch_names());
  EXPECT_EQ(run(zfmdate, day, 9).text, "04" + host::dutch_names().months[1].substr(0, 3) + "2005");

  const struct {
    // A std::string, not a C string, because several names hold a NUL and need an explicit length.
    // Just the first three characters count: a NUL in third place gives stars, while one in fourth
    // place is never copied and "Feb" is shown.
    std::string name;
    const char* shown;  // null: stars
  } cases[] = {{"", nullptr},
               {"F", "F  "},
               {"Fe", "Fe "},
               {"fEB", "fEB"},
               {"Febr", "Feb"},
               {"\x01\x02\x03", "\x01\x02\x03"},
               {"\xE9t\xE9", "\xE9t\xE9"},
               {"f\xE9vr", "f\xE9v"},
               {"Fe\x7F", "Fe\x7F"},
               {std::string("\0eb", 3), nullptr},
               {std::string("F\0b", 3), nullptr},
               {std::string("Fe\0", 3), nullptr},
               {std::string("F\0", 2), nullptr},
               {std::string("Feb\0", 4), "Feb"}};
  for (const auto& c : cases) {
    // Starts again from the English names each time, so February is the only month that differs
    // and no earlier case carries over.
    host::name_set names = host::english_names();
    names.id = "test";
    names.months[1] = c.name;
    world().host.use_names(names);
    const outcome dmy = run(zfmdate, day, 11);
    const outcome my = run(zfmmony, day, 7);
    if (c.shown == nullptr) {
      EXPECT_EQ(dmy.status, RC_OUT_OF_RANGE) << visible(c.name);
      EXPECT_EQ(dmy.text, stars(11)) << visible(c.name);
      EXPECT_EQ(my.status, RC_OUT_OF_RANGE) << visible(c.name);
      EXPECT_EQ(my.text, stars(7)) << visible(c.name);
    } else {
      EXPECT_FIELD(dmy.text, "04-" + std::string(c.shown) + "-2005") << visible(c.name);
      EXPECT_FIELD(my.text, std::string(c.shown) + "2005") << visible(c.name);
    }
    // zfmdtda has its own code for these widths, so the padding and NUL rules are checked there as
    // well, for each width.
    for (int32_t w = 5; w <= kDtdateMaxWidth; ++w) {
      const outcome o = run_dtdate(day, w);
      if (c.shown == nullptr) {
        EXPECT_EQ(o.status, RC_OUT_OF_RANGE) << visible(c.name) << " width " << w;
        EXPECT_EQ(o.text, stars(w)) << visible(c.name) << " width " << w;
      } else {
        EXPECT_EQ(o.status, RC_OK) << visible(c.name) << " width " << w;
        EXPECT_FIELD(o.text, date_text(w, "04", c.shown, "05", "2005")) << visible(c.name) << " width " << w;
      }
    }
  }
}

TEST_F(Layouts, NullMonthEntryIsNeverFollowed) {
  const uint8_t** table = kelv_test::name_table_of(world().host);
  ASSERT_NE(table, nullptr);
  // Kept so that the entry can be put back: this is the host's own table, edited in place, not a
  // copy.
  const uint8_t* february = table[NAME_MONTH_BASE + 2];
  table[NAME_MONTH_BASE + 2] = nullptr;
  const double day = static_cast<double>(day_of(2005, 2, 4));
  for (int i = 0; i < kModuleCount; ++i) {
    const auto zfmdate = export_of<layout_fn>(modules()[i], "zfmdate");
    ASSERT_NE(zfmdate, nullptr);
    for (int32_t w = 5; w <= 11; ++w) {
      const outcome o = run(zfmdate, day, w);
      EXPECT_EQ(o.status, RC_OUT_OF_RANGE) << w;
      EXPECT_EQ(o.text, stars(w)) << w;
      if (has_dtdate(modules()[i]) && w <= kDtdateMaxWidth) {
        const outcome f = run_dtdate(day, w);
        EXPECT_EQ(f.status, RC_OUT_OF_RANGE) << w;
        EXPECT_EQ(f.text, stars(w)) << w;
      }
    }
    // March sits right after the nulled entry; its text shows that a missing name affects that one
    // month and not the whole table.
    EXPECT_EQ(run(zfmdate, static_cast<double>(day_of(2005, 3, 4)), 7).text, "04Mar05") << "other months still shown";
  }
  // world() is shared between tests, so the February pointer has to be back before another one
  // looks up a name.
  table[NAME_MONTH_BASE + 2] = february;
}

// ---- zfmcymd --------------------------------------------------------------------

TEST_F(Layouts, CymdReportsWhetherTheHostDeliveredADate) {
  // zfmcymd is called with three cells and a day number, not with a format record, so there is no
  // field or outlen to compare.
  struct cymd_case {
    const char* what;
    double day;
    tampering tamper;
    int32_t expected;
  };
  // The result is 1 for a complete date and -1 otherwise. A NaN in any one of the three cells is
  // enough for -1, even when the other two hold good values.
  const cymd_case cases[] = {
      {"a date", static_cast<double>(day_of(2005, 2, 4)), {}, 1},
      {"day 0", 0.0, {}, 1},
      {"NaN day", kNaN, {}, -1},
      {"zjuldat fails", 0.0, {true, {}, {}, {}, {}}, -1},
      {"year NaN", 0.0, {false, kNaN, {}, {}, {}}, -1},
      {"month NaN", 0.0, {false, {}, kNaN, {}, {}}, -1},
      {"day NaN", 0.0, {false, {}, {}, kNaN, {}}, -1},
  };
  for (int i = 0; i < kModuleCount; ++i) {
    const auto zfmcymd = export_of<cymd_fn>(modules()[i], "zfmcymd");
    ASSERT_NE(zfmcymd, nullptr);
    for (const cymd_case& c : cases) {
      SCOPED_TRACE(modules()[i]->path() + " " + c.what);
      g_tamper = c.tamper;
      // -7 is a marker that no expected date here contains, so a cell still holding it was not
      // written.
      double y = -7.0, m = -7.0, d = -7.0;
      EXPECT_EQ(zfmcymd(&y, &m, &d, c.day), c.expected);
      // A missing day is turned away before the cells are touched. For the other failures the
      // contents of the cells are left unchecked, because the host may have filled them already.
      if (std::isnan(c.day)) {
        EXPECT_EQ(y, -7.0);  // not touched
        EXPECT_EQ(m, -7.0);
        EXPECT_EQ(d, -7.0);
      }
      // Selects the untampered day 0, whose cells must read 1 January 1960.
      if (c.expected == 1 && c.day == 0.0) {
        EXPECT_EQ(y, 1960.0);
        EXPECT_EQ(m, 1.0);
        EXPECT_EQ(d, 1.0);
      }
    }
  }
}

}  // namespace
