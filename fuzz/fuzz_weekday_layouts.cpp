// kelvanor's layouts called directly: zfmwkdx and zfmwkdt with any record
// and day number under a hostile host, and zfmswap on any region.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/hostile_host.h"
#include "fuzz/guarded_bytes.h"
#include "fuzz/record_harness.h"

namespace {

using namespace kelv_fuzz;

constexpr record_limits kLimits = {3, 37, 36};
constexpr int32_t kFirstComposedWidth = 15;  // narrower widths show the weekday alone
using swap_function = int32_t (*)(char* region, int32_t length);

// Regions hold at most this many bytes; other lengths are negative.
constexpr int32_t kMaxRegion = 48;

std::vector<unsigned char> swap_once(swap_function swap, const std::vector<unsigned char>& region, int32_t length) {
  guarded_bytes bytes(region.size(), 0);
  if (!region.empty()) std::memcpy(bytes.data(), region.data(), region.size());
  FUZZ_CHECK(swap(reinterpret_cast<char*>(bytes.data()), length) == 0);
  FUZZ_CHECK(bytes.guards_intact());
  return std::vector<unsigned char>(bytes.data(), bytes.data() + bytes.size());
}

void check_swap(fuzz_input& in, swap_function swap) {
  const uint8_t selector = in.byte();
  int32_t length;
  if (selector & 0x80) {
    length = in.bits<int32_t>() | static_cast<int32_t>(0x80000000u);  // any negative length
  } else {
    length = static_cast<int32_t>(selector % (kMaxRegion + 1));
  }
  std::vector<unsigned char> region(length > 0 ? static_cast<size_t>(length) : 0);
  for (unsigned char& ch : region) ch = in.byte();

  const std::vector<unsigned char> once = swap_once(swap, region, length);
  FUZZ_CHECK(swap_once(swap, region, length) == once);
  // A region without a comma, or none at all, stays as it was.
  if (region.empty() || std::memchr(region.data(), ',', region.size()) == nullptr) FUZZ_CHECK(once == region);
}

struct layout_run {
  int32_t status;
  std::string field;
};

layout_run run_layout(format_function f, const record_case& c) {
  std::string field(static_cast<size_t>(c.width), '~');
  double value;
  std::memcpy(&value, &c.value_bits, sizeof value);
  fmtctx record = host_filled_record(c, field.data(), &value);
  g_host.field = record.out;
  g_host.field_capacity = c.width;
  const int32_t status = f(&record);
  return {status, field};
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// The pieces of a composition at width w from the texts that the host
// handed the module: the weekday name, the month, day and year texts.
struct composed_pieces {
  std::string weekday, month, day, year;
  int32_t year_start;
  std::string shown_year;  // the year cut to the room the others leave
};
composed_pieces pieces_at(int32_t w) {
  composed_pieces p;
  const std::string& name = g_host.weekday_name;
  p.weekday = w <= 22 ? name.substr(0, 3) : name;
  p.month = w <= 28 ? g_host.month_written.substr(0, 3) : g_host.month_written;
  p.day = g_host.day_written;
  const std::string& year = g_host.year_written;
  p.year = w <= 16 && year.size() > 2 ? year.substr(year.size() - 2) : year;
  p.year_start = static_cast<int32_t>(p.weekday.size() + p.month.size() + p.day.size()) + 5;
  p.shown_year = p.year_start <= w ? p.year.substr(0, static_cast<size_t>(w - p.year_start)) : "";
  return p;
}

// Whether the swap of the composition takes each piece whole: no comma in
// the weekday or month piece, a day of one or two bytes with neither a
// blank nor a comma.
bool swap_keeps_pieces(const composed_pieces& p) {
  return p.weekday.find(',') == std::string::npos && p.month.find(',') == std::string::npos && !p.day.empty() &&
         p.day.size() <= 2 && p.day.find_first_of(" ,") == std::string::npos;
}

// zfmwkdx against zfmwkdt under any host. Below width 15, and wherever
// zfmwkdt gives stars, the fields are the same. From width 15 on a
// composition with fewer than two year characters gives stars; pieces that
// the swap keeps whole give what the swap makes of zfmwkdt's composition
// (zfmswap on the region after the first comma's blank, the text up to
// that blank one place right and a blank in front, stars where the swap
// cannot rearrange the region: no comma with two bytes before it once
// left-justified, a month part over 24 bytes, no year character in it);
// any other pieces give weekday, day month year, right-justified.
void check_swapped_form(const record_case& c, swap_function swap) {
  if (c.width < 0 || c.width > kMaxRegion) return;
  const layout_run swapped = run_layout(modules().kelvanor->function<format_function>("zfmwkdx"), c);
  layout_run expected = run_layout(modules().kelvanor->function<format_function>("zfmwkdt"), c);
  const size_t comma = expected.field.find(',');
  const std::string stars(static_cast<size_t>(c.width), '*');
  if (expected.status == RC_OK && c.width >= kFirstComposedWidth && comma != std::string::npos) {
    FUZZ_CHECK(g_host.weekday_named && g_host.words_written);
    const composed_pieces p = pieces_at(c.width);
    const int32_t start = static_cast<int32_t>(comma) + 2;
    const int32_t length = c.width - start - 1;
    const std::string region =
        length < 0 ? "" : expected.field.substr(static_cast<size_t>(start), static_cast<size_t>(length));
    const size_t second = region.find(',');
    const size_t lead = region.find_first_not_of(' ');
    const int32_t k = static_cast<int32_t>(second - lead);
    const int32_t d = second != std::string::npos && second >= 2 && region[second - 2] == ' ' ? 1 : 2;
    if (p.shown_year.size() < 2) {
      expected = {RC_OUT_OF_RANGE, stars};
    } else if (!swap_keeps_pieces(p)) {
      const std::string text = trimmed(p.weekday + ", " + p.day + " " + p.month + " " + p.shown_year);
      expected.field = std::string(static_cast<size_t>(c.width) - text.size(), ' ') + text;
    } else if (length < 0 || second == std::string::npos || second - lead < 2 || k - d > 24 || length - k - 2 < 1) {
      expected = {RC_OUT_OF_RANGE, stars};
    } else {
      FUZZ_CHECK(swap(expected.field.data() + start, length) == 0);
      // Appended, not "literal" + std::string: g++ 12 at -O3 warns falsely there (-Wrestrict, GCC bug 105651).
      expected.field = std::string(" ")
                           .append(expected.field, 0, static_cast<size_t>(start))
                           .append(expected.field, static_cast<size_t>(start) + 1);
    }
  }
  FUZZ_CHECK(swapped.status == expected.status);
  FUZZ_CHECK(swapped.field == expected.field);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_input in(data, size);
  const uint8_t which = in.byte() % 3;
  if (which == 2) {
    check_swap(in, modules().kelvanor->function<swap_function>("zfmswap"));
    return 0;
  }
  const record_case c = read_record(in, kLimits, value_kind::days);
  input_host h(in);
  const auto f = modules().kelvanor->function<format_function>(which == 0 ? "zfmwkdx" : "zfmwkdt");
  const record_result r = check_record_function(f, c, kLimits, value_kind::days, missing_path::range_guard);
  // From width 15 on a shown date names one of the host's twelve months,
  // whole or as its first three characters; zfmwkdx shows it swapped.
  if (shows_a_date(r, c) && c.width >= kFirstComposedWidth && c.width <= kLimits.max_width && host_words_are_plain()) {
    FUZZ_CHECK(is_month_word(weekday_date_month(r.field.data(), r.field.size(), which == 0)));
  }
  if (which == 0) check_swapped_form(c, modules().kelvanor->function<swap_function>("zfmswap"));
  return 0;
}
