// Whole numbers of the command line: widths and field numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace fmthost {

// A whole number: the whole text, an optional sign, digits. One beyond the
// int32 range is held to its nearest end, so that a check against the
// limits still says "above" or "below"; nullopt for any other text.
std::optional<int32_t> parse_whole_number(std::string_view text);

}  // namespace fmthost
