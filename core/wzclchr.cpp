// wzclchr: an integer right-aligned in decimal, or stars when it does not fit.
#include "core/field_fill.h"
#include "core/field_text.h"
#include "core/fmtctx.h"

int32_t wzclchr(int64_t value, char* field, int32_t width) {
  if (width < 1) return RC_NUM_OVERFLOW;  // no field to write into

  // Digits go straight into the field from the right; p is the position
  // of the next character, and p == 0 with more to write means overflow.
  int32_t p = width - 1;
  int64_t v = value;
  if (v >= 0) {
    while (v >= 10) {
      if (p == 0) goto overflow;
      field[p--] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    field[p] = static_cast<char>('0' + v);
  } else {
    // Never negated as a whole, so INT64_MIN is written like any other value;
    // the remainder of a truncating division lies in -9..0.
    while (v <= -10) {
      if (p == 0) goto overflow;
      field[p--] = static_cast<char>('0' - v % 10);
      v /= 10;
    }
    if (p == 0) goto overflow;
    field[p--] = static_cast<char>('0' - v);
    field[p] = '-';
  }
  if (p > 0) __builtin_memset(field, core::FIELD_BLANK, static_cast<unsigned>(p));
  return RC_OK;

overflow:
  core::fill_stars(field, width);
  return RC_NUM_OVERFLOW;
}
