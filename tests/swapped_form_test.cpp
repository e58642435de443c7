// zfmwkdx writes most compositions straight in their swapped form. For
// every host text within the lengths that the layouts rely on, its field
// must equal what the swap makes of zfmwkdt's composition: zfmswap on the
// region after the first comma's blank, the text up to that blank moved one
// place right and a blank in front; stars where the swap cannot rearrange
// the region. Texts outside those lengths are held to their own rule by the
// hostile-text table of the weekday layout test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/fmtctx.h"
#include "frame/gcb_layout.h"
#include "host/refhost/host_calendar.h"
#include "tests/module_fixture.h"

namespace {

using kelv_test::host_restorer;
using kelv_test::visible;
using kelv_test::world;

using layout_fn = int32_t (*)(fmtctx*);
using swap_fn = int32_t (*)(char*, int32_t);

struct words {
  const char* month;
  const char* day;
  const char* year;
};
words g_words;

// zwrdmdy with chosen texts, each cut to its buffer (NUL only if room).
void write_word(char* buffer, size_t size, const char* text) {
  const size_t n = std::min(size, std::strlen(text));
  std::memcpy(buffer, text, n);
  if (n < size) buffer[n] = '\0';
}
void chosen_zwrdmdy(char* month, char* day, char* year, double, double, double) {
  write_word(month, 24, g_words.month);
  write_word(day, 8, g_words.day);
  write_word(year, 8, g_words.year);
}

struct field_result {
  int32_t status;
  std::string text;
};

field_result call(const char* function, double day_number, int32_t width) {
  std::string field(static_cast<size_t>(width), '~');
  double value = day_number;
  fmtctx ctx;
  std::memset(&ctx, 0, sizeof ctx);
  ctx.width = width;
  ctx.value = &value;
  ctx.out = field.data();
  ctx.flags = width <= 37 ? FMT_VALIDATE : 0;
  const int32_t status = world().kelvanor->function<layout_fn>(function)(&ctx);
  return {status, field};
}

// The swap applied to zfmwkdt's field, as the swapped layout describes it.
field_result swapped_by_hand(double day_number, int32_t w) {
  field_result r = call("zfmwkdt", day_number, w);
  const size_t comma = r.text.find(',');
  if (r.status != RC_OK || comma == std::string::npos) return r;
  const std::string stars(static_cast<size_t>(w), '*');
  const int32_t p = static_cast<int32_t>(comma) + 2;
  const int32_t length = w - p - 1;
  if (length < 0) return {RC_OUT_OF_RANGE, stars};

  // What the swap needs: a comma with two bytes before it once the region
  // is left-justified, a month part of at most 24 bytes and a year part.
  const std::string region = r.text.substr(static_cast<size_t>(p), static_cast<size_t>(length));
  const size_t second = region.find(',');
  const size_t lead = region.find_first_not_of(' ');
  if (second == std::string::npos || second - lead < 2) return {RC_OUT_OF_RANGE, stars};
  const int32_t k = static_cast<int32_t>(second - lead);
  const int32_t d = region[second - 2] == ' ' ? 1 : 2;
  if (k - d > 24 || length - k - 2 < 1) return {RC_OUT_OF_RANGE, stars};

  world().kelvanor->function<swap_fn>("zfmswap")(r.text.data() + p, length);
  // Appended, not "literal" + std::string: g++ 12 at -O3 warns falsely there (-Wrestrict, GCC bug 105651).
  r.text = std::string(" ").append(r.text, 0, static_cast<size_t>(p)).append(r.text, static_cast<size_t>(p + 1));
  return r;
}

// The texts that the composition and the swap rely on: a weekday name of
// 3 to 24 bytes and a month text of 3 to 23, neither with a comma nor the
// name with a NUL; a day text of 1 or 2 characters with neither a blank nor
// a comma; a year text of 2 to 7; and room for at least two year
// characters (q <= w - 2), so that the swap has a year part to move.
bool within_relied_on_lengths(const std::string& weekday, const words& t, int32_t w) {
  const std::string month = t.month, day = t.day, year = t.year;
  const auto has = [](const std::string& s, char c) { return s.find(c) != std::string::npos; };
  if (weekday.size() < 3 || weekday.size() > 24 || has(weekday, ',') || has(weekday, '\0')) return false;
  if (month.size() < 3 || month.size() > 23 || has(month, ',')) return false;
  if (day.empty() || day.size() > 2 || has(day, ' ') || has(day, ',')) return false;
  if (year.size() < 2 || year.size() > 7) return false;
  const size_t weekday_piece = w <= 22 ? 3 : weekday.size();
  const size_t month_piece = w <= 28 ? 3 : month.size();
  const auto q = static_cast<int32_t>(weekday_piece + month_piece + day.size() + 5);
  return q <= w - 2;
}

TEST(SwappedForm, EqualsTheSwapOfTheComposition) {
  host_restorer restore;
  world().host.set_routine(VEC_DATE, RTN_ZWRDMDY, reinterpret_cast<void*>(&chosen_zwrdmdy));
  const double monday = static_cast<double>(host::days_from_civil({2026, 3, 9}));
  // Names and texts about 16 bytes long, and ones with bytes below the
  // comma that are neither blank nor comma, probe how the direct form is
  // chosen as well as what it writes.
  const std::string long_weekday(24, 'W');
  const std::string weekday_15(15, 'W');
  const std::string weekday_16(16, 'W');
  const std::string weekday_17(17, 'W');
  const char* weekday_names[] = {"Monday", "Mo", "", "M", "Mon day", " Monday", "Monday ", "Mo,nday",
                                 "Wednesday", long_weekday.c_str(), weekday_15.c_str(), weekday_16.c_str(),
                                 weekday_17.c_str(), "Mo'nday", "Mon!", "Mo\tnday"};
  const std::string full_month(24, 'M');
  const std::string long_month(23, 'M');
  const std::string month_15(15, 'M');
  const std::string month_16(16, 'M');
  const words texts[] = {
      {"March", "9", "2026"},  {"March", "30", "2026"}, {"March", "9", "26"},    {"March", "9", "7"},
      {"March", "9", ""},      {"March", "9", "12345"}, {"March", "9", "1234567"}, {"March", "", "2026"},
      {"March", "123", "2026"}, {"March", " 9", "2026"}, {"March", "9 ", "2026"}, {"March", "9,", "2026"},
      {"March", "9", " 2026"}, {"March", "9", "20 26"}, {"March", "9", "2026 "}, {"March", "9", "20,26"},
      {"", "9", "2026"},       {"M", "9", "2026"},      {" March", "9", "2026"}, {"Ma rch", "9", "2026"},
      {"March ", "9", "2026"}, {"Ma,rch", "9", "2026"}, {long_month.c_str(), "9", "2026"},
      {full_month.c_str(), "9", "2026"}, {month_15.c_str(), "9", "2026"}, {month_16.c_str(), "30", "2026"},
      {"Mar'ch", "9", "2026"},  {"March", "9'", "2026"}, {"March", "9", "'26"},    {"March", "9", "2026!"},
      {"March", "1234567", "2026"}, {"March", "12345678", "2026"}, {"March", "9", "12345678"},
  };
  host::name_set names = host::english_names();
  int compared = 0;
  for (const char* weekday : weekday_names) {
    names.weekdays[1] = weekday;  // Monday
    world().host.use_names(names);
    for (const words& t : texts) {
      g_words = t;
      for (int32_t w = 15; w <= 70; ++w) {
        if (!within_relied_on_lengths(weekday, t, w)) continue;
        ++compared;
        const field_result expected = swapped_by_hand(monday, w);
        const field_result actual = call("zfmwkdx", monday, w);
        const std::string what = std::string("weekday \"") + weekday + "\" words \"" + t.month + "|" + t.day +
                                 "|" + t.year + "\" width " + std::to_string(w);
        EXPECT_EQ(actual.status, expected.status) << what;
        EXPECT_FIELD(actual.text, expected.text) << what;
      }
    }
  }
  // Most of the table lies within the lengths: 13 names by 25 texts, over
  // most widths.
  EXPECT_GT(compared, 10000);

  // What the swap does to blanks, as the host is told: blanks that begin
  // the month piece, and a blank just before the last shown year
  // character, stand before the day.
  names.weekdays[1] = "Monday";
  world().host.use_names(names);
  g_words = {" March", "9", "2026"};
  EXPECT_FIELD(call("zfmwkdx", monday, 30).text, "         Monday,  9 March 2026");
  names.weekdays[1] = "Mondaymondaymo";
  world().host.use_names(names);
  g_words = {"March", "9", "20 26"};
  EXPECT_FIELD(call("zfmwkdx", monday, 29).text, " Mondaymondaymo,  9 March 202");
  EXPECT_FIELD(call("zfmwkdx", monday, 30).text, " Mondaymondaymo, 9 March 20 26");
}

}  // namespace
