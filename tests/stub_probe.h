// The assembly probe routine of tests/stub_probe.S and what it records.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct probe_record_t {
  uint64_t integer_args[6];  // rdi, rsi, rdx, rcx, r8, r9
  uint64_t r10;              // routine identifier from the stub
  double vector_args[8];     // xmm0 to xmm7
  uint64_t pad120;
  const uint8_t* vector_state;   // set by the test: the host's vector-state bytes
  uint8_t state_byte_at_call;    // byte (r10 >> 32) of vector_state during the call
  uint8_t pad137[7];
  uint64_t calls;
  uint64_t int_result;       // returned in rax
  double double_result;      // returned in xmm0
};

extern probe_record_t probe_record;
void stub_probe();

}  // extern "C"

static_assert(offsetof(probe_record_t, r10) == 48);
static_assert(offsetof(probe_record_t, vector_args) == 56);
static_assert(offsetof(probe_record_t, vector_state) == 128);
static_assert(offsetof(probe_record_t, state_byte_at_call) == 136);
static_assert(offsetof(probe_record_t, calls) == 144);
static_assert(offsetof(probe_record_t, int_result) == 152);
static_assert(offsetof(probe_record_t, double_result) == 160);
static_assert(sizeof(probe_record_t) == 168);
