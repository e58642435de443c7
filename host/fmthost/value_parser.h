// Turns the text of one VALUE into the double a format is called with:
// seconds from the host's day 0 (1 January 1960 00:00), an ISO date or
// date-time converted with the host's calendar, or "." for a missing value.
#pragma once

#include <string>
#include <string_view>

namespace fmthost {

struct parsed_value {
  bool ok;
  double value;       // seconds, or a NaN for "."
  std::string error;  // why the text is not a value, when !ok
};

// Accepts, and nothing else:
//   .                         a missing value
//   -12.5  86400  1e9         seconds (a decimal number, optional '-',
//                             fraction and exponent; no inf, nan or hex)
//   2026-03-09                midnight at the start of that day
//   2026-03-09T14:30:00       that second (HH:MM:SS, optional .fraction)
// Dates have a four-digit year; every field is range-checked.
parsed_value parse_value(std::string_view text);

}  // namespace fmthost
