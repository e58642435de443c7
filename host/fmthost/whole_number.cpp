/*
 * Strips the sign, reads the digits as a 64-bit magnitude, then clamps the signed result to int32.
 */
#include "host/fmthost/whole_number.h"

#include <charconv>
#include <limits>

namespace fmthost {

std::optional<int32_t> parse_whole_number(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // from_chars accepts a minus itself, so without this check "--5" would pass.
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  int64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  constexpr int64_t kBeyond = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  // On overflow from_chars leaves magnitude at 0, so ec is tested too; "-99999999999" becomes
  // -2147483648.
  if (ec == std::errc::result_out_of_range || magnitude > kBeyond) magnitude = kBeyond;
  const int64_t value = negative ? -magnitude : magnitude;  // [-2^31 - 1, 2^31]
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace fmthost
