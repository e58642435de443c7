// The weekday-date layout, its swapped form and the swap itself, called
// through kelvanor's exports with the reference host, against an
// independent model of the composition, and with hosts that misbehave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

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
using swap_fn = int32_t (*)(char*, int32_t);

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

layout_fn zfmwkdt() { return world().kelvanor->function<layout_fn>("zfmwkdt"); }
layout_fn zfmwkdx() { return world().kelvanor->function<layout_fn>("zfmwkdx"); }
swap_fn zfmswap() { return world().kelvanor->function<swap_fn>("zfmswap"); }

struct layout_case {
  const char* name;
  layout_fn (*function)();
  bool swapped;
};
const layout_case kLayouts[] = {{"zfmwkdt", zfmwkdt, false}, {"zfmwkdx", zfmwkdx, true}};

using outcome = kelv_test::call_outcome;

outcome run(layout_fn f, double value, int32_t width, int32_t decimals = 0, uint8_t flags = FMT_VALIDATE) {
  return kelv_test::call_checked(f, value, width, decimals, flags);
}

// Widths 3 to 37 with the check, every other width without it.
uint8_t flags_for(int32_t width) { return width >= 3 && width <= 37 ? FMT_VALIDATE : 0; }

int64_t day_of(int64_t year, int32_t month, int32_t day) { return host::days_from_civil({year, month, day}); }

// The host's texts for one day: its weekday and month names, the day and
// the year in decimal.
struct date_texts {
  std::string weekday, month, day, year;
};

date_texts texts_of(int64_t day, const host::name_set& names) {
  const host::civil_date date = host::civil_from_days(day);
  return {names.weekdays[static_cast<size_t>(host::weekday_from_days(day) - 1)],
          names.months[static_cast<size_t>(date.month - 1)], std::to_string(date.day), std::to_string(date.year)};
}

