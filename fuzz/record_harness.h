// Drives one format or layout function with a record read from the input
// and checks, for every input, what every such function promises:
// - the field is written whole or not at all, never outside its width,
//   and outlen equals width whenever the module wrote it;
// - the record's value address and every field but outlen are as the
//   caller set them, the host's bytes of the record untouched, and the
//   caller's value bits restored;
// - the status is a code of the system or, for a format function handed a
//   missing value, the host routine's own;
// - a record that FMT_VALIDATE rejects gets the first failing test's
//   status and nothing written;
// - the same input twice gives the same field and status.
#pragma once

#include <cstdint>
#include <vector>

#include "core/fmtctx.h"
#include "frame/host_records.h"
#include "fuzz/fuzz_input.h"

namespace kelv_fuzz {

struct record_limits {
  int32_t min_width;
  int32_t max_width;
  int32_t max_decimals;
};

// What the value counts: the format functions take seconds, the layouts
// the day number the format functions derive from them.
enum class value_kind { seconds, days };

// How a missing value reaches the host: straight from a format function
// (record as received, the routine's status returned), or through the
// range guard of a layout (decimals 0 during the call, RC_OK returned).
enum class missing_path { format_function, range_guard };

struct record_case {
  int32_t width;
  int32_t decimals;
  uint8_t flags;
  uint64_t value_bits;
};

// Flags (FMT_VALIDATE set or clear, other bits arbitrary), a width (with
// the check off, from negative to a little above the maximum), decimals
// and the value bits.
record_case read_record(fuzz_input& in, record_limits limits, value_kind kind);

// A record as the host fills it for the case, over the given field and
// value: the host's own bytes carry a pattern no module may change, and
// outlen starts at kOutlenUnset.
inline constexpr int32_t kOutlenUnset = -7777;
fmtctx host_filled_record(const record_case& c, char* field, double* value);

// What the first of the two runs left: its status and the whole field.
struct record_result {
  int32_t status;
  std::vector<unsigned char> field;
};

// Runs f on the case twice and checks every property above; with a sane
// host and a width within the limits also that a day inside the supported
// range is shown and one outside it is all stars.
record_result check_record_function(format_function f, const record_case& c, record_limits limits, value_kind kind,
                                    missing_path missing);

// Where the day-month-year layout puts MMM at width 5 to 11: ddMMM...,
// one blank in front at the even widths, dd-MMM-yyyy at 11.
inline constexpr int32_t date_month_position(int32_t width) { return width == 11 || width % 2 == 0 ? 3 : 2; }

// Whether a run that ended with status RC_OK on a value other than a NaN
// wrote a date: the missing-value path is the only other one that returns
// RC_OK, and every failure with a date to show is stars.
bool shows_a_date(const record_result& r, const record_case& c);

}  // namespace kelv_fuzz
