// Texts written into JSON.
#pragma once

#include <string>
#include <string_view>

namespace fmthost {

// The text as a JSON string, in double quotes: quotes, backslashes and
// control characters escaped, UTF-8 sequences as they are. A byte that
// starts no valid UTF-8 sequence (a path may hold any byte) is written as
// the code point of the same number, \u0080 to \u00ff, so that the output
// is always valid JSON.
std::string json_string(std::string_view text);

}  // namespace fmthost
