// Strict parsing of VALUE texts; see value_parser.h for the accepted forms.
#include "host/fmthost/value_parser.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "host/host_calendar.h"

namespace fmthost {
namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerMinute = 60;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

parsed_value failure(std::string why) { return {false, 0.0, std::move(why)}; }

// Exactly n digits at text[at..at+n) as a number.
bool fixed_digits(std::string_view text, size_t at, size_t n, int& out) {
  if (at + n > text.size()) return false;
  int value = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (!is_digit(text[i])) return false;
    value = value * 10 + (text[i] - '0');
  }
  out = value;
  return true;
}

// [-] digits [. digits] [(e|E) [+|-] digits], with at least one digit in
// front of or after the point.
bool is_decimal_number(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  size_t digits = 0;
  while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == t.size();
}

parsed_value parse_seconds(std::string_view text) {
  if (!is_decimal_number(text)) return failure("not a number of seconds, an ISO date (2026-03-09), a date-time (2026-03-09T14:30:00) or '.'");
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range || !std::isfinite(value)) return failure("the number is too large");
  if (ec != std::errc() || end != text.data() + text.size()) return failure("not a number");
  return {true, value, ""};
}

parsed_value parse_iso(std::string_view text) {
  // YYYY-MM-DD
  int year, month, day;
  if (!fixed_digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' ||
      !fixed_digits(text, 5, 2, month) || text[7] != '-' || !fixed_digits(text, 8, 2, day)) {
    return failure("not a date of the form YYYY-MM-DD");
  }
  if (month < 1 || month > 12) return failure("month " + std::to_string(month) + " is not in 1..12");
  const int32_t last_day = host::days_in_month(year, month);
  if (day < 1 || day > last_day) {
    return failure("day " + std::to_string(day) + " is not in 1.." + std::to_string(last_day) + " for " +
                   std::string(text.substr(0, 7)));
  }
  const double day_number = static_cast<double>(host::days_from_civil({year, month, day}));
  double seconds = day_number * kSecondsPerDay;
  if (text.size() == 10) return {true, seconds, ""};

  // THH:MM:SS[.fraction]
  int hour, minute, second;
  if (text[10] != 'T' || !fixed_digits(text, 11, 2, hour) || text.size() < 19 || text[13] != ':' ||
      !fixed_digits(text, 14, 2, minute) || text[16] != ':' || !fixed_digits(text, 17, 2, second)) {
    return failure("not a date-time of the form YYYY-MM-DDTHH:MM:SS");
  }
  if (hour > 23) return failure("hour " + std::to_string(hour) + " is not in 0..23");
  if (minute > 59) return failure("minute " + std::to_string(minute) + " is not in 0..59");
  if (second > 59) return failure("second " + std::to_string(second) + " is not in 0..59");
  double fraction = 0.0;
  if (text.size() > 19) {
    if (text[19] != '.' || text.size() == 20) return failure("not a date-time of the form YYYY-MM-DDTHH:MM:SS");
    for (size_t i = 20; i < text.size(); ++i) {
      if (!is_digit(text[i])) return failure("not a date-time of the form YYYY-MM-DDTHH:MM:SS");
    }
    std::from_chars(text.data() + 19, text.data() + text.size(), fraction);  // ".ddd", always valid here
  }
  seconds += hour * kSecondsPerHour + minute * kSecondsPerMinute + second + fraction;
  return {true, seconds, ""};
}

}  // namespace

parsed_value parse_value(std::string_view text) {
  if (text.empty()) return failure("empty value (a missing value is written '.')");
  if (text == ".") return {true, std::nan(""), ""};
  // A date starts with four digits and a hyphen; a number never has a
  // hyphen after its first character except in an exponent.
  if (text.size() >= 5 && is_digit(text[0]) && is_digit(text[1]) && is_digit(text[2]) && is_digit(text[3]) &&
      text[4] == '-') {
    return parse_iso(text);
  }
  return parse_seconds(text);
}

}  // namespace fmthost
