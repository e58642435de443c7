// The limits of the process that runs a check's module code: CPU time,
// memory, file size, no core files and no new privileges, and the notes
// by which the tool tells a check that ran out of memory.
#pragma once

#include <cstdint>

#include "host/fmthost/check/check_channel.h"

namespace fmthost {

// What the child may use of memory beyond what the tool itself already
// holds, and the largest file it may write.
inline constexpr uint64_t kChildMemoryBytes = uint64_t{256} << 20;
inline constexpr uint64_t kChildFileBytes = uint64_t{16} << 20;
// A child that dies with its data within this much of its limit ran out
// of memory: an allocator that fails asks for a block that no longer fits.
inline constexpr uint64_t kNearLimitKiB = kChildMemoryBytes / 1024 / 8;

// Sets the limits for a check of at most seconds and sends the memory
// limit on out; a limit that cannot be set ends the process with a
// setup failure.
void bound_this_process(const channel_writer& out, double seconds);

// A size of /proc/PID/status (or self) in KiB, such as "VmData", what
// RLIMIT_DATA bounds. Only open, read and close, so that a signal handler
// may call it.
uint64_t status_kib(const char* status_path, const char* key);

}  // namespace fmthost
