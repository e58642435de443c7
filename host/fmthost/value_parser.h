// Turns the text of one VALUE into the double a format is called with:
// seconds from the host's day 0 (1 January 1960 00:00 UTC), Unix seconds,
// an ISO date or date-time converted with the host's calendar, the moment
// of the call, or "." for a missing value.
#pragma once

#include <string>
#include <string_view>

namespace fmthost {

// The host's day number of the Unix epoch, 1970-01-01: the 3653 days from
// 1960-01-01; and the epoch in host seconds.
inline constexpr int kUnixEpochDay = 3653;
inline constexpr double kUnixEpochInHostSeconds = kUnixEpochDay * 86400.0;

struct parsed_value {
  bool ok;
  double value;       // host seconds, or a NaN for "."
  std::string error;  // why the text is not a value, when !ok
};

// What a plain number counts: host seconds, or Unix seconds (--unix).
enum class plain_numbers { host_seconds, unix_seconds };

// What the offset of a date-time does: moves it to UTC, or is left out so
// that the value is on the date written (--as-written).
enum class zone_offsets { to_utc, as_written };

// Accepts, and nothing else:
//   .                         a missing value
//   -12.5  +86400  1e9        seconds (a decimal number, optional sign,
//                             fraction and exponent; no hex), of the host
//                             or, with plain_numbers::unix_seconds, Unix
//   @1773066600.5             Unix seconds, whatever plain numbers count
//   now                       the moment of the call
//   2026-03-09  10000-01-01   midnight at the start of that day; the year
//                             has four or five digits
//   2026-03-09T14:30:00.25    that second (HH:MM:SS, optional .fraction),
//   2026-03-09 14:30:00Z      after a T or a blank, in UTC or, with an
//   2026-03-09T14:30:00+01:00 offset of ±HH:MM, that much ahead of UTC
// Every date field is range-checked against the host's calendar. The
// non-finite numbers (inf, infinity, nan in any case and with any sign)
// are refused as such: a missing value is written ".". A value is on the
// day its text names: where the nearest double would fall on the next day
// (23:59:59.9999999), it is the last double a format puts on the day named.
parsed_value parse_value(std::string_view text, plain_numbers numbers = plain_numbers::host_seconds,
                         zone_offsets offsets = zone_offsets::to_utc);

// True for the texts of the non-finite numbers: [+-](inf|infinity|nan)
// in any case. The command line takes them for values, not options.
bool names_non_finite_number(std::string_view text);

}  // namespace fmthost
