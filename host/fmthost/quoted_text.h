// User-given texts shown in messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fmthost {

// The text in double quotes, with control and non-ASCII bytes as \xNN and
// texts longer than limit cut after limit bytes and marked "...".
std::string quoted(std::string_view text, size_t limit = 60);

}  // namespace fmthost