std::string pad_left(const std::string& text, int32_t width) {
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

struct expected {
  int32_t status;
  std::string text;
};

expected stars(int32_t width) { return {RC_OUT_OF_RANGE, std::string(static_cast<size_t>(width), '*')}; }

// The composition, written from its description: the weekday alone below
// width 15; from 15 on weekday, month day, year (or weekday, day month
// year) with the pieces cut by band and the year cut to the room that the
// other pieces leave. Stars where the pieces before the year do not fit, or,
// swapped, where fewer than two year characters do.
expected model(int32_t w, const date_texts& t, bool swapped) {
  if (w < 15) {
    std::string piece = w <= 8 ? t.weekday.substr(0, 3) : t.weekday;
    return {RC_OK, pad_left(piece.substr(0, static_cast<size_t>(w)), w)};
  }
  const std::string wd = w <= 22 ? t.weekday.substr(0, 3) : t.weekday;
  const std::string mo = w <= 28 ? t.month.substr(0, 3) : t.month;
  std::string yr = w <= 16 ? t.year.substr(t.year.size() - 2) : t.year;
  const int32_t q = static_cast<int32_t>(wd.size() + mo.size() + t.day.size()) + 5;
  if (q > w) return stars(w);
  yr = yr.substr(0, static_cast<size_t>(w - q));
  if (!swapped) return {RC_OK, pad_left(wd + ", " + mo + " " + t.day + ", " + yr, w)};
  if (yr.size() < 2) return stars(w);
  return {RC_OK, pad_left(wd + ", " + t.day + " " + mo + " " + yr, w)};
}

// A name set of its own: weekday and month names of 3 to 9 characters in
// an order no built-in set has.
host::name_set odd_names() {
  return {"odd",
          {"Quux", "Foo", "Barbazqux", "Zed", "Plughxyz", "Wibble", "Gar", "Thudthud", "Ooze", "Frobnitz", "Xyzzyab",
           "Nim"},
          {"Kappa", "Alpharome", "Bet", "Gimelgim", "Dal", "Hexagonal", "Waw"}};
}

// Widths 0 to 45 (3 to 37 checked, the rest not) for every layout, with
// decimals 0, with the most the check lets through, and unchecked with
// decimals that no check would pass: none changes the text.
void expect_model_at_every_width(int64_t day, const host::name_set& names) {
  const date_texts t = texts_of(day, names);
  for (const layout_case& layout : kLayouts) {
    for (int32_t w = 0; w <= 45; ++w) {
      const expected e = model(w, t, layout.swapped);
      const struct {
        int32_t decimals;
        uint8_t flags;
      } records[] = {{0, flags_for(w)}, {36, flags_for(w)}, {40, 0}};
      for (const auto& r : records) {
        const outcome o = run(layout.function(), static_cast<double>(day), w, r.decimals, r.flags);
        const std::string what = std::string(layout.name) + " " + names.id + " day " + std::to_string(day) +
                                 " width " + std::to_string(w) + " decimals " + std::to_string(r.decimals);
        EXPECT_EQ(o.status, e.status) << what;
        EXPECT_FIELD(o.text, e.text) << what;
        EXPECT_EQ(o.outlen, w) << what;
      }
    }
  }
}

// The examples: Monday 9 March and Wednesday 30 September (English names,
// blanks as _, yyyy and yy the year text and its last two characters).
struct example_row {
  int32_t width;
  const char* composed_one;
  const char* composed_two;
  const char* swapped_one;
  const char* swapped_two;
};

const example_row kExamples[] = {
    {3, "Mon", "Wed", "Mon", "Wed"},
    {8, "_____Mon", "_____Wed", "_____Mon", "_____Wed"},
    {9, "___Monday", "Wednesday", "___Monday", "Wednesday"},
    {14, "________Monday", "_____Wednesday", "________Monday", "_____Wednesday"},
    {15, "_Mon,_Mar_9,_yy", "Wed,_Sep_30,_yy", "__Mon,_9_Mar_yy", "_Wed,_30_Sep_yy"},
    {16, "__Mon,_Mar_9,_yy", "_Wed,_Sep_30,_yy", "___Mon,_9_Mar_yy", "__Wed,_30_Sep_yy"},
    {17, "_Mon,_Mar_9,_yyyy", "Wed,_Sep_30,_yyyy", "__Mon,_9_Mar_yyyy", "_Wed,_30_Sep_yyyy"},
    {22, "______Mon,_Mar_9,_yyyy", "_____Wed,_Sep_30,_yyyy", "_______Mon,_9_Mar_yyyy", "______Wed,_30_Sep_yyyy"},
    {23, "____Monday,_Mar_9,_yyyy", "Wednesday,_Sep_30,_yyyy", "_____Monday,_9_Mar_yyyy",
     "_Wednesday,_30_Sep_yyyy"},
    {28, "_________Monday,_Mar_9,_yyyy", "_____Wednesday,_Sep_30,_yyyy", "__________Monday,_9_Mar_yyyy",
     "______Wednesday,_30_Sep_yyyy"},
    {29, "________Monday,_March_9,_yyyy", "Wednesday,_September_30,_yyyy", "_________Monday,_9_March_yyyy",
     "_Wednesday,_30_September_yyyy"},
    {37, "________________Monday,_March_9,_yyyy", "________Wednesday,_September_30,_yyyy",
     "_________________Monday,_9_March_yyyy", "_________Wednesday,_30_September_yyyy"},
};

std::string fill_in(std::string pattern, const std::string& year) {
  for (size_t at; (at = pattern.find("yyyy")) != std::string::npos;) pattern.replace(at, 4, year);
  for (size_t at; (at = pattern.find("yy")) != std::string::npos;) pattern.replace(at, 2, year.substr(2));
  std::replace(pattern.begin(), pattern.end(), '_', ' ');
  return pattern;
}

TEST(WeekdayLayouts, ExamplesWithEnglishNames) {
  const double monday = static_cast<double>(day_of(2026, 3, 9));
  const double wednesday = static_cast<double>(day_of(2026, 9, 30));
  ASSERT_EQ(host::weekday_from_days(static_cast<int64_t>(monday)), 2);
  ASSERT_EQ(host::weekday_from_days(static_cast<int64_t>(wednesday)), 4);
  for (const example_row& row : kExamples) {
    const struct {
      layout_fn f;
      double day;
      const char* pattern;
    } calls[] = {{zfmwkdt(), monday, row.composed_one},
                 {zfmwkdt(), wednesday, row.composed_two},
                 {zfmwkdx(), monday, row.swapped_one},
                 {zfmwkdx(), wednesday, row.swapped_two}};
    for (const auto& call : calls) {
      const outcome o = run(call.f, call.day, row.width);
      EXPECT_EQ(o.status, RC_OK) << "width " << row.width;
      EXPECT_FIELD(o.text, fill_in(call.pattern, "2026")) << "width " << row.width;
      EXPECT_EQ(o.outlen, row.width);
    }
  }
}

TEST(WeekdayLayouts, EveryWidthWithSeveralNameSets) {
  host_restorer restore;
  const int64_t days[] = {day_of(2026, 3, 9),    day_of(2026, 9, 30), day_of(1582, 1, 1),
                          day_of(1960, 1, 1),    day_of(1999, 12, 31), day_of(3999, 5, 17),
                          day_of(2000, 2, 29),   day_of(1700, 11, 22)};
  const host::name_set sets[] = {host::english_names(), host::dutch_names(), odd_names()};
  for (const host::name_set& names : sets) {
    world().host.use_names(names);
    for (int64_t day : days) expect_model_at_every_width(day, names);
  }
}

// Year texts of five characters: a Wednesday 30 September after 10000 cuts
// the year at widths 17, 23 and 29 and shows it whole one width later.
TEST(WeekdayLayouts, FiveCharacterYears) {
  int64_t year = 10000;
  while (host::weekday_from_days(day_of(year, 9, 30)) != 4) ++year;
  const int64_t wednesday = day_of(year, 9, 30);
  const std::string y = std::to_string(year);

  EXPECT_EQ(run(zfmwkdt(), static_cast<double>(wednesday), 17).text, "Wed, Sep 30, " + y.substr(0, 4));
  EXPECT_EQ(run(zfmwkdx(), static_cast<double>(wednesday), 17).text, " Wed, 30 Sep " + y.substr(0, 4));
  EXPECT_EQ(run(zfmwkdx(), static_cast<double>(wednesday), 18).text, " Wed, 30 Sep " + y);
  EXPECT_EQ(run(zfmwkdx(), static_cast<double>(wednesday), 15).text, " Wed, 30 Sep " + y.substr(3));

  expect_model_at_every_width(wednesday, host::english_names());
  // Days from 10000 to the last of 20000, in steps that visit every
  // weekday, month and day length.
  for (int64_t day = day_of(10000, 1, 1); day <= day_of(20000, 12, 31); day += 30011) {
    expect_model_at_every_width(day, host::english_names());
  }
  expect_model_at_every_width(day_of(20000, 12, 31), host::english_names());
}

struct limit_case {
  int32_t width;
  int32_t decimals;
  uint8_t flags;
  int32_t status;
};

TEST(WeekdayLayouts, WidthAndDecimalsLimits) {
  const limit_case cases[] = {
      {2, 0, FMT_VALIDATE, RC_WIDTH_LOW},    {2, -1, FMT_VALIDATE, RC_WIDTH_LOW},
      {38, 0, FMT_VALIDATE, RC_WIDTH_HIGH},  {38, -1, FMT_VALIDATE, RC_WIDTH_HIGH},
      {3, -1, FMT_VALIDATE, RC_DEC_LOW},     {37, 37, FMT_VALIDATE, RC_DEC_HIGH},
      {-5, 0, FMT_VALIDATE, RC_WIDTH_LOW},   {3, 0, FMT_VALIDATE, RC_OK},
      {37, 36, FMT_VALIDATE, RC_OK},         {29, 17, FMT_VALIDATE | 0x80, RC_OK},
      {2, 99, 0xFE, RC_OK},                  {40, -3, 0, RC_OK},
  };
  const date_texts t = texts_of(day_of(2026, 3, 9), host::english_names());
  for (const layout_case& layout : kLayouts) {
    for (const limit_case& c : cases) {
      for (double value : {static_cast<double>(day_of(2026, 3, 9)), kNaN}) {
        host::reset_missing_value_stats();
        const outcome o = run(layout.function(), value, c.width, c.decimals, c.flags);
        EXPECT_EQ(o.status, c.status) << layout.name << " width " << c.width << " decimals " << c.decimals;
        if (c.status != RC_OK) {
          // Rejected: nothing written, the missing value not handed on.
          EXPECT_TRUE(o.untouched);
          EXPECT_EQ(o.outlen, kOutlenUnset);
          EXPECT_EQ(host::missing_value_stats().calls, 0u);
        } else if (value == value) {
          // Decimals never change the text.
          EXPECT_EQ(o.text, model(c.width, t, layout.swapped).text) << layout.name << " width " << c.width;
        }
      }
    }
  }
}

// Without the check: width 0 writes nothing and reports 0; a negative
// width writes nothing at all.
TEST(WeekdayLayouts, UncheckedZeroAndNegativeWidths) {
  for (const layout_case& layout : kLayouts) {
    for (double value : {static_cast<double>(day_of(2026, 3, 9)), kInf, kNaN}) {
      host::reset_missing_value_stats();
      const outcome zero = run(layout.function(), value, 0, 0, 0);
      EXPECT_EQ(zero.status, value == kInf ? RC_OUT_OF_RANGE : RC_OK) << layout.name;
      EXPECT_TRUE(zero.text.empty());
      for (int32_t w : {-1, -29, std::numeric_limits<int32_t>::min()}) {
        const outcome o = run(layout.function(), value, w, 0, 0);
        EXPECT_EQ(o.status, RC_WIDTH_LOW) << layout.name << " width " << w;
        EXPECT_EQ(o.outlen, kOutlenUnset);
      }
      EXPECT_LE(host::missing_value_stats().calls, 1u);
    }
  }
}

TEST(WeekdayLayouts, DaysOutsideTheRangeShowStars) {
  const double days[] = {-138061.5, -138062.0, 6589336.0, 6589336.5, 1e300, -1e300, kInf, -kInf};
  for (const layout_case& layout : kLayouts) {
    for (double day : days) {
      for (int32_t w : {3, 8, 15, 29, 37}) {
        const outcome o = run(layout.function(), day, w);
        EXPECT_EQ(o.status, RC_OUT_OF_RANGE) << layout.name << " day " << day;
        EXPECT_EQ(o.text, std::string(static_cast<size_t>(w), '*'));
        EXPECT_EQ(o.outlen, w);
      }
    }
    // The first day and the last day are shown.
    for (double day : {-138061.0, 6589335.0, 6589335.5}) {
      EXPECT_EQ(run(layout.function(), day, 29).status, RC_OK) << layout.name << " day " << day;
    }
  }
  // With day 0 on 1 January 1960 the window runs from 1 January 1582 to
  // 31 December 20000 of the reference host's calendar, and to 26 December
  // 20000 of the plain Gregorian one.
  EXPECT_EQ(day_of(1582, 1, 1), -138061);
  EXPECT_EQ(kelv_test::gregorian_day(1582, 1, 1), -138061);
  EXPECT_EQ(day_of(20000, 12, 31), 6589335);
  EXPECT_EQ(kelv_test::gregorian_day(20000, 12, 26), 6589335);
}

// A missing value handed to a layout goes to the host's routine with
// decimals 0; its text stands as written, even one with a comma.
int32_t comma_missing_text(fmtctx* ctx) {
  host::host_zfmmiss(ctx);
  const char text[] = "n/a, none";
  const size_t n = std::min(sizeof text - 1, static_cast<size_t>(ctx->width));
  std::memcpy(ctx->out + ctx->width - n, text, n);
  return RC_NUM_OVERFLOW;  // a status the layouts must not pass on
}

TEST(WeekdayLayouts, MissingValueGoesToTheHost) {
  host_restorer restore;
  for (bool comma : {false, true}) {
    if (comma) world().host.set_routine(VEC_SYSTEM, RTN_ZFMMISS, reinterpret_cast<void*>(&comma_missing_text));
    for (const layout_case& layout : kLayouts) {
      for (int32_t w : {3, 14, 15, 29, 37}) {
        guarded_field reference_field(w);
        double nan = kNaN;
        fmtctx reference = make_record(&nan, reference_field, w);
        if (comma) {
          comma_missing_text(&reference);
        } else {
          host::host_zfmmiss(&reference);
        }
        host::reset_missing_value_stats();
        const outcome o = run(layout.function(), kNaN, w, 5);
        EXPECT_EQ(o.status, RC_OK) << layout.name << " width " << w;
        EXPECT_FIELD(o.text, reference_field.text()) << layout.name << " width " << w;
        EXPECT_EQ(host::missing_value_stats().calls, 1u);
        EXPECT_EQ(host::missing_value_stats().last_decimals, 0);
      }
    }
  }
}

// zfmswap on its own: the region between guard bytes.
struct swap_case {
  const char* region;  // blanks as _
  const char* result;  // null: unchanged
};

const swap_case kSwaps[] = {
    {"Mar_9,_yyyy", "_9_Mar_yyyy"},
    {"__Mar_9,_yy", "___9_Mar_yy"},
    {"Sep_30,_yyyy", "_30_Sep_yyyy"},
    {"Mar_9,__yyyy", "_9_Mar__yyyy"},
    {"Mar_9,_123456789012345", "______9_Mar_1234567890"},
    {"ABCDEFGHIJKLMNOPQRSTUVW_9,_yy", "_9_ABCDEFGHIJKLMNOPQRSTUVW_yy"},  // a 24-character month part
    {"Mar_9,_", "__9_Mar"},                                          // an empty year part
    {"no_comma_here", nullptr},
    {"", nullptr},
    // Shapes the swap cannot take apart: left as they are.
    {",abc_def", nullptr},
    {"a,bc_def", nullptr},
    {"___a,bc", nullptr},
    {"Mar_9,", nullptr},                               // comma in the last position
    {"ABCDEFGHIJKLMNOPQRSTUVWX_9,_yy", nullptr},       // a 25-character month part
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZ_12,_yyyy", nullptr},  // 27 characters
};

std::string blanks_of(const char* pattern) {
  std::string s = pattern;
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

TEST(Zfmswap, RearrangesOnlyInsideTheRegion) {
  for (const swap_case& c : kSwaps) {
    const std::string region = blanks_of(c.region);
    guarded_field field(static_cast<int>(region.size()));
    std::memcpy(field.out(), region.data(), region.size());
    EXPECT_EQ(zfmswap()(field.out(), static_cast<int32_t>(region.size())), 0) << c.region;
    EXPECT_FIELD(field.text(), c.result ? blanks_of(c.result) : region) << c.region;
    EXPECT_TRUE(field.guards_intact()) << c.region;
  }
  for (int32_t length : {0, -1, -40}) {
    guarded_field field(0);
    EXPECT_EQ(zfmswap()(field.out(), length), 0);
    EXPECT_TRUE(field.guards_intact());
  }
}

// Hostile hosts: texts of lengths the layouts do not rely on. Whatever is
// shown, every byte of the field and nothing else is written, outlen is the
// width, and stars come with RC_OUT_OF_RANGE.
struct raw_words {
  std::string month, day, year;  // written as they are, NUL only if room
};
raw_words g_words;

void write_raw(char* buffer, size_t size, const std::string& text) {
  const size_t n = std::min(size, text.size());
  std::memcpy(buffer, text.data(), n);
  if (n < size) buffer[n] = '\0';
}

void raw_zwrdmdy(char* month_text, char* day_text, char* year_text, double, double, double) {
  write_raw(month_text, 24, g_words.month);
  write_raw(day_text, 8, g_words.day);
  write_raw(year_text, 8, g_words.year);
}

double g_weekday;
double fixed_zwekday(double) { return g_weekday; }
// Fills the cells with the date and then fails: only the result says that
// the date is lost.
double failing_zjuldat(double* y, double* m, double* d, double day_number) {
  host::host_zymdjul(y, m, d, host::host_zjuldat(y, m, d, day_number));
  return kNaN;
}

host::name_set english_with(std::function<void(host::name_set&)> change) {
  host::name_set names = host::english_names();
  names.id = "hostile";
  change(names);
  return names;
}

// ---- Hostile texts: every piece whole, or stars ------------------------------
//
// Whatever the host's texts, a field that comes back with RC_OK shows each
// piece that its band takes, whole; only the year is cut at the right (and
// the weekday alone at the width). A text that cannot be shown so gives
// stars and RC_OUT_OF_RANGE: an empty name or word, a weekday name longer
// than its 24-byte buffer, a word that fills its buffer with no NUL, a
// weekday piece that holds a NUL, pieces that leave no room before the
// year, and in the swapped form fewer than two year characters.

struct hostile_texts {
  const char* what;
  int64_t day;          // the day formatted; its weekday gets `weekday`
  std::string weekday;  // the name-table entry's bytes
  raw_words words;      // zwrdmdy's month, day and year texts
};

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// A word that fills its buffer has no NUL, and so no end.
bool word_fits(const std::string& word, size_t buffer) { return !word.empty() && word.size() < buffer; }

// The field that the rule gives, from the texts alone. The swapped form is
// weekday, day month year; where the swap itself rearranges the composition
// (no comma in the weekday or month piece, a day of one or two bytes
// without a blank or a comma) it is the same field for the texts of this
// table, which hold no blank at the end of a year or month piece: there the
// swapped field is the swap's, held by the swapped-form differential.
expected hostile_model(int32_t w, const hostile_texts& t, bool swapped) {
  const std::string& name = t.weekday;
  if (name.empty() || name.size() > 24) return stars(w);
  if (w < 15) {
    const std::string piece = name.substr(0, w <= 8 ? 3 : name.size()).substr(0, static_cast<size_t>(w));
    if (piece.find('\0') != std::string::npos) return stars(w);
    return {RC_OK, pad_left(trimmed(piece), w)};
  }
  const raw_words& x = t.words;
  if (!word_fits(x.month, 24) || !word_fits(x.day, 8) || !word_fits(x.year, 8)) return stars(w);
  const std::string wd = w <= 22 ? name.substr(0, 3) : name;
  const std::string mo = w <= 28 ? x.month.substr(0, 3) : x.month;
  const std::string yr = w <= 16 && x.year.size() > 2 ? x.year.substr(x.year.size() - 2) : x.year;
  if (wd.find('\0') != std::string::npos) return stars(w);
  const auto q = static_cast<int32_t>(wd.size() + mo.size() + x.day.size()) + 5;
  if (q > w) return stars(w);
  const std::string shown_year = yr.substr(0, static_cast<size_t>(w - q));
  if (!swapped) return {RC_OK, pad_left(trimmed(wd + ", " + mo + " " + x.day + ", " + shown_year), w)};
  if (shown_year.size() < 2) return stars(w);
  return {RC_OK, pad_left(trimmed(wd + ", " + x.day + " " + mo + " " + shown_year), w)};
}

const int64_t kMonday = day_of(2026, 3, 9);

const hostile_texts kHostileTexts[] = {
    {"usual", kMonday, "Monday", {"March", "9", "2026"}},
    {"French, 1er", day_of(2026, 3, 1), "dimanche", {"mars", "1er", "2026"}},
    {"French, DDD", day_of(2026, 3, 2), "lundi", {"mars", "DDD", "2026"}},
    {"empty day", kMonday, "lundi", {"mars", "", "2026"}},
    {"day of 2", kMonday, "Monday", {"March", "30", "2026"}},
    {"day of 3", kMonday, "Monday", {"March", "9th", "2026"}},
    {"day of 7", kMonday, "Monday", {"March", "1234567", "2026"}},
    {"day filling its buffer", kMonday, "Monday", {"March", "12345678", "2026"}},
    {"day with a blank before", kMonday, "Monday", {"March", " 9", "2026"}},
    {"day with a blank inside", kMonday, "Monday", {"March", "9 e", "2026"}},
    {"day with a comma", kMonday, "Monday", {"March", "9,", "2026"}},
    {"day of commas", kMonday, "Monday", {"March", ",,", "2026"}},
    {"weekday with commas", kMonday, "M,o,n,d,a,y,,", {"March", "9", "2026"}},
    {"weekday with a blank", kMonday, "Mon day", {"March", "9", "2026"}},
    {"weekday of 2", kMonday, "Mo", {"March", "9", "2026"}},
    {"weekday of 24", kMonday, std::string(24, 'W'), {"March", "9", "2026"}},
    {"weekday of 25", kMonday, std::string(25, 'W'), {"March", "9", "2026"}},
    {"weekday of 255", kMonday, std::string(255, 'W'), {"March", "9", "2026"}},
    {"empty weekday", kMonday, "", {"March", "9", "2026"}},
    {"weekday with a NUL", kMonday, std::string("Mo\0day", 6), {"March", "9", "2026"}},
    {"weekday with a NUL late", kMonday, std::string("Monday\0", 7), {"March", "9", "2026"}},
    {"month with a comma", kMonday, "Monday", {"Ma,rch", "9", "2026"}},
    {"month with a blank inside", kMonday, "Monday", {"Ma rch", "9", "2026"}},
    {"month of 2", kMonday, "Monday", {"Ma", "9", "2026"}},
    {"month of 23", kMonday, "Monday", {std::string(23, 'M'), "9", "2026"}},
    {"month filling its buffer", kMonday, "Monday", {std::string(24, 'M'), "9", "2026"}},
    {"empty month", kMonday, "Monday", {"", "9", "2026"}},
    {"year of 1", kMonday, "Monday", {"March", "9", "7"}},
    {"year of 7", kMonday, "Monday", {"March", "9", "1234567"}},
    {"year filling its buffer", kMonday, "Monday", {"March", "9", "12345678"}},
    {"empty year", kMonday, "Monday", {"March", "9", ""}},
    {"year with a comma", kMonday, "Monday", {"March", "9", "20,26"}},
    {"pieces filling the field before the year", kMonday, "Monday", {"Marchmarchmarchma", "9", "2026"}},
    {"commas everywhere", kMonday, ",", {",", ",", ","}},
    {"German", day_of(2026, 9, 24), "Donnerstag", {"September", "24", "2026"}},
};

// The host of one case: its weekday name in the table, its words from zwrdmdy.
void use_hostile_texts(const hostile_texts& t) {
  const auto weekday = static_cast<size_t>(host::weekday_from_days(t.day) - 1);
  world().host.use_names(english_with([&](host::name_set& n) { n.weekdays[weekday] = t.weekday; }));
  g_words = t.words;
}

layout_fn dtwkdatx() { return reinterpret_cast<layout_fn>(world().kelvanor->find_format("DTWKDATX")->function); }
layout_fn dtdate() { return reinterpret_cast<layout_fn>(world().kelvamit->find_format("DTDATE")->function); }

// One function at one width: the layouts get a day number, the formats its
// seconds.
struct width_call {
  const char* name;
  layout_fn f;
  double value;
  uint8_t flags;
  bool swapped;
};

// Both layouts and DTWKDATX, which must show what the swapped layout shows
// for the day of its seconds.
std::vector<width_call> weekday_calls(int64_t day, int32_t w) {
  const auto d = static_cast<double>(day);
  return {{"zfmwkdt", zfmwkdt(), d, flags_for(w), false},
          {"zfmwkdx", zfmwkdx(), d, flags_for(w), true},
          {"DTWKDATX", dtwkdatx(), d * 86400.0 + 4321.0, flags_for(w), true}};
}

TEST(WeekdayLayouts, HostileTextsGiveWholePiecesOrStars) {
  host_restorer restore;
  world().host.set_routine(VEC_DATE, RTN_ZWRDMDY, reinterpret_cast<void*>(&raw_zwrdmdy));
  for (const hostile_texts& t : kHostileTexts) {
    use_hostile_texts(t);
    for (int32_t w = 0; w <= 45; ++w) {
      for (const width_call& c : weekday_calls(t.day, w)) {
        SCOPED_TRACE(std::string(t.what) + " " + c.name + " width " + std::to_string(w));
        const expected e = hostile_model(w, t, c.swapped);
        const outcome o = run(c.f, c.value, w, 0, c.flags);
        EXPECT_EQ(o.status, e.status);
        EXPECT_FIELD(o.text, e.text);
        EXPECT_EQ(o.outlen, w);
      }
    }
  }

  // The model's fields as a reader sees them, stars with their status.
  const auto field = [&](const char* what, layout_fn f, int32_t w) {
    for (const hostile_texts& t : kHostileTexts) {
      if (std::string(t.what) != what) continue;
      use_hostile_texts(t);
      const outcome o = run(f, static_cast<double>(t.day), w);
      return (o.status == RC_OK ? "" : "status " + std::to_string(o.status) + ": ") + o.text;
    }
    return std::string("no such case");
  };
  const std::string host_failure = "status " + std::to_string(RC_OUT_OF_RANGE) + ": ";
  EXPECT_EQ(field("French, 1er", zfmwkdx(), 29), "      dimanche, 1er mars 2026");
  EXPECT_EQ(field("French, 1er", zfmwkdt(), 29), "     dimanche, mars 1er, 2026");
  EXPECT_EQ(field("French, DDD", zfmwkdx(), 29), "         lundi, DDD mars 2026");
  EXPECT_EQ(field("French, DDD", zfmwkdx(), 17), " lun, DDD mar 202");
  EXPECT_EQ(field("empty day", zfmwkdx(), 29), host_failure + std::string(29, '*'));
  EXPECT_EQ(field("day with a comma", zfmwkdx(), 29), "        Monday, 9, March 2026");
  EXPECT_EQ(field("German", zfmwkdx(), 23), " Donnerstag, 24 Sep 202");
  EXPECT_EQ(field("German", zfmwkdx(), 29), " Donnerstag, 24 September 202");
  EXPECT_EQ(field("German", zfmwkdx(), 30), " Donnerstag, 24 September 2026");
  EXPECT_EQ(field("weekday of 24", zfmwkdx(), 37), " " + std::string(24, 'W') + ", 9 March 20");
  EXPECT_EQ(field("weekday of 24", zfmwkdt(), 37), std::string(24, 'W') + ", March 9, 20");
  EXPECT_EQ(field("weekday of 24", zfmwkdx(), 12), std::string(12, 'W'));
  EXPECT_EQ(field("weekday of 25", zfmwkdt(), 12), host_failure + std::string(12, '*'));
  EXPECT_EQ(field("month filling its buffer", zfmwkdt(), 37), host_failure + std::string(37, '*'));
  // Pieces that fill the field before the year: the composition shows them
  // with no year character, which the swapped form cannot take apart.
  EXPECT_EQ(field("pieces filling the field before the year", zfmwkdt(), 29), " Monday, Marchmarchmarchma 9,");
  EXPECT_EQ(field("pieces filling the field before the year", zfmwkdx(), 29), host_failure + std::string(29, '*'));
  EXPECT_EQ(field("pieces filling the field before the year", dtwkdatx(), 29), host_failure + std::string(29, '*'));
  EXPECT_EQ(field("pieces filling the field before the year", zfmwkdx(), 31), " Monday, 9 Marchmarchmarchma 20");
}

// A host whose zymdjul leaves exactly one cell a NaN has not named the
// date: stars at every width, in both layouts, DTWKDATX and DTDATE.
int g_nan_cell;  // 0 year, 1 month, 2 day
void one_nan_zymdjul(double* y, double* m, double* d, double serial) {
  host::host_zymdjul(y, m, d, serial);
  double* cells[] = {y, m, d};
  *cells[g_nan_cell] = kNaN;
}

TEST(WeekdayLayouts, OneNaNCellGivesStars) {
  host_restorer restore;
  world().host.set_routine(VEC_DATE, RTN_ZYMDJUL, reinterpret_cast<void*>(&one_nan_zymdjul));
  for (g_nan_cell = 0; g_nan_cell < 3; ++g_nan_cell) {
    for (int32_t w = 0; w <= 45; ++w) {
      std::vector<width_call> calls = weekday_calls(kMonday, w);
      const bool dtdate_checks = w >= 5 && w <= 9;
      calls.push_back({"DTDATE", dtdate(), static_cast<double>(kMonday) * 86400.0,
                       static_cast<uint8_t>(dtdate_checks ? FMT_VALIDATE : 0), false});
      for (const width_call& c : calls) {
        SCOPED_TRACE(std::string(c.name) + " cell " + std::to_string(g_nan_cell) + " width " + std::to_string(w));
        const outcome o = run(c.f, c.value, w, 0, c.flags);
        EXPECT_EQ(o.text, std::string(static_cast<size_t>(w), '*'));
        EXPECT_EQ(o.outlen, w);
        // DTDATE's unchecked widths outside its layout say so; every other
        // field of stars says that the host could not name the day.
        if (std::string(c.name) != "DTDATE" || (w >= 5 && w <= 11)) {
          EXPECT_EQ(o.status, RC_OUT_OF_RANGE);
        }
      }
    }
  }
}

// The weekday alone is the piece cut at the width and right-justified:
// blanks at either end of what is shown are justified away, blanks inside
// it stay. Names with blanks, of 1 to 24 bytes, at widths 0 to 14.
TEST(WeekdayLayouts, WeekdayAloneIsJustifiedWhateverTheName) {
  host_restorer restore;
  const double monday = static_cast<double>(day_of(2026, 3, 9));
  const std::string long_names[] = {std::string(16, 'W'), std::string(17, 'W'), "Mo" + std::string(20, 'n') + "ay"};
  const std::string names[] = {"Monday", " Monday", "Monday ", "  Mo", "M nday", "Mo day", "M", "   ",
                               "Mon ", " on", long_names[0], long_names[1], long_names[2], "Wednesday ",
                               "Wednesda  y"};
  for (const std::string& name : names) {
    world().host.use_names(english_with([&](host::name_set& n) { n.weekdays[1] = name; }));
    for (int32_t w = 0; w < 15; ++w) {
      const std::string piece = name.substr(0, w <= 8 ? 3 : name.size()).substr(0, static_cast<size_t>(w));
      const size_t first = piece.find_first_not_of(' ');
      const std::string text =
          first == std::string::npos ? "" : piece.substr(first, piece.find_last_not_of(' ') + 1 - first);
      for (const layout_case& layout : kLayouts) {
        const outcome o = run(layout.function(), monday, w, 0, flags_for(w));
        EXPECT_EQ(o.status, RC_OK) << layout.name << " \"" << name << "\" width " << w;
        EXPECT_FIELD(o.text, pad_left(text, w)) << layout.name << " \"" << name << "\" width " << w;
      }
    }
  }
}

// A blank year word leaves the composition's second comma in the field's
// last byte, outside the swap region: the region holds no comma, and the
// swapped layout shows stars rather than a text that it could only have
// made by reading past its region.
TEST(WeekdayLayouts, SecondCommaInTheLastByteGivesStars) {
  host_restorer restore;
  world().host.set_routine(VEC_DATE, RTN_ZWRDMDY, reinterpret_cast<void*>(&raw_zwrdmdy));
  const double monday = static_cast<double>(day_of(2026, 3, 9));
  // With a blank month text the region starts with the month's blanks.
  const raw_words cases[] = {{"March", "9", " "}, {"March", "9", "  "}, {"Ma rch", "19", "   "},
                             {" ", "9", " "},     {"  ", "30", "  "},   {"M", "30", "       "}};
  for (const raw_words& words : cases) {
    g_words = words;
    for (int32_t w = 15; w <= 37; ++w) {
      SCOPED_TRACE("words " + words.month + "|" + words.day + "|" + words.year + " width " + std::to_string(w));
      const outcome composed = run(zfmwkdt(), monday, w);
      ASSERT_EQ(composed.status, RC_OK);
      ASSERT_EQ(composed.text.back(), ',') << visible(composed.text);
      const outcome o = run(zfmwkdx(), monday, w);
      EXPECT_EQ(o.status, RC_OUT_OF_RANGE);
      EXPECT_EQ(o.text, std::string(static_cast<size_t>(w), '*'));
      EXPECT_EQ(o.outlen, w);
    }
  }
}

TEST(WeekdayLayouts, NoNameOrNoDateShowsStars) {
  host_restorer restore;
  const double monday = static_cast<double>(day_of(2026, 3, 9));
  auto expect_stars = [&](const char* what) {
    for (const layout_case& layout : kLayouts) {
      for (int32_t w = 0; w <= 40; ++w) {
        const outcome o = run(layout.function(), monday, w, 0, flags_for(w));
        EXPECT_EQ(o.status, RC_OUT_OF_RANGE) << what << " " << layout.name << " width " << w;
        EXPECT_EQ(o.text, std::string(static_cast<size_t>(w), '*')) << what << " width " << w;
        EXPECT_EQ(o.outlen, w);
      }
    }
  };

  world().host.set_routine(VEC_DATE, RTN_ZWEKDAY, reinterpret_cast<void*>(&fixed_zwekday));
  // 2^32 + 1 would name Sunday if only its low 32 bits counted.
  for (double weekday : {0.0, 0.99, 8.0, -1.0, -0.5, 4294967297.0, 1e300, -kInf, kNaN}) {
    g_weekday = weekday;
    expect_stars(("weekday " + std::to_string(weekday)).c_str());
  }
  // Fractions within 1..7 are truncated: 7.9 is Saturday.
  g_weekday = 7.9;
  EXPECT_EQ(run(zfmwkdt(), monday, 9).text, " Saturday");
  world().host.restore_routines();

  world().host.set_routine(VEC_DATE, RTN_ZJULDAT, reinterpret_cast<void*>(&failing_zjuldat));
  expect_stars("no conversion");
  world().host.restore_routines();

  // A null entry for the weekday that zwekday names.
  const uint8_t** table = kelv_test::name_table_of(world().host);
  ASSERT_NE(table, nullptr);
  const uint8_t* monday_entry = table[NAME_WEEKDAY_BASE + 2];
  table[NAME_WEEKDAY_BASE + 2] = nullptr;
  expect_stars("null weekday entry");
  EXPECT_EQ(run(zfmwkdx(), monday + 1, 29).text, "       Tuesday, 10 March 2026") << "other weekdays still shown";
  table[NAME_WEEKDAY_BASE + 2] = monday_entry;

  world().host.disable_walk(true);
  expect_stars("walk disabled");
  world().host.disable_walk(false);
  world().host.remove_name_table();
  expect_stars("no name table");
  world().host.use_names(host::english_names());
  EXPECT_EQ(run(zfmwkdx(), monday, 8).text, "     Mon");
}

}  // namespace
