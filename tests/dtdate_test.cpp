// DTDATE end to end: zfmdtda through the reference host, its check, the
// day number in the caller's double, missing and out-of-range values, and
// every day from 1582 to 3999 against the C library's strftime.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "core/fmtctx.h"
#include "frame/gcb_layout.h"
#include "host/refhost/host_calendar.h"
#include "tests/module_fixture.h"

namespace {

using kelv_test::bits_of;
using kelv_test::guarded_field;
using kelv_test::kOutlenUnset;
using kelv_test::kSecondsPerDay;
using kelv_test::kUnixEpochDay;
using kelv_test::make_record;
using kelv_test::visible;
using kelv_test::world;

using format_fn = int32_t (*)(fmtctx*);

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Both bounds are whole days times 86400: -138061 * 86400 for the first and 6589336 * 86400 for
// the limit, so 6589335 is the last valid day number. The lower bound is inclusive and formats
// normally; the upper one is exclusive and already gives stars.
constexpr double kFirstSecond = -11928470400.0;  // 1 January 1582, 00:00:00
constexpr double kSecondLimit = 569318630400.0;  // first second past 31 December 20000
constexpr int64_t kFirstDay = -138061;

double seconds(int64_t day, double into_day = 0.0) { return static_cast<double>(day) * kSecondsPerDay + into_day; }

// The text an independent formatter gives for day number `day` at width w:
// C-locale month abbreviations, seconds since the Unix epoch on 64-bit time_t.
std::string strftime_text(int64_t day, int32_t w) {
  const time_t t = static_cast<time_t>((day - kUnixEpochDay) * 86400);  // day 0 lies 3653 days before 1970
  struct tm tm;
  if (gmtime_r(&t, &tm) == nullptr) return "gmtime failed";
  // The four texts have the odd lengths 5, 7, 9 and 11, so an even width takes the next shorter
  // text behind one blank: w = 8 uses "%d%b%y", 7 characters, plus the blank. %Y would print a
  // year such as 20000 in full where the layout shows "****", so callers compare only days before
  // the year 4000.
  const char* format = w <= 6 ? "%d%b" : w <= 8 ? "%d%b%y" : w <= 10 ? "%d%b%Y" : "%d-%b-%Y";
  char text[32];
  const size_t n = std::strftime(text, sizeof text, format, &tm);
  // Appended, not "literal" + std::string: g++ 12 at -O3 warns falsely there (-Wrestrict, GCC bug 105651).
  return std::string(w % 2 == 0 ? " " : "").append(text, n);
}

int64_t day_of(int64_t y, int m, int d) { return kelv_test::gregorian_day(y, m, d); }

// The lookup runs once and its result is kept, a null one included. SetUp asserts that it isn't
// null before a test body calls through it.
format_fn zfmdtda() {
  static const format_fn f = world().kelvamit->function<format_fn>("zfmdtda");
  return f;
}

using outcome = kelv_test::call_outcome;
using kelv_test::stars;

// The defaults describe a checked record with 0 decimals; flags = 0 skips the check. The value is
// passed by copy, so a test that must watch the caller's double during the call builds its own
// record instead.
outcome run(double value, int32_t width, int32_t decimals = 0, uint8_t flags = FMT_VALIDATE) {
  return kelv_test::call_checked(zfmdtda(), value, width, decimals, flags);
}

// ---- A host that watches the call ------------------------------------------

struct watch {
  const double* caller_value = nullptr;  // the caller's double, read while zday runs
  std::optional<uint64_t> seen_in_caller_value;
  std::optional<double> zday_argument;
  // While this is empty the host's year stands. It stays in force for every later call until
  // g_watch is cleared.
  std::optional<double> year;           // forced into the year cell
  std::optional<int32_t> missing_status;  // zfmmiss's status instead of the host's
  std::optional<uint64_t> value_at_missing;
};
// Global because the host's routines are plain function pointers with no argument to carry test
// state. An empty optional is evidence in itself: the matching routine wasn't called since the
// last reset.
watch g_watch;

// Both readings are taken before the host's routine runs, so they show the state the format
// function set up for the call. The caller's double is kept as bits, which also tells -0.0 from
// 0.0.
double watching_zday(double day_number) {
  g_watch.zday_argument = day_number;
  if (g_watch.caller_value != nullptr) g_watch.seen_in_caller_value = bits_of(*g_watch.caller_value);
  return host::host_zday(day_number);
}
// The host fills all three cells first and only the year is replaced after that, so day and month
// still belong to the serial. Forcing the year before the call would be undone by the host.
void watching_zymdjul(double* y, double* m, double* d, double serial) {
  host::host_zymdjul(y, m, d, serial);
  if (g_watch.year) *y = *g_watch.year;
}
// The bits are taken before the host sees the record. The host's routine runs even when a status
// is forced, so the field, outlen and the call statistics are filled as usual and only the return
// value differs.
int32_t watching_zfmmiss(fmtctx* ctx) {
  g_watch.value_at_missing = bits_of(*ctx->value);
  const int32_t status = host::host_zfmmiss(ctx);
  return g_watch.missing_status ? *g_watch.missing_status : status;
}

// The member restorer_ is constructed before SetUp installs the watching routines and destroyed
// after TearDown, so it spans the whole time they are in place.
class Dtdate : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test calls a null function
    // pointer.
    ASSERT_NE(zfmdtda(), nullptr);
    g_watch = {};
    host::reference_host& h = world().host;
    // The cast to void* drops the signature, so the compiler can't notice a watcher whose
    // parameters differ from those the format function calls with. Keep the two in step by hand.
    h.set_routine(VEC_DATE, RTN_ZDAY, reinterpret_cast<void*>(&watching_zday));
    h.set_routine(VEC_DATE, RTN_ZYMDJUL, reinterpret_cast<void*>(&watching_zymdjul));
    h.set_routine(VEC_SYSTEM, RTN_ZFMMISS, reinterpret_cast<void*>(&watching_zfmmiss));
    host::reset_missing_value_stats();
  }
  void TearDown() override { g_watch = {}; }
  kelv_test::host_restorer restorer_;
};

