// Strict parsing of VALUE texts; see value_parser.h for the accepted forms.
#include "host/fmthost/value_parser.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "host/refhost/host_calendar.h"

namespace fmthost {
namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerMinute = 60;
constexpr size_t kShortestYear = 4;  // 2026-03-09
constexpr size_t kLongestYear = 5;   // 20000-12-31, the last day the formats show
constexpr size_t kExactWholeDigits = 15;  // every whole number below 10^15 is a double

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (lower(text[i]) != lower_word[i]) return false;
  }
  return true;
}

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

size_t leading_digits(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && is_digit(text[n])) ++n;
  return n;
}

// [+|-] digits [. digits] [(e|E) [+|-] digits], with at least one digit in
// front of or after the point.
bool is_decimal_number(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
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
  if (names_non_finite_number(text)) {
    return failure("not a finite number of seconds (a missing value is written '.')");
  }
  if (!is_decimal_number(text)) {
    return failure("not a number of seconds, an ISO date (2026-03-09), a date-time (2026-03-09T14:30:00) or '.'");
  }
  if (text.front() == '+') text.remove_prefix(1);  // from_chars takes no '+'
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range || !std::isfinite(value)) return failure("the number is too large");
  if (ec != std::errc() || end != text.data() + text.size()) return failure("not a number");
  return {true, value, ""};
}

// YYYY-MM-DD or YYYYY-MM-DD (Y digits of year), optionally followed by
// THH:MM:SS[.fraction]. The fixed Y puts every field at a known offset.
template <size_t Y>
parsed_value parse_iso(std::string_view text) {
  int year, month, day;
  if (!fixed_digits(text, 0, Y, year) || text.size() < Y + 6 || text[Y] != '-' ||
      !fixed_digits(text, Y + 1, 2, month) || text[Y + 3] != '-' || !fixed_digits(text, Y + 4, 2, day)) {
    return failure("not a date of the form YYYY-MM-DD");
  }
  if (month < 1 || month > 12) return failure("month " + std::to_string(month) + " is not in 1..12");
  const int32_t last_day = host::days_in_month(year, month);
  if (day < 1 || day > last_day) {
    return failure("day " + std::to_string(day) + " is not in 1.." + std::to_string(last_day) + " for " +
                   std::string(text.substr(0, Y + 3)));
  }
  const double day_number = static_cast<double>(host::days_from_civil({year, month, day}));
  double seconds = day_number * kSecondsPerDay;
  if (text.size() == Y + 6) return {true, seconds, ""};

  // THH:MM:SS[.fraction]
  constexpr size_t t = Y + 6;
  int hour, minute, second;
  if (text.size() < t + 9 || text[t] != 'T' || !fixed_digits(text, t + 1, 2, hour) || text[t + 3] != ':' ||
      !fixed_digits(text, t + 4, 2, minute) || text[t + 6] != ':' || !fixed_digits(text, t + 7, 2, second)) {
    return failure("not a date-time of the form YYYY-MM-DDTHH:MM:SS");
  }
  if (hour > 23) return failure("hour " + std::to_string(hour) + " is not in 0..23");
  if (minute > 59) return failure("minute " + std::to_string(minute) + " is not in 0..59");
  if (second > 59) return failure("second " + std::to_string(second) + " is not in 0..59");
  double fraction = 0.0;
  if (text.size() > t + 9) {
    const std::string_view digits = text.substr(t + 10);
    if (text[t + 9] != '.' || digits.empty() || leading_digits(digits) != digits.size()) {
      return failure("not a date-time of the form YYYY-MM-DDTHH:MM:SS[.fraction]");
    }
    std::from_chars(text.data() + t + 9, text.data() + text.size(), fraction);  // ".ddd", always valid here
  }
  seconds += hour * kSecondsPerHour + minute * kSecondsPerMinute + second + fraction;
  return {true, seconds, ""};
}

// The value of a text of digits when a double holds it exactly, as
// from_chars would read it: up to 15 digits.
std::optional<double> exact_whole_number(std::string_view digits) {
  if (digits.empty() || digits.size() > kExactWholeDigits) return std::nullopt;
  int64_t whole = 0;  // [0, 10^15)
  for (char c : digits) whole = whole * 10 + (c - '0');
  return static_cast<double>(whole);
}

// A date whose year has y digits, more than kShortestYear.
parsed_value parse_date(std::string_view text, size_t y) {
  if (y == kLongestYear) return parse_iso<kLongestYear>(text);
  return failure("the year has more than five digits");
}

}  // namespace

bool names_non_finite_number(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  return equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity") ||
         equals_ignoring_case(text, "nan");
}

parsed_value parse_value(std::string_view text) {
  if (text.empty()) return failure("empty value (a missing value is written '.')");
  if (text == ".") return {true, std::nan(""), ""};
  // A date starts with at least four digits and a hyphen; a number never
  // has a hyphen after its digits except in an exponent.
  if (text.size() > kShortestYear && text[kShortestYear] == '-' && is_digit(text[0]) && is_digit(text[1]) &&
      is_digit(text[2]) && is_digit(text[3])) {
    return parse_iso<kShortestYear>(text);  // the common date, tested first
  }
  const size_t digits = leading_digits(text);
  if (digits > kShortestYear && digits < text.size() && text[digits] == '-') return parse_date(text, digits);
  // Whole seconds, the common case, without the general number parser.
  if (digits == text.size()) {
    if (const std::optional<double> whole = exact_whole_number(text)) return {true, *whole, ""};
  } else if (text[0] == '-' && digits == 0 && leading_digits(text.substr(1)) == text.size() - 1) {
    if (const std::optional<double> whole = exact_whole_number(text.substr(1))) return {true, -*whole, ""};
  }
  return parse_seconds(text);
}

}  // namespace fmthost
