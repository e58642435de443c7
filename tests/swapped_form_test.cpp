// zfmwkdx writes most compositions straight in their swapped form. Whatever
// the host's texts, its field must equal what the swap makes of zfmwkdt's
// composition: zfmswap on the region after the first comma's blank, the
// text up to that blank moved one place right and a blank in front; stars
// where the swap cannot rearrange the region.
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
  for (const char* weekday : weekday_names) {
    names.weekdays[1] = weekday;  // Monday
    world().host.use_names(names);
    for (const words& t : texts) {
      g_words = t;
      for (int32_t w = 15; w <= 70; ++w) {
        const field_result expected = swapped_by_hand(monday, w);
        const field_result actual = call("zfmwkdx", monday, w);
        const std::string what = std::string("weekday \"") + weekday + "\" words \"" + t.month + "|" + t.day +
                                 "|" + t.year + "\" width " + std::to_string(w);
        EXPECT_EQ(actual.status, expected.status) << what;
        EXPECT_FIELD(actual.text, expected.text) << what;
      }
    }
  }
}

}  // namespace
