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
// 10^n for the digits of a fraction that exact_whole_number reads; each is a double exactly.
constexpr double kPowersOfTen[kExactWholeDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
// A fraction of the last second from which on the value is checked for
// rounding into the next day: a double's step there is below 0.001 s up
// to years of five digits.
constexpr double kNearMidnight = 0.999;
// Exponents beyond this put a number far outside the days any format shows.
constexpr int64_t kLargestExponent = 400;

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

int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The day number a format takes from seconds: floor(seconds / 86400.0),
// with the division rounded as a double.
double format_day(double seconds) { return std::floor(seconds / kSecondsPerDay); }

// seconds, or the double nearest it that a format puts on day: the last
// one of the day when seconds rounded into the next.
double on_day(double seconds, double day) {
  if (format_day(seconds) < day) return day * kSecondsPerDay;
  if (format_day(seconds) <= day) return seconds;
  double last = std::nextafter((day + 1) * kSecondsPerDay, -INFINITY);
  while (format_day(last) > day) last = std::nextafter(last, -INFINITY);
  return last;
}

// floor() of a decimal number's exact value (is_decimal_number holds), or
// nullopt where it has more than 15 whole digits: so far outside the
// formats' days that no day is named.
std::optional<int64_t> exact_floor(std::string_view t) {
  const bool negative = t[0] == '-';
  if (t[0] == '-' || t[0] == '+') t.remove_prefix(1);
  const size_t mark = t.find_first_of("eE");
  std::string_view mantissa = t.substr(0, mark);
  int64_t exponent = 0;
  if (mark != std::string_view::npos) {
    std::string_view e = t.substr(mark + 1);
    const bool down = e[0] == '-';
    if (e[0] == '-' || e[0] == '+') e.remove_prefix(1);
    for (char c : e) exponent = std::min(exponent * 10 + (c - '0'), kLargestExponent * 10);
    if (down) exponent = -exponent;
  }
  const size_t point = mantissa.find('.');
  std::string digits(mantissa.substr(0, point));
  if (point != std::string_view::npos) digits += mantissa.substr(point + 1);
  const int64_t whole_digits = static_cast<int64_t>(std::min(point, mantissa.size())) + exponent;
  int64_t whole = 0;
  bool fraction = false;
  for (int64_t i = 0; i < std::max<int64_t>(whole_digits, static_cast<int64_t>(digits.size())); ++i) {
    const int d = i < static_cast<int64_t>(digits.size()) ? digits[static_cast<size_t>(i)] - '0' : 0;
    if (i >= whole_digits) {
      fraction |= d != 0;
    } else if (whole != 0 || d != 0) {
      if (whole >= 100000000000000) return std::nullopt;  // a 16th digit
      whole = whole * 10 + d;
    }
  }
  return negative ? -whole - (fraction ? 1 : 0) : whole;
}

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
  const double seconds = host_seconds(value, unix);
  // The nearest double is less than a second from the text's value: only
  // within a second of midnight can the two fall on different days.
  const double into_day = seconds - std::floor(seconds / kSecondsPerDay) * kSecondsPerDay;
  if (into_day >= 1.0 && into_day <= kSecondsPerDay - 1.0) return {true, seconds, ""};
  if (const std::optional<int64_t> named = exact_floor(text)) {
    const int64_t day = floor_div(*named, static_cast<int64_t>(kSecondsPerDay)) + (unix ? kUnixEpochDay : 0);
    return {true, on_day(seconds, static_cast<double>(day)), ""};
  }
  return {true, seconds, ""};
}

