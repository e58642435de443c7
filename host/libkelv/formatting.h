// The formatting call of the library, shared by its entry points: one
// job's values through the module, on the job's host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/libkelv/library_host.h"
#include "host/refhost/calling_host.h"

namespace libkelv {

// One array call as every thread that shares it sees it.
struct array_job {
  format_function function;
  int32_t width;
  kelv_unit unit;
  const double* values;
  char* out;
  size_t stride;
  int32_t* statuses;
  const host::routine_context* context;
};

inline constexpr double kSecondsPerDay = 86400.0;
// 1 January 1970 in host seconds: the 3653 days from 1960.
inline constexpr double kUnixEpochInHostSeconds = 3653 * kSecondsPerDay;

// A value of unit in the host's seconds, as the module is given it.
template <kelv_unit Unit>
double in_host_seconds(double value) {
  if constexpr (Unit == KELV_UNIT_DAYS) return value * kSecondsPerDay;
  if constexpr (Unit == KELV_UNIT_UNIX_SECONDS) return value + kUnixEpochInHostSeconds;
  return value;
}

inline double host_seconds_of(kelv_unit unit, double value) {
  switch (unit) {
    case KELV_UNIT_DAYS: return in_host_seconds<KELV_UNIT_DAYS>(value);
    case KELV_UNIT_UNIX_SECONDS: return in_host_seconds<KELV_UNIT_UNIX_SECONDS>(value);
    case KELV_UNIT_HOST_SECONDS: break;
  }
  return in_host_seconds<KELV_UNIT_HOST_SECONDS>(value);
}

// Values begin to end of the job, with the job's host as the thread's.
void format_part(const array_job& job, size_t begin, size_t end);

// The format and width of a call: width 0 is the format's default.
kelv_status resolve(const kelv_host* host, const char* format, int width, kelv_unit unit,
                    const host::format_entry*& entry, int32_t& chosen);

}  // namespace libkelv
