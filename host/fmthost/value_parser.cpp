// Strict parsing of VALUE texts; see value_parser.h for the accepted forms.
#include "host/fmthost/value_parser.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "kelv/kelv.h"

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

// The value of a text of digits when a double holds it exactly, as
// from_chars would read it: up to 15 digits.
std::optional<double> exact_whole_number(std::string_view digits) {
  if (digits.empty() || digits.size() > kExactWholeDigits) return std::nullopt;
  int64_t whole = 0;  // [0, 10^15)
  for (char c : digits) whole = whole * 10 + (c - '0');
  return static_cast<double>(whole);
}

// Whole seconds, with or without a minus, read without the general
// number parser, as from_chars reads them; false for any other text.
bool read_whole_number(std::string_view text, double& value) {
  const size_t digits = leading_digits(text);
  if (digits == text.size()) {
    if (const std::optional<double> whole = exact_whole_number(text)) return value = *whole, true;
  } else if (text[0] == '-' && digits == 0 && leading_digits(text.substr(1)) == text.size() - 1) {
    if (const std::optional<double> whole = exact_whole_number(text.substr(1))) return value = -*whole, true;
  }
  return false;
}

// True when a decimal number that from_chars found out of range is too
// large; false when it is nearer 0 than the smallest double.
bool overflows(std::string_view number) {
  const std::string copy(number);  // strtod needs the terminating NUL
  return std::fabs(std::strtod(copy.c_str(), nullptr)) > 1.0;
}

// The host seconds of a number of seconds, Unix ones when unix.
double host_seconds(double seconds, bool unix) { return unix ? seconds + kUnixEpochInHostSeconds : seconds; }

// A decimal number of seconds, Unix ones when unix; after_at when it is
// the text after the '@' of Unix seconds.
parsed_value parse_number(std::string_view text, bool unix, bool after_at) {
  double value = 0.0;
  if (read_whole_number(text, value)) return {true, host_seconds(value, unix), ""};
  const char* kind = after_at ? "Unix seconds after '@'" : "seconds";
  if (names_non_finite_number(text)) {
    return failure(std::string("not a finite number of ") + kind + " (a missing value is written '.')");
  }
  if (!is_decimal_number(text)) {
    if (after_at) return failure(std::string("not a number of ") + kind);
    return failure(
        "not a number of seconds, an ISO date (2026-03-09), a date-time (2026-03-09T14:30:00), "
        "@UNIX-SECONDS, now or '.'");
  }
  if (text.front() == '+') text.remove_prefix(1);  // from_chars takes no '+'
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    return failure(overflows(text) ? "the number is too large"
                                   : "the number is too small: nearer 0 than the smallest double");
  }
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return failure("not a number");
  }
  return {true, host_seconds(value, unix), ""};
}

// A clock time after a date: [T| ]HH:MM:SS[.fraction][Z|(+|-)HH:MM], with
// rest starting at the separator. Seconds from the start of the day in
// UTC: the whole ones exactly, the fraction apart.
parsed_value parse_clock_time(std::string_view rest, double day_seconds) {
  constexpr char kForm[] =
      "not a date-time of the form YYYY-MM-DDTHH:MM:SS (or a blank for the T), with an optional .fraction "
      "and Z, +HH:MM or -HH:MM";
  int hour, minute, second;
  if (rest.size() < 9 || (rest[0] != 'T' && rest[0] != ' ') || !fixed_digits(rest, 1, 2, hour) || rest[3] != ':' ||
      !fixed_digits(rest, 4, 2, minute) || rest[6] != ':' || !fixed_digits(rest, 7, 2, second)) {
    return failure(kForm);
  }
  if (hour > 23) return failure("hour " + std::to_string(hour) + " is not in 0..23");
  if (minute > 59) return failure("minute " + std::to_string(minute) + " is not in 0..59");
  if (second > 59) return failure("second " + std::to_string(second) + " is not in 0..59");
  size_t at = 9;
  double fraction = 0.0;
  if (at < rest.size() && rest[at] == '.') {
    const size_t digits = leading_digits(rest.substr(at + 1));
    if (digits == 0) return failure(kForm);
    std::from_chars(rest.data() + at, rest.data() + at + 1 + digits, fraction);  // ".ddd", always valid here
    at += 1 + digits;
  }
  int ahead_of_utc = 0;  // seconds of a +HH:MM offset; negative for -HH:MM
  if (at < rest.size() && rest[at] == 'Z') {
    ++at;
  } else if (at < rest.size() && (rest[at] == '+' || rest[at] == '-')) {
    int offset_hour, offset_minute;
    if (!fixed_digits(rest, at + 1, 2, offset_hour) || at + 3 >= rest.size() || rest[at + 3] != ':' ||
        !fixed_digits(rest, at + 4, 2, offset_minute)) {
      return failure(kForm);
    }
    if (offset_hour > 23) return failure("offset hour " + std::to_string(offset_hour) + " is not in 0..23");
    if (offset_minute > 59) return failure("offset minute " + std::to_string(offset_minute) + " is not in 0..59");
    ahead_of_utc = (rest[at] == '-' ? -1 : 1) * (offset_hour * kSecondsPerHour + offset_minute * kSecondsPerMinute);
    at += 6;
  }
  if (at != rest.size()) return failure(kForm);
  const int whole = hour * kSecondsPerHour + minute * kSecondsPerMinute + second - ahead_of_utc;
  return {true, day_seconds + whole + fraction, ""};
}