// A clock time after a date: [T| ]HH:MM:SS[.fraction][Z|(+|-)HH:MM], with
// rest starting at the separator. The day (moved by the offset) and the
// whole seconds of the day are exact; the fraction is added last.
parsed_value parse_clock_time(std::string_view rest, int64_t day_number, zone_offsets offsets) {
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
    if (const std::optional<double> whole = exact_whole_number(rest.substr(at + 1, digits))) {
      // Both exact, so the quotient is the double nearest the fraction, as from_chars gives it.
      fraction = *whole / kPowersOfTen[digits];
    } else {
      std::from_chars(rest.data() + at, rest.data() + at + 1 + digits, fraction);  // ".ddd", always valid here
    }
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
  if (offsets == zone_offsets::as_written) ahead_of_utc = 0;
  const int64_t whole = hour * kSecondsPerHour + minute * kSecondsPerMinute + second - ahead_of_utc;
  const int64_t seconds_a_day = static_cast<int64_t>(kSecondsPerDay);
  const double seconds = static_cast<double>(day_number * seconds_a_day + whole) + fraction;
  // Only the end of the day's last second can round into the next day:
  // below it the gap to midnight is far wider than a double's step.
  if (fraction < kNearMidnight) return {true, seconds, ""};
  const int64_t days = whole < 0 ? -1 : whole >= seconds_a_day ? 1 : 0;  // an offset moves less than a day
  if (whole - days * seconds_a_day != seconds_a_day - 1) return {true, seconds, ""};
  return {true, on_day(seconds, static_cast<double>(day_number + days)), ""};
}

// YYYY-MM-DD or YYYYY-MM-DD (Y digits of year), optionally followed by a
// clock time. The fixed Y puts every field at a known offset.
template <size_t Y>
parsed_value parse_iso(std::string_view text, zone_offsets offsets) {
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
  const int64_t day_number = days;
  if (text.size() == Y + 6) return {true, static_cast<double>(day_number) * kSecondsPerDay, ""};
  return parse_clock_time(text.substr(Y + 6), day_number, offsets);
}

double now_in_host_seconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + kUnixEpochInHostSeconds + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A date whose year has y digits, more than kShortestYear.
parsed_value parse_date(std::string_view text, size_t y, zone_offsets offsets) {
  if (y == kLongestYear) return parse_iso<kLongestYear>(text, offsets);
  return failure("the year has more than five digits");
}

// Every form; each value is made where it is returned, never moved.
parsed_value parse_text(std::string_view text, plain_numbers numbers, zone_offsets offsets) {
  const bool unix = numbers == plain_numbers::unix_seconds;
  if (text.empty()) return failure("empty value (a missing value is written '.')");
  if (text == ".") return {true, std::nan(""), ""};
  // A date starts with at least four digits and a hyphen; a number never
  // has a hyphen after its digits except in an exponent.
  if (text.size() > kShortestYear && text[kShortestYear] == '-' && is_digit(text[0]) && is_digit(text[1]) &&
      is_digit(text[2]) && is_digit(text[3])) {
    return parse_iso<kShortestYear>(text, offsets);  // the common date, tested first
  }
  const size_t digits = leading_digits(text);
  if (digits == text.size()) {  // whole seconds, the common number, read here at once
    if (const std::optional<double> whole = exact_whole_number(text)) return {true, host_seconds(*whole, unix), ""};
  }
  if (digits > kShortestYear && digits < text.size() && text[digits] == '-') return parse_date(text, digits, offsets);
  if (text == "now") return {true, now_in_host_seconds(), ""};
  if (text[0] == '@') return parse_number(text.substr(1), true, true);
  return parse_number(text, unix, false);
}

// True for text of ASCII characters, each with a NUL byte before or after
// it: UTF-16 read as bytes (a line of it may start with the NUL that
// follows the newline before).
bool looks_like_utf16(std::string_view text) {
  constexpr size_t kShortest = 4;  // two characters
  if (text.size() < kShortest) return false;
  for (size_t first = 0; first < 2; ++first) {
    bool alternate = true;
    for (size_t i = first; i < text.size() && alternate; i += 2) alternate = text[i] == '\0';
    for (size_t i = 1 - first; i < text.size() && alternate; i += 2) alternate = text[i] != '\0';
    if (alternate) return true;
  }
  return false;
}

}  // namespace

bool names_non_finite_number(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  return equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity") ||
         equals_ignoring_case(text, "nan");
}

parsed_value parse_value(std::string_view text, plain_numbers numbers, zone_offsets offsets) {
  parsed_value v = parse_text(text, numbers, offsets);
  // No form has a NUL byte, so only a value refused may hold one; the
  // reason is then the NUL, not the form.
  if (!v.ok && std::memchr(text.data(), '\0', text.size())) {
    v.error = looks_like_utf16(text) ? "the value holds NUL bytes between its characters: the input is UTF-16 "
                                       "text, and fmthost reads UTF-8 (iconv -f UTF-16 -t UTF-8 converts it)"
                                     : "the value holds a NUL byte";
  }
  return v;
}

}  // namespace fmthost
