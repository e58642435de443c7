// Truncation of a host's double to an integer in one instruction, with the
// processor's answer for a double that no integer holds.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace core {

// trunc(x) as a 64-bit integer; a NaN, an infinity and every x outside
// [-2^63, 2^63) give INT64_MIN, the processor's "indefinite integer",
// which is also the truncation of -2^63 itself.
inline int64_t truncate_to_int64(double x) { return _mm_cvttsd_si64(_mm_set_sd(x)); }

// Whether t = truncate_to_int64(x) lies in [low, low + count): a value
// outside, INT64_MIN included, wraps round to a large difference.
inline bool truncation_within(int64_t t, int64_t low, uint64_t count) {
  return static_cast<uint64_t>(t) - static_cast<uint64_t>(low) < count;
}

}  // namespace core
