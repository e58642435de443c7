// Fields as the user's terminal shows them. A module writes its field in
// the character set of the host's names, one byte a character, so that it
// counts its width right; the field is then converted, byte by byte, into
// the character set of the user's locale, where a character may take
// several bytes but still one column.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace fmthost {

// nl_langinfo(CODESET) of the locale the environment gives LC_CTYPE;
// that of the C locale when that one is not installed.
std::string user_charset();

// The character c (a Unicode code point) in the user's character set, or
// an empty text when that set has no place for it.
std::string in_user_charset(char32_t c);

class field_display {
 public:
  // Shows fields as they are: the built-in names are ASCII.
  field_display() = default;
  // Shows fields whose bytes are in fields_charset in the user's one; a
  // byte that has no place there shows as '?', so that the field keeps
  // its width.
  explicit field_display(const std::string& fields_charset);

  // The field as it is to be written; valid until the next call.
  std::string_view shown(std::string_view field) { return as_is_ ? field : converted(field); }

 private:
  std::string_view converted(std::string_view field);

  // What one byte of a field shows as: up to 7 bytes, copied as one 8-byte
  // block whose size byte the next block or the text's end leaves behind.
  struct shown_byte {
    char bytes[7];
    uint8_t size;
  };
  static_assert(sizeof(shown_byte) == 8);
  bool as_is_ = true;
  std::array<shown_byte, 256> table_{};
  std::string text_;
};

}  // namespace fmthost
