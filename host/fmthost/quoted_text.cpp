#include "host/fmthost/quoted_text.h"

#include <cstdio>

namespace fmthost {

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

std::string quoted(std::string_view text, size_t limit) {
  // Appended piece by piece: g++ 12 at -O3 warns wrongly (-Wrestrict) on
  // a literal + string concatenation.
  std::string out = "\"";
  out += escaped(text.substr(0, limit));
  out += text.size() > limit ? "...\"" : "\"";
  return out;
}

}  // namespace fmthost
