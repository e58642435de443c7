// One iconv conversion between two character sets, closed when it goes.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace host {

class charset_conversion {
 public:
  charset_conversion(const char* to, const char* from);
  ~charset_conversion();
  charset_conversion(const charset_conversion&) = delete;
  charset_conversion& operator=(const charset_conversion&) = delete;

  bool known() const;  // false when iconv converts no such pair

  // All of in, from the initial state; false when a character has no
  // place in the target or in is not valid in the source.
  bool convert(std::string_view in, std::string& out);

 private:
  iconv_t cd_;
};

// A code point as the four bytes of UTF-32LE, the source for converting
// one character.
std::string utf32le_unit(char32_t c);

}  // namespace host
