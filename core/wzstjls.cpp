// wzstjls: justify a field's text left, right or centre.
#include "core/field_fill.h"
#include "core/field_text.h"

void wzstjls(char* field, int32_t len, int32_t mode, int32_t* text_len, int32_t* text_start) {
  int32_t length = 0;
  int32_t start = 0;

  // A negative length acts as 0; an all-blank field reports 0 and 0.
  int32_t s = 0;
  while (s < len && field[s] == core::FIELD_BLANK) ++s;
  if (s < len) {
    int32_t e = len - 1;
    while (field[e] == core::FIELD_BLANK) --e;  // stops at s at the latest
    length = e - s + 1;

    int32_t to = s;
    switch (mode) {
      case 'L': case 'l': to = 0; break;
      case 'R': case 'r': to = len - length; break;
      // len - (len + length + 1) / 2, written so that it cannot overflow:
      // half the outer blanks, rounded down, go to the left.
      case 'C': case 'c': to = (len - length) / 2; break;
      default: break;
    }

    if (to != s) {
      __builtin_memmove(field + to, field + s, static_cast<unsigned>(length));
      // Blank what the text left and does not cover now; everything outside
      // the old text was blank already.
      const int32_t from = to < s ? (to + length > s ? to + length : s) : s;
      const int32_t until = to < s ? s + length : (to < s + length ? to : s + length);
      __builtin_memset(field + from, core::FIELD_BLANK, static_cast<unsigned>(until - from));
    }
    start = to;
  }

  if (text_len != nullptr) *text_len = length;
  if (text_start != nullptr) *text_start = start;
}
