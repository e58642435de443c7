/*
 * Makes a text printable as ASCII for use inside a message.
 */
#include "host/fmthost/quoted_text.h"

#include <cstdio>

namespace fmthost {

std::string quoted(std::string_view text, size_t limit) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Escaping quotes and backslashes as well keeps the end of the text unambiguous: a"b is shown
    // with \x22 in the middle.
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > limit) out += "...";
  out += "\"";
  return out;
}

}  // namespace fmthost
