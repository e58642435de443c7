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

// A value of unit in the host's seconds, as the module is given it.
double host_seconds_of(kelv_unit unit, double value);

// Values begin to end of the job, with the job's host as the thread's.
void format_part(const array_job& job, size_t begin, size_t end);

// The format and width of a call: width 0 is the format's default.
kelv_status resolve(const kelv_host* host, const char* format, int width, kelv_unit unit,
                    const host::format_entry*& entry, int32_t& chosen);

}  // namespace libkelv
