// kelvanor's layouts called directly: zfmwkdx and zfmwkdt with any record
// and day number under a hostile host, and zfmswap on any region.
#include <cstring>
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
  return 0;
}
