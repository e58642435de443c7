// User-given texts, and texts module code chose, shown in messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fmthost {

// The text with control and non-ASCII bytes, the double quote and the
// backslash as \xNN (upper-case hexadecimal), so that a terminal shows
// it as it is.
std::string escaped(std::string_view text);

// The escaped text in double quotes, texts longer than limit cut after
// limit bytes and marked "...".
std::string quoted(std::string_view text, size_t limit = 60);

}  // namespace fmthost
