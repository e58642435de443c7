// Lists of names in messages.
#pragma once

#include <string>
#include <vector>

namespace fmthost {

// The items in order, separator between each two: "DTDATE, DTWKDATX".
std::string joined(const std::vector<std::string>& items, const char* separator = ", ");

}  // namespace fmthost
