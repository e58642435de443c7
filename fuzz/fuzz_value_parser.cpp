// VALUE texts as fmthost reads them from any input line. The first byte
// picks the case: raw bytes, which must never be read out of bounds and,
// when accepted, give a finite value (a NaN only for "."); or a date-time
// with a zone built from the input, whose value must be the one the C
// library's timegm() gives for the same fields, on the day they name.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "fuzz/fuzz_input.h"
#include "host/fmthost/value_parser.h"

namespace {

using kelv_fuzz::fuzz_input;
using fmthost::parse_value;
using fmthost::parsed_value;
using fmthost::plain_numbers;

[[noreturn]] void fail(const std::string& text, const char* why) {
  std::fprintf(stderr, "value \"%s\" (%zu bytes): %s\n", text.c_str(), text.size(), why);
  std::abort();
}

void check_raw(fuzz_input& in) {
  const plain_numbers numbers = in.flag() ? plain_numbers::unix_seconds : plain_numbers::host_seconds;
  const std::string text = in.text(64);
  const parsed_value v = parse_value(text, numbers);
  if (!v.ok) {
    if (v.error.empty()) fail(text, "refused without a reason");
    return;
  }
  if (text.find('\0') != std::string::npos) fail(text, "a value with a NUL byte was accepted");
  if (text == ".") {
    if (!std::isnan(v.value)) fail(text, "a missing value is not a NaN");
  } else if (!std::isfinite(v.value)) {
    fail(text, "an accepted value is not finite");
  }
}

// Years 1600 to 3999: there the host's calendar is the Gregorian one that
// timegm() counts in (the host leaves out the leap day of years divisible
// by 4000).
void check_zoned(fuzz_input& in) {
  struct tm tm{};
  tm.tm_year = in.small(1600, 3999) - 1900;
  tm.tm_mon = in.small(0, 11);
  tm.tm_mday = in.small(1, 28);
  tm.tm_hour = in.small(0, 23);
  tm.tm_min = in.small(0, 59);
  tm.tm_sec = in.small(0, 59);
  const char separator = in.flag() ? 'T' : ' ';
  // A fraction of up to 20 digits, nines more often than not, as at the
  // end of a day.
  const int fraction_digits = in.small(0, 20);
  const bool nines = in.flag();
  std::string fraction;
  for (int i = 0; i < fraction_digits; ++i) fraction += nines ? '9' : static_cast<char>('0' + in.small(0, 9));
  const int zone = in.small(0, 2);  // none, Z, an offset
  const bool ahead = in.flag();
  const int offset_hour = in.small(0, 23);
  const int offset_minute = in.small(0, 59);
  char text[64];
  int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                        tm.tm_mday, separator, tm.tm_hour, tm.tm_min, tm.tm_sec);
  if (!fraction.empty()) n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ".%s", fraction.c_str());
  long long ahead_of_utc = 0;
  if (zone == 1) {
    std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "Z");
  } else if (zone == 2) {
    std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%c%02d:%02d", ahead ? '+' : '-', offset_hour,
                  offset_minute);
    ahead_of_utc = (ahead ? 1 : -1) * (offset_hour * 3600LL + offset_minute * 60LL);
  }
  const parsed_value v = parse_value(text);
  if (!v.ok) fail(text, v.error.c_str());
  const double whole = static_cast<double>(timegm(&tm) - ahead_of_utc) + fmthost::kUnixEpochInHostSeconds;
  // The day a format takes from the value is the day of the whole seconds,
  // whatever the fraction; below the day's last second the value is the
  // whole seconds plus the fraction as strtod reads it.
  const double day = std::floor(whole / 86400.0);
  if (std::floor(v.value / 86400.0) != day) fail(text, "not on the day of the moment timegm() gives");
  const double part = fraction.empty() ? 0.0 : std::strtod(("0." + fraction).c_str(), nullptr);
  if (whole - day * 86400.0 < 86399.0 && v.value != whole + part) fail(text, "not the moment timegm() gives");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_input in(data, size);
  if (in.byte() & 1) {
    check_zoned(in);
  } else {
    check_raw(in);
  }
  return 0;
}
