// "00" to "99": the two digits of a number below 100 at offset twice the number.
#pragma once

#include <cstddef>
#include <cstdint>

namespace core {

inline constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
static_assert(sizeof DIGIT_PAIRS == 2 * 100 + 1);

// Writes the two digits of n (0..99) at p.
inline void write_digit_pair(char* p, size_t n) { __builtin_memcpy(p, DIGIT_PAIRS + 2 * n, 2); }

}  // namespace core
