/*
 * Converts whole texts through one iconv descriptor, opened on construction, reset before each
 * conversion and closed on destruction if it opened.
 */
#include "host/text/charset_conversion.h"

namespace host {
namespace {

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);
constexpr size_t kFailed = static_cast<size_t>(-1);
constexpr size_t kLongestCharacter = 8;  // bytes of one character in any target, with room to spare

}  // namespace

charset_conversion::charset_conversion(const char* to, const char* from) : cd_(iconv_open(to, from)) {}

charset_conversion::~charset_conversion() {
  if (known()) iconv_close(cd_);
}

bool charset_conversion::known() const { return cd_ != kNoConversion; }

bool charset_conversion::convert(std::string_view in, std::string& out) {
  out.clear();
  if (!known()) return false;
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  // Sized once for the worst case instead of growing: 3 input bytes get 3 * 8 + 8 = 32, which
  // leaves room even for empty input.
  out.resize(in.size() * kLongestCharacter + kLongestCharacter);
  char* src = const_cast<char*>(in.data());  // iconv does not write the input
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  // The second call writes any closing shift sequence of a stateful target.
  const bool done = iconv(cd_, &src, &src_left, &dst, &dst_left) != kFailed &&
                    iconv(cd_, nullptr, nullptr, &dst, &dst_left) != kFailed;
  out.resize(done ? out.size() - dst_left : 0);
  return done;
}

// Lowest byte first: U+20AC becomes AC 20 00 00.
std::string utf32le_unit(char32_t c) {
  return {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8 & 0xFF), static_cast<char>(c >> 16 & 0xFF),
          static_cast<char>(c >> 24 & 0xFF)};
}

}  // namespace host