// YYYY-MM-DD or YYYYY-MM-DD (Y digits of year), optionally followed by a
// clock time. The fixed Y puts every field at a known offset.
template <size_t Y>
parsed_value parse_iso(std::string_view text) {
  int year, month, day;
  if (!fixed_digits(text, 0, Y, year) || text.size() < Y + 6 || text[Y] != '-' ||
      !fixed_digits(text, Y + 1, 2, month) || text[Y + 3] != '-' || !fixed_digits(text, Y + 4, 2, day)) {
    return failure("not a date of the form YYYY-MM-DD");
  }
  if (month < 1 || month > 12) return failure("month " + std::to_string(month) + " is not in 1..12");
  int64_t days = 0;
  if (kelv_day_number(year, month, day, &days) != KELV_OK) {
    return failure("day " + std::to_string(day) + " is not in 1.." + std::to_string(kelv_days_in_month(year, month)) +
                   " for " + std::string(text.substr(0, Y + 3)));
  }
  const double day_number = static_cast<double>(days);
  const double seconds = day_number * kSecondsPerDay;
  if (text.size() == Y + 6) return {true, seconds, ""};
  return parse_clock_time(text.substr(Y + 6), seconds);
}

double now_in_host_seconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + kUnixEpochInHostSeconds + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A date whose year has y digits, more than kShortestYear.
parsed_value parse_date(std::string_view text, size_t y) {
  if (y == kLongestYear) return parse_iso<kLongestYear>(text);
  return failure("the year has more than five digits");
}

// Every form; each value is made where it is returned, never moved.
parsed_value parse_text(std::string_view text, plain_numbers numbers) {
  const bool unix = numbers == plain_numbers::unix_seconds;
  if (text.empty()) return failure("empty value (a missing value is written '.')");
  if (text == ".") return {true, std::nan(""), ""};
  // A date starts with at least four digits and a hyphen; a number never
  // has a hyphen after its digits except in an exponent.
  if (text.size() > kShortestYear && text[kShortestYear] == '-' && is_digit(text[0]) && is_digit(text[1]) &&
      is_digit(text[2]) && is_digit(text[3])) {
    return parse_iso<kShortestYear>(text);  // the common date, tested first
  }
  const size_t digits = leading_digits(text);
  if (digits == text.size()) {  // whole seconds, the common number, read here at once
    if (const std::optional<double> whole = exact_whole_number(text)) return {true, host_seconds(*whole, unix), ""};
  }
  if (digits > kShortestYear && digits < text.size() && text[digits] == '-') return parse_date(text, digits);
  if (text == "now") return {true, now_in_host_seconds(), ""};
  if (text[0] == '@') return parse_number(text.substr(1), true, true);
  return parse_number(text, unix, false);
}

}  // namespace

bool names_non_finite_number(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  return equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity") ||
         equals_ignoring_case(text, "nan");
}

parsed_value parse_value(std::string_view text, plain_numbers numbers) {
  parsed_value v = parse_text(text, numbers);
  // No form has a NUL byte, so only a value refused may hold one; the
  // reason is then the NUL, not the form.
  if (!v.ok && std::memchr(text.data(), '\0', text.size())) v.error = "the value holds a NUL byte";
  return v;
}

}  // namespace fmthost