// ---- Check ------------------------------------------------------------------------

TEST_F(Dtdate, CheckComesFirstAndRejectsWithoutTouchingAnything) {
  // Pairs that break both limits fix the order of the tests: {2, -1} and {10, 1} must report the
  // width, not the decimals. The 0xFF row shows that further flag bits don't switch the check off,
  // while 0xFE in kRecordKinds counts as unchecked.
  const struct {
    int32_t width, decimals;
    uint8_t flags;
    int32_t expected;
  } cases[] = {
      {4, 0, FMT_VALIDATE, RC_WIDTH_LOW},   {10, 0, FMT_VALIDATE, RC_WIDTH_HIGH},
      {5, -1, FMT_VALIDATE, RC_DEC_LOW},    {9, 1, FMT_VALIDATE, RC_DEC_HIGH},
      {2, -1, FMT_VALIDATE, RC_WIDTH_LOW},  {10, 1, FMT_VALIDATE, RC_WIDTH_HIGH},
      {7, -1, 0xFF, RC_DEC_LOW},            {0, 0, FMT_VALIDATE, RC_WIDTH_LOW},
      {-7, 0, FMT_VALIDATE, RC_WIDTH_LOW},  {std::numeric_limits<int32_t>::max(), 0, FMT_VALIDATE, RC_WIDTH_HIGH},
      {7, std::numeric_limits<int32_t>::max(), FMT_VALIDATE, RC_DEC_HIGH},
  };
  for (const auto& c : cases) {
    // NaN and infinity would end in the host's missing routine or in RC_OUT_OF_RANGE if the value
    // were looked at first. Getting the width or decimals status for them shows that the check
    // precedes both.
    for (double value : {seconds(day_of(2005, 2, 4)), kNaN, -0.0, kInf}) {
      SCOPED_TRACE("width " + std::to_string(c.width) + " decimals " + std::to_string(c.decimals) + " value " +
                   std::to_string(value));
      host::reset_missing_value_stats();
      g_watch.value_at_missing.reset();
      const outcome o = run(value, c.width, c.decimals, c.flags);
      EXPECT_EQ(o.status, c.expected);
      // Passes only if the field holds nothing but the byte 0x7E, so neither stars nor blanks were
      // written; an empty text passes too.
      EXPECT_EQ(o.text.find_first_not_of('\x7E'), std::string::npos) << visible(o.text);
      EXPECT_EQ(o.outlen, kOutlenUnset);
      EXPECT_FALSE(g_watch.value_at_missing.has_value()) << "a rejected missing value reached the host";
      EXPECT_FALSE(g_watch.zday_argument.has_value());
    }
  }
  // The limits themselves pass.
  for (int32_t w : {5, 9}) EXPECT_EQ(run(seconds(0), w).status, RC_OK) << w;
}

