// The weekday-date composition written straight in its swapped form
// (weekday, day month year), for zfmwkdx's common case: what the swap
// would make of the composition, without composing, searching and moving
// the text three times over.
//
// Every piece lives in a local buffer of PIECE_BUFFER bytes or more, so
// that a piece is examined and moved as whole 16- or 32-byte blocks: no
// loop and no branch depends on a name's length.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace weekday {

inline constexpr int32_t PIECE_BUFFER = 32;
// Widest field that the swapped composition is built for.
inline constexpr int32_t SWAPPED_FIELD_LIMIT = 64;

// Bits 0..31: which bytes of a PIECE_BUFFER-byte block equal c.
[[gnu::always_inline]] inline uint32_t byte_mask(const char* block, char c) {
  const __m128i key = _mm_set1_epi8(c);
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, key))) |
         static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, key))) << 16;
}

// Bits 0..n-1, for 0 <= n <= 32.
inline uint32_t first_bits(int32_t n) { return n >= 32 ? ~0u : (1u << n) - 1; }

// Bytes before the first NUL of a block, at most capacity (< 32).
[[gnu::always_inline]] inline int32_t buffered_length(const char* block, int32_t capacity) {
  return __builtin_ctz(byte_mask(block, '\0') | (1u << capacity));
}

// True when none of the first n bytes of a block is a blank or a comma: a
// piece that the swap neither splits at a comma nor justifies away.
[[gnu::always_inline]] inline bool plain_piece(const char* block, int32_t n) {
  return ((byte_mask(block, ' ') | byte_mask(block, ',')) & first_bits(n)) == 0;
}

// n bytes of a host's name, 0 <= n <= 24, into a block. Names of 4 to 16
// bytes, the usual ones, take four 4-byte moves that may overlap and never
// reach past the name, whatever its length: no branch on the length.
[[gnu::always_inline]] inline void copy_name(char* block, const unsigned char* name, int32_t n) {
  if (n >= 4 && n <= 16) {
    const int32_t last = n - 4;
    const int32_t second = last < 4 ? last : 4;
    const int32_t third = last < 8 ? last : 8;
    __builtin_memcpy(block, name, 4);
    __builtin_memcpy(block + second, name + second, 4);
    __builtin_memcpy(block + third, name + third, 4);
    __builtin_memcpy(block + last, name + last, 4);
  } else {
    __builtin_memcpy(block, name, static_cast<unsigned>(n));
  }
}

// n bytes, 8 <= n <= 64, as two fixed-size moves that may overlap.
inline void copy_field(char* out, const char* from, int32_t n) {
  if (n >= 32) {
    __builtin_memcpy(out, from, 32);
    __builtin_memcpy(out + n - 32, from + n - 32, 32);
  } else if (n >= 16) {
    __builtin_memcpy(out, from, 16);
    __builtin_memcpy(out + n - 16, from + n - 16, 16);
  } else {
    __builtin_memcpy(out, from, 8);
    __builtin_memcpy(out + n - 8, from + n - 8, 8);
  }
}

// Writes weekday,␣day␣month␣year right-justified into the w bytes at out,
// 15 <= w <= SWAPPED_FIELD_LIMIT, the text being shorter than w. The
// weekday, day and month pieces start blocks of PIECE_BUFFER bytes, the
// year piece one of at least 16: each is moved as a whole block, and the
// piece after it (or the slack past the field's end) covers the surplus.
inline void write_swapped_composition(char* out, int32_t w, const char* weekday_piece, int32_t W,
                                      const char* day_piece, int32_t D, const char* month_piece,
                                      int32_t M, const char* year_piece, int32_t Y) {
  char text[SWAPPED_FIELD_LIMIT + PIECE_BUFFER];
  const __m128i blanks = _mm_set1_epi8(' ');
  for (int32_t i = 0; i < SWAPPED_FIELD_LIMIT; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + i), blanks);
  }
  const int32_t length = W + D + M + Y + 4;  // ",␣" after the weekday, "␣" after day and month
  char* p = text + SWAPPED_FIELD_LIMIT - length;
  __builtin_memcpy(p, weekday_piece, PIECE_BUFFER);
  p += W;
  p[0] = ',';
  p[1] = ' ';
  p += 2;
  __builtin_memcpy(p, day_piece, 2);
  p += D;
  *p++ = ' ';
  __builtin_memcpy(p, month_piece, PIECE_BUFFER);
  p += M;
  *p++ = ' ';
  __builtin_memcpy(p, year_piece, 16);
  copy_field(out, text + SWAPPED_FIELD_LIMIT - w, w);
}

}  // namespace weekday
