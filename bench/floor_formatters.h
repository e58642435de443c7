// The floor: the fastest straightforward code that makes the modules' text
// (English names) from the same double. Integer calendar arithmetic, names
// stored right-aligned in 16-byte slots so that every copy has a fixed
// size, and the text built from its right end backwards.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "bench/civil_calendar.h"

namespace bench {

// A name right-aligned in its slot, blanks in front.
struct right_aligned_name {
  char slot[16];
  int32_t length;
};

constexpr right_aligned_name right_align(const char* text) {
  right_aligned_name name{};
  int32_t n = 0;
  while (text[n] != '\0') ++n;
  for (int32_t i = 0; i < 16; ++i) name.slot[i] = ' ';
  for (int32_t i = 0; i < n; ++i) name.slot[16 - n + i] = text[i];
  name.length = n;
  return name;
}

inline constexpr right_aligned_name kWeekdayNames[7] = {
    right_align("Sunday"),   right_align("Monday"), right_align("Tuesday"), right_align("Wednesday"),
    right_align("Thursday"), right_align("Friday"), right_align("Saturday")};

inline constexpr right_aligned_name kMonthNames[12] = {
    right_align("January"), right_align("February"), right_align("March"),     right_align("April"),
    right_align("May"),     right_align("June"),     right_align("July"),      right_align("August"),
    right_align("September"), right_align("October"), right_align("November"), right_align("December")};

inline constexpr char kMonthAbbreviations[12][3] = {{'J', 'a', 'n'}, {'F', 'e', 'b'}, {'M', 'a', 'r'},
                                                    {'A', 'p', 'r'}, {'M', 'a', 'y'}, {'J', 'u', 'n'},
                                                    {'J', 'u', 'l'}, {'A', 'u', 'g'}, {'S', 'e', 'p'},
                                                    {'O', 'c', 't'}, {'N', 'o', 'v'}, {'D', 'e', 'c'}};

inline int64_t day_number(double x) { return static_cast<int64_t>(std::floor(x / 86400.0)); }

// DTWKDATX at width 29: weekday, comma, day, month, year, right-justified.
struct floor_weekday_date {
  static constexpr int kWidth = 29;
  void operator()(double x, char* out) const {
    const int64_t day = day_number(x);
    const civil date = civil_from_days(day);
    // 16 bytes of slack in front: a name's slot may reach past the text.
    char text[16 + kWidth];
    std::memset(text, ' ', sizeof text);
    char* p = text + sizeof text;
    for (int64_t year = date.year; year > 0; year /= 10) *--p = static_cast<char>('0' + year % 10);
    --p;  // blank
    const right_aligned_name& month = kMonthNames[date.month - 1];
    std::memcpy(p - 16, month.slot, 16);
    p -= month.length + 1;
    *--p = static_cast<char>('0' + date.day % 10);
    if (date.day >= 10) *--p = static_cast<char>('0' + date.day / 10);
    *--p = ' ';
    *--p = ',';
    // The weekday is the last piece: the blanks of its slot stay in front.
    std::memcpy(p - 16, kWeekdayNames[weekday_from_days(day) - 1].slot, 16);
    std::memcpy(out, text + 16, kWidth);
  }
};

// DTDATE at width 7: two-digit day, month abbreviation, two-digit year.
struct floor_date {
  static constexpr int kWidth = 7;
  void operator()(double x, char* out) const {
    const civil date = civil_from_days(day_number(x));
    out[0] = static_cast<char>('0' + date.day / 10);
    out[1] = static_cast<char>('0' + date.day % 10);
    std::memcpy(out + 2, kMonthAbbreviations[date.month - 1], 3);
    const int64_t yy = date.year % 100;
    out[5] = static_cast<char>('0' + yy / 10);
    out[6] = static_cast<char>('0' + yy % 10);
  }
};

}  // namespace bench
