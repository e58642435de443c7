// A barrier that makes the compiler work out a local's address again.
#pragma once

namespace core {

// The address of an object in the frame, taken where it is used. The
// compiler cannot see through the asm, so it cannot keep an address taken
// before a host call in a callee-saved register across that call: it pays
// a lea after the call instead of a push, a pop and a move. Volatile, so
// that two uses on either side of a call are never merged into one.
template <typename T>
[[gnu::always_inline]] inline T* fresh_address(T& object) {
  T* address;
  asm volatile("lea %1, %0" : "=r"(address) : "m"(object));
  return address;
}

}  // namespace core