// ---- Texts ------------------------------------------------------------------------

// Records that reach the layout by different roads: a checked record with
// 0 decimals, and unchecked ones with decimals 0 and other than 0, which
// change nothing in the text.
struct record_kind {
  const char* what;
  int32_t decimals;
  uint8_t flags;
};
const record_kind kRecordKinds[] = {
    {"checked", 0, FMT_VALIDATE}, {"unchecked", 0, 0}, {"unchecked, decimals 3", 3, 0}, {"other flags", 5, 0xFE}};

TEST_F(Dtdate, TextAtEveryWidthIncludingUncheckedTenAndEleven) {
  // -1.0 is one second before day 0 and must show 31 December 1959; truncating toward zero would
  // give 1 January 1960. In the last two rows the year is 20000: its last two digits "00" fit
  // widths 7 and 8, while the four-character year becomes "****" and the status is still RC_OK.
  const struct {
    double x;
    const char* texts[7];  // widths 5 to 11
  } cases[] = {
      {seconds(day_of(2005, 2, 4), 43200.5),
       {"04Feb", " 04Feb", "04Feb05", " 04Feb05", "04Feb2005", " 04Feb2005", "04-Feb-2005"}},
      {seconds(day_of(1999, 12, 31), 86399.0),
       {"31Dec", " 31Dec", "31Dec99", " 31Dec99", "31Dec1999", " 31Dec1999", "31-Dec-1999"}},
      {0.0, {"01Jan", " 01Jan", "01Jan60", " 01Jan60", "01Jan1960", " 01Jan1960", "01-Jan-1960"}},
      {-0.0, {"01Jan", " 01Jan", "01Jan60", " 01Jan60", "01Jan1960", " 01Jan1960", "01-Jan-1960"}},
      {-1.0, {"31Dec", " 31Dec", "31Dec59", " 31Dec59", "31Dec1959", " 31Dec1959", "31-Dec-1959"}},
      {kFirstSecond, {"01Jan", " 01Jan", "01Jan82", " 01Jan82", "01Jan1582", " 01Jan1582", "01-Jan-1582"}},
      {kSecondLimit - 1.0,
       {"31Dec", " 31Dec", "31Dec00", " 31Dec00", "31Dec****", " 31Dec****", "31-Dec-****"}},
      {kSecondLimit - 86400.0,
       {"31Dec", " 31Dec", "31Dec00", " 31Dec00", "31Dec****", " 31Dec****", "31-Dec-****"}},
  };
  for (const auto& c : cases) {
    for (int32_t w = 5; w <= 11; ++w) {
      for (const record_kind& kind : kRecordKinds) {
        if (w > 9 && kind.flags == FMT_VALIDATE) continue;  // the check rejects them
        SCOPED_TRACE("x " + std::to_string(c.x) + " width " + std::to_string(w) + " " + kind.what);
        const outcome o = run(c.x, w, kind.decimals, kind.flags);
        EXPECT_EQ(o.status, RC_OK);
        EXPECT_FIELD(o.text, c.texts[w - 5]);
        EXPECT_EQ(o.outlen, w);
      }
    }
  }
}

