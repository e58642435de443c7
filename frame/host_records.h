// Records that the host reads from or hands to a module, byte for byte, as
// the host interface defines and pins them; here only what C++ code adds.
#pragma once

#include "kelv/host_interface.h"

// The entry descriptor's first bytes, as an array for constant code.
inline constexpr uint8_t PCN_HEAD[8] = PCN_HEAD_BYTES;
