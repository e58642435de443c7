// Messages of fmthost on standard error.
#pragma once

#include <string>

namespace fmthost {

// "fmthost: <message>" on standard error.
void report(const std::string& message);

}  // namespace fmthost