// Ties the registered format to the function the other tests call by symbol. The registered range
// ends at 9 although the layout itself also serves 10 and 11 for unchecked records.
TEST_F(Dtdate, TheRegisteredFunctionIsZfmdtda) {
  const host::format_entry* entry = world().kelvamit->find_format("DTDATE");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->function, zfmdtda());
  EXPECT_EQ(entry->min_width, 5);
  EXPECT_EQ(entry->max_width, 9);
  EXPECT_EQ(entry->default_width, 7);
}

// Years the host's range cannot reach, from a host that reports them.
TEST_F(Dtdate, YearsOfTwoToFiveDigits) {
  // The texts are compared character by character, so they pin the exact shapes: year 42 keeps a
  // blank inside "0 42" at width 9, and at width 7 year 100 gives stars where 123 gives "23".
  const struct {
    double year;
    const char* at7;
    const char* at9;
  } cases[] = {
      {42.0, "04Feb42", "04Feb0 42"}, {100.0, "04Feb**", "04Feb0100"}, {123.0, "04Feb23", "04Feb0123"},
      {2005.0, "04Feb05", "04Feb2005"}, {12345.0, "04Feb45", "04Feb****"},
  };
  for (const auto& c : cases) {
    g_watch.year = c.year;
    EXPECT_FIELD(run(seconds(day_of(2005, 2, 4)), 7).text, c.at7) << c.year;
    const outcome o = run(seconds(day_of(2005, 2, 4)), 9);
    EXPECT_FIELD(o.text, c.at9) << c.year;
    EXPECT_EQ(o.status, RC_OK);
  }
}

// ---- The day number -----------------------------------------------------------------

TEST_F(Dtdate, DayNumberIsFlooredAndHandedOverInTheCallersDouble) {
  // The neighbours of a day boundary catch a quotient rounded the wrong way: the double just below
  // 86400 must stay on day 0 and the one just below -86400 must fall to -2. -1e-300 / 86400 is
  // still a nonzero negative number, so its floor is -1, unlike the smallest denormal.
  const struct {
    double x;
    double day;
  } cases[] = {
      {0.0, 0.0},
      {-0.0, -0.0},
      {0.5, 0.0},
      {std::nextafter(86400.0, 0.0), 0.0},
      {86400.0, 1.0},
      {-1.0, -1.0},
      {-1e-300, -1.0},
      {-std::numeric_limits<double>::denorm_min(), -0.0},  // the quotient underflows to -0.0
      {-86400.0, -1.0},
      {std::nextafter(-86400.0, -kInf), -2.0},
      {kFirstSecond, -138061.0},
      {std::nextafter(kSecondLimit, 0.0), 6589335.0},
      {seconds(day_of(2005, 2, 4), 86399.999), static_cast<double>(day_of(2005, 2, 4))},
  };
  double v = 0.0;
  for (const auto& c : cases) {
    for (int32_t w : {5, 7, 9, 11}) {
      for (const record_kind& kind : kRecordKinds) {
        if (w > 9 && kind.flags == FMT_VALIDATE) continue;
        SCOPED_TRACE("x " + std::to_string(c.x) + " width " + std::to_string(w) + " " + kind.what);
        guarded_field field(w);
        v = c.x;
        // The reset also clears caller_value, so the pointer has to be set after it; in the other
        // order the watcher would read nothing.
        g_watch = {};
        g_watch.caller_value = &v;
        fmtctx ctx = make_record(&v, field, w, kind.decimals, kind.flags);
        EXPECT_EQ(zfmdtda()(&ctx), RC_OK);
        // Fatal on purpose: the next line dereferences the optional, which is undefined when zday
        // was never called.
        ASSERT_TRUE(g_watch.zday_argument.has_value());
        // Compared as bits because 0.0 == -0.0 holds, which would hide a lost sign of zero.
        EXPECT_EQ(bits_of(*g_watch.zday_argument), bits_of(c.day));
        ASSERT_TRUE(g_watch.seen_in_caller_value.has_value());
        EXPECT_EQ(*g_watch.seen_in_caller_value, bits_of(c.day)) << "the caller's double holds the day number";
        EXPECT_EQ(bits_of(v), bits_of(c.x)) << "and gets its exact bits back";
        if (c.day < static_cast<double>(day_of(4000, 1, 1))) {
          EXPECT_EQ(field.text(), strftime_text(static_cast<int64_t>(c.day), w));
        }
      }
    }
  }
}

