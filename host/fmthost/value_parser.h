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
//   -12.5  +86400  1e9        seconds (a decimal number, optional sign,
//                             fraction and exponent; no hex)
//   2026-03-09  10000-01-01   midnight at the start of that day; the year
//                             has four or five digits
//   2026-03-09T14:30:00.25    that second (HH:MM:SS, optional .fraction)
// Every date field is range-checked against the host's calendar. The
// non-finite numbers (inf, infinity, nan in any case and with any sign)
// are refused as such: a missing value is written ".".
parsed_value parse_value(std::string_view text);

// True for the texts of the non-finite numbers: [+-](inf|infinity|nan)
// in any case. The command line takes them for values, not options.
bool names_non_finite_number(std::string_view text);

}  // namespace fmthost
