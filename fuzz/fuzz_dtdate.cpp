// DTDATE through kelvamit's zfmdtda: any record, any value bits, and a
// host that may be hostile in every way the input chooses.
#include "fuzz/hostile_host.h"
#include "fuzz/record_harness.h"

using namespace kelv_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr record_limits kLimits = {5, 9, 0};
  fuzz_input in(data, size);
  const record_case c = read_record(in, kLimits, value_kind::seconds);
  input_host h(in);
  const auto zfmdtda = modules().kelvamit->function<format_function>("zfmdtda");
  const record_result r = check_record_function(zfmdtda, c, kLimits, value_kind::seconds, missing_path::format_function);
  // A shown date names one of the host's twelve months; unchecked widths
  // up to 11 reach the day-month-year layout's wider forms.
  if (shows_a_date(r, c) && c.width >= 5 && c.width <= 11) {
    FUZZ_CHECK(is_month_abbreviation(r.field.data() + date_month_position(c.width)));
  }
  return 0;
}