// ---- Out of range and missing -----------------------------------------------------------

TEST_F(Dtdate, OutOfRangeGivesStarsAndRestoresTheValue) {
  // Starts with the nearest double below the range and includes the limit itself, so a bound that
  // is off by one step shows. Here the whole field turns to stars with RC_OUT_OF_RANGE, unlike a
  // year too long for its place, which stars only the year and returns RC_OK.
  for (double x : {std::nextafter(kFirstSecond, -kInf), kFirstSecond - 86400.0, kSecondLimit, 1e308, -1e308, kInf,
                   -kInf, std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()}) {
    for (int32_t w = 5; w <= 9; ++w) {
      SCOPED_TRACE("x " + std::to_string(x) + " width " + std::to_string(w));
      const outcome o = run(x, w);
      EXPECT_EQ(o.status, RC_OUT_OF_RANGE);
      EXPECT_EQ(o.text, stars(w));
      EXPECT_EQ(o.outlen, w);
    }
  }
}

TEST_F(Dtdate, MissingValueGoesToTheHostUnchanged) {
  // Arithmetic on the signaling NaN would set its quiet bit, so comparing bits reveals a value
  // that was computed with on the way to the host.
  const double nans[] = {kNaN, -kNaN, std::numeric_limits<double>::signaling_NaN()};
  for (double nan : nans) {
    for (int32_t w = 5; w <= 9; ++w) {
      SCOPED_TRACE("width " + std::to_string(w));
      // What the host writes on its own for this record.
      guarded_field twin(w);
      double twin_value = nan;
      fmtctx twin_ctx = make_record(&twin_value, twin, w);
      const int32_t host_status = host::host_zfmmiss(&twin_ctx);

      // Must come after the twin's direct call, which goes through the same host routine; the
      // count of 1 below then belongs to the formatted call alone.
      host::reset_missing_value_stats();
      g_watch = {};
      const outcome o = run(nan, w);
      EXPECT_EQ(o.status, host_status);
      EXPECT_EQ(o.text, twin.text());
      EXPECT_EQ(o.outlen, twin_ctx.outlen);
      ASSERT_TRUE(g_watch.value_at_missing.has_value());
      EXPECT_EQ(*g_watch.value_at_missing, bits_of(nan)) << "the value is not written on this path";
      EXPECT_FALSE(g_watch.zday_argument.has_value());
      EXPECT_EQ(host::missing_value_stats().calls, 1u);
    }
  }
}

TEST_F(Dtdate, MissingValueStatusAndDecimalsPassThrough) {
  // The host's status comes back whatever it is, and the host sees the
  // caller's decimals: unlike the range guard, DTDATE does not zero them.
  for (int32_t status : {RC_OK, 1, -1, static_cast<int32_t>(0x80001234u)}) {
    g_watch = {};
    g_watch.missing_status = status;
    host::reset_missing_value_stats();
    // Flags are 0 because 3 decimals on a checked record would be rejected with RC_DEC_HIGH before
    // the missing value is looked at.
    EXPECT_EQ(run(kNaN, 7, 3, 0).status, status);
    EXPECT_EQ(host::missing_value_stats().last_decimals, 3);
  }
}

// ---- Unchecked widths beyond the layout ------------------------------------------------

