// The routines the host puts into its routine vectors.
#pragma once

#include <cstddef>

namespace host {

// Every vector holds this many routine slots; the host has this many vectors.
inline constexpr int ROUTINES_PER_VECTOR = 256;
inline constexpr int VECTOR_COUNT = 256;

// The host's routine for slot (vector, routine): one of the host_* routines,
// or the trap that ends the run naming the routine it stands for.
void* default_routine(int vector, int routine);

}  // namespace host
