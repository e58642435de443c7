// Texts examined and moved as whole 16-byte blocks, so that the usual
// names and words take no loop over their bytes. Every buffer read this
// way holds at least a block from the address it is read at.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "core/fresh_address.h"

namespace weekday {

using core::fresh_address;

inline constexpr int32_t BLOCK = 16;

// Bits 0..15: which bytes of the block at `block` equal c.
[[gnu::always_inline]] inline uint32_t byte_mask(const char* block, char c) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

// Bytes before the first NUL of a buffer of `capacity` bytes, capacity when
// it holds none; 1 <= capacity <= 32, the buffer readable as two blocks.
[[gnu::always_inline]] inline int32_t buffered_length(const char* buffer, int32_t capacity) {
  const uint32_t nul = byte_mask(buffer, '\0') | byte_mask(buffer + BLOCK, '\0') << BLOCK;
  return __builtin_ctz(nul | 1u << capacity);
}

// Bits 0..15: which bytes of the block are at most ',' (0x2C) as unsigned
// bytes. That takes in the NUL, the blank and the comma, the bytes that end
// or split a piece, besides a few other punctuation marks and controls.
[[gnu::always_inline]] inline uint32_t low_byte_mask(const char* block) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  const __m128i low = _mm_min_epu8(bytes, _mm_set1_epi8(','));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, bytes)));
}

// Position of the first byte at most ',' in the block, BLOCK when none.
[[gnu::always_inline]] inline int32_t first_low_byte(const char* block) {
  return __builtin_ctz(low_byte_mask(block) | 1u << BLOCK);
}

// Length of a NUL-terminated text in a buffer of `capacity` bytes
// (capacity when it holds no NUL), readable as two blocks. One block test
// measures a text of at most a block with no byte at most ',' in it, the
// usual kind; any other is measured by its NUL.
[[gnu::always_inline]] inline int32_t measure_text(const char* buffer, int32_t capacity) {
  const int32_t first_low = first_low_byte(buffer);  // at most BLOCK
  if (first_low < capacity && buffer[first_low] == '\0') return first_low;
  return buffered_length(buffer, capacity);
}

// n bytes of a host's name, 0 <= n, into a buffer. Names of 4 to 12
// bytes, the usual ones, take three 4-byte moves that may overlap and never
// reach past the name, whatever its length: no branch on the length.
inline constexpr int32_t SHORTEST_MOVED_NAME = 4;
inline constexpr int32_t LONGEST_MOVED_NAME = 12;
constexpr bool name_is_moved(int32_t n) {
  return static_cast<uint32_t>(n - SHORTEST_MOVED_NAME) <=
         static_cast<uint32_t>(LONGEST_MOVED_NAME - SHORTEST_MOVED_NAME);
}

[[gnu::always_inline]] inline void copy_name(char* buffer, const unsigned char* name, int32_t n) {
  if (name_is_moved(n)) {
    const size_t last = static_cast<size_t>(n) - 4;  // 0..8
    // 0..4: the middle move meets the first and the last for every last up to 8.
    const size_t middle = last / 2;
    __builtin_memcpy(buffer, name, 4);
    __builtin_memcpy(buffer + middle, name + middle, 4);
    __builtin_memcpy(buffer + last, name + last, 4);
  } else {
    for (int32_t i = 0; i < n; ++i) buffer[i] = static_cast<char>(name[i]);
  }
}

// n bytes, 0 <= n <= 64, as two fixed-size moves that may overlap.
inline void copy_bytes(char* out, const char* from, int32_t n) {
  if (n >= 32) {
    __builtin_memcpy(out, from, 32);
    __builtin_memcpy(out + n - 32, from + n - 32, 32);
  } else if (n >= 16) {
    __builtin_memcpy(out, from, 16);
    __builtin_memcpy(out + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    __builtin_memcpy(out, from, 8);
    __builtin_memcpy(out + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    __builtin_memcpy(out, from, 4);
    __builtin_memcpy(out + n - 4, from + n - 4, 4);
  } else if (n >= 2) {
    __builtin_memcpy(out, from, 2);
    __builtin_memcpy(out + n - 2, from + n - 2, 2);
  } else if (n == 1) {
    out[0] = from[0];
  }
}

}  // namespace weekday
