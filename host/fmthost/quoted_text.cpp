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
  const bool cut = text.size() > limit;
  return "\"" + escaped(text.substr(0, limit)) + (cut ? "...\"" : "\"");
}

}  // namespace fmthost
