/*
 * Builds one text from a list, writing the separator only once text exists.
 */
#include "host/fmthost/joined_text.h"

namespace fmthost {

std::string joined(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += separator;
    out += item;
  }
  return out;
}

}  // namespace fmthost
