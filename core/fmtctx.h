// The format call record and the status codes of every format and layout.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Filled by the caller; a module reads and writes only the named fields.
// A record that a module builds for an inner call is zeroed first.
struct fmtctx {
  int32_t width;        // characters to write at out
  int32_t decimals;     // only checked, and passed on
  double* value;        // the value; a NaN is a missing value
  uint8_t host16[8];    // the host's
  char* out;            // output field: width bytes, no terminator
  int32_t width2;       // never read; an inner record repeats width here
  int32_t outlen;       // set to width whenever a module writes the field
  uint8_t host40[16];   // the host's
  uint8_t flags;        // FMT_VALIDATE
  uint8_t host57[23];   // the host's
};

}  // extern "C"

inline constexpr uint8_t FMT_VALIDATE = 0x01;

inline constexpr int32_t RC_OK = 0;
inline constexpr int32_t RC_WIDTH_LOW = static_cast<int32_t>(0x80002027u);
inline constexpr int32_t RC_WIDTH_HIGH = static_cast<int32_t>(0x80002028u);
inline constexpr int32_t RC_DEC_LOW = static_cast<int32_t>(0x80002029u);
inline constexpr int32_t RC_DEC_HIGH = static_cast<int32_t>(0x8000202Au);
inline constexpr int32_t RC_NUM_OVERFLOW = static_cast<int32_t>(0x8000200Du);
inline constexpr int32_t RC_OUT_OF_RANGE = static_cast<int32_t>(0x8001D815u);

static_assert(offsetof(fmtctx, width) == 0);
static_assert(offsetof(fmtctx, decimals) == 4);
static_assert(offsetof(fmtctx, value) == 8);
static_assert(offsetof(fmtctx, out) == 24);
static_assert(offsetof(fmtctx, width2) == 32);
static_assert(offsetof(fmtctx, outlen) == 36);
static_assert(offsetof(fmtctx, flags) == 56);
static_assert(sizeof(fmtctx) == 80 && alignof(fmtctx) == 8);