TEST_F(Dtdate, UncheckedWidthsOutsideTheLayoutStayInTheField) {
  // 4 and 12 lie just outside the layout's 5 to 11. Unlike a checked record, which is rejected
  // with its field untouched, these return the same width codes but fill the field with stars and
  // set outlen.
  const struct {
    int32_t width;
    int32_t status;
  } cases[] = {{-1, RC_WIDTH_LOW}, {0, RC_WIDTH_LOW}, {3, RC_WIDTH_LOW}, {4, RC_WIDTH_LOW},
               {12, RC_WIDTH_HIGH}, {37, RC_WIDTH_HIGH}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const outcome o = run(seconds(day_of(2005, 2, 4)), c.width, 0, 0);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.text, stars(c.width));
    EXPECT_EQ(o.outlen, c.width) << "outlen is the width, even a negative one";
    EXPECT_FALSE(g_watch.zday_argument.has_value()) << "the calendar routines are not asked";
    // With both the value and the width unusable, the range status wins over the width status, so
    // the value is judged before the layout is chosen.
    const outcome out_of_range = run(kInf, c.width, 0, 0);
    EXPECT_EQ(out_of_range.status, RC_OUT_OF_RANGE);
    EXPECT_EQ(out_of_range.text, stars(c.width));
    EXPECT_EQ(out_of_range.outlen, c.width);
    // A missing value goes to the host whatever the width.
    g_watch.missing_status = 0x4321;
    EXPECT_EQ(run(kNaN, c.width, 0, 0).status, 0x4321);
    g_watch.missing_status.reset();
  }
}

// ---- Against strftime ------------------------------------------------------------------

// Every day from 1 January 1582 to 31 December 3999, where the host's
// calendar and the proleptic Gregorian one agree, at widths 5 to 9 (and
// 10 and 11 unchecked), at a different second of each day.
TEST_F(Dtdate, EveryDayFrom1582To3999AgreesWithStrftime) {
  world().host.restore_routines();  // the plain host: nothing watched
  const int64_t last = day_of(3999, 12, 31);
  // Anchors the calendar helper to the known first day before the loop relies on it for its end
  // and strftime for its dates.
  ASSERT_EQ(day_of(1582, 1, 1), kFirstDay);
  int failures = 0;
  // The cap keeps a systematic error from flooding the log. It is tested only between days, so one
  // bad day can push the count a little past 10.
  for (int64_t day = kFirstDay; day <= last && failures < 10; ++day) {
    // The remainder of a negative day is negative, so 86400 is added and the remainder taken
    // again: day -1 gives -7919, then 78481. As 7919 shares no factor with 86400, any 86400
    // consecutive days hit every second of the day once.
    const int64_t into_day = ((day * 7919) % 86400 + 86400) % 86400;  // [0, 86399]
    const double x = seconds(day, static_cast<double>(into_day) + 0.25);
    for (int32_t w = 5; w <= 11; ++w) {
      // Widths 5 to 9 checked with 0 decimals, and on every third day also
      // unchecked with decimals that change nothing; 10 and 11 unchecked.
      const bool checked = w <= 9;
      const bool unchecked = w > 9 || day % 3 == 0;
      // Road 0 is the checked record, road 1 the unchecked one. Width 7 runs both on day 3 but
      // only road 0 on day 4; width 10 runs only road 1.
      for (int road = checked ? 0 : 1; road <= (unchecked ? 1 : 0); ++road) {
        guarded_field field(w);
        double v = x;
        // Before day 0 the remainder is negative, so the unchecked decimals range from -8 to 8 and
        // cover negative ones as well.
        fmtctx ctx = make_record(&v, field, w, road == 0 ? 0 : static_cast<int32_t>(day % 9),
                                 road == 0 ? FMT_VALIDATE : 0);
        const int32_t status = zfmdtda()(&ctx);
        const std::string expected = strftime_text(day, w);
        // One combined test instead of separate expectations makes each bad record count once
        // toward the cap. The last term requires the caller's double to have its original bits
        // back after the call.
        if (status != RC_OK || field.text() != expected || ctx.outlen != w || !field.guards_intact() ||
            bits_of(v) != bits_of(x)) {
          ADD_FAILURE() << "day " << day << " width " << w << (road == 0 ? " checked" : " unchecked") << ": '"
                        << visible(field.text()) << "', want '" << visible(expected) << "', status " << status;
          ++failures;
        }
      }
    }
  }
}

}  // namespace
