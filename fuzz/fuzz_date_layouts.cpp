// The core's layouts and range guard, in either module: zfmdate and
// zfmmony with any record and day number under a hostile host, and zdatrng
// with any record and kind, against the guard's rules.
#include <cmath>
#include <cstring>

#include "fuzz/hostile_host.h"
#include "fuzz/guarded_bytes.h"
#include "fuzz/record_harness.h"

namespace {

using namespace kelv_fuzz;

using guard_function = int32_t (*)(fmtctx* ctx, int32_t kind);

constexpr record_limits kDateLimits = {5, 11, 8};
constexpr record_limits kMonthYearLimits = {5, 7, 6};

// The guard's expected result for a value and kind, from its rules.
int32_t expected_range(double x, int32_t kind) {
  if (std::isnan(x)) return 2;
  bool in_range;
  if (kind == 1) {
    in_range = -138061.0 <= x && x < 6589336.0;
  } else if (kind == 2 || kind == 3) {
    in_range = -11928470400.0 <= x && x < 569318630400.0;
  } else {
    return 0;
  }
  return in_range ? 0 : 1;
}

void check_guard(fuzz_input& in, guard_function guard) {
  // The value of the record case counts days; kinds 2 and 3 read it as
  // seconds, so the case's seconds bounds are hit through both scales.
  const uint8_t kind_selector = in.byte();
  const int32_t kind = (kind_selector & 0x80) ? in.bits<int32_t>() : static_cast<int32_t>(kind_selector % 6) - 1;
  record_case c = read_record(in, kDateLimits, (kind == 2 || kind == 3) ? value_kind::seconds : value_kind::days);
  // The guard checks no width: its callers hand it fields that hold theirs.
  constexpr int32_t kMaxField = 64;
  if (c.width > kMaxField) c.width %= kMaxField + 1;
  const int32_t capacity = c.width < 0 ? 0 : c.width;

  guarded_bytes field(static_cast<size_t>(capacity), 0x7E);
  guarded_bytes value(sizeof(double), 0);
  std::memcpy(value.data(), &c.value_bits, sizeof c.value_bits);
  fmtctx record = host_filled_record(c, reinterpret_cast<char*>(field.data()), reinterpret_cast<double*>(value.data()));
  const fmtctx before = record;
  g_host.field = record.out;
  g_host.field_capacity = capacity;

  double x;
  std::memcpy(&x, &c.value_bits, sizeof x);
  const int32_t expected = expected_range(x, kind);
  const int32_t result = guard(&record, kind);
  FUZZ_CHECK(result == expected);
  FUZZ_CHECK(field.guards_intact());
  FUZZ_CHECK(value.guards_intact());
  FUZZ_CHECK(std::memcmp(value.data(), &c.value_bits, sizeof c.value_bits) == 0);

  fmtctx unchanged = before;
  unchanged.outlen = record.outlen;
  FUZZ_CHECK(std::memcmp(&unchanged, &record, sizeof record) == 0);

  const unsigned char* out = field.data();
  switch (result) {
    case 0:  // nothing written
      FUZZ_CHECK(record.outlen == kOutlenUnset);
      for (int32_t i = 0; i < capacity; ++i) FUZZ_CHECK(out[i] == 0x7E);
      FUZZ_CHECK(g_host.missing_calls == 0);
      break;
    case 1:  // width stars
      FUZZ_CHECK(record.outlen == c.width);
      for (int32_t i = 0; i < capacity; ++i) FUZZ_CHECK(out[i] == '*');
      FUZZ_CHECK(g_host.missing_calls == 0);
      break;
    default:  // the host's routine, with decimals 0 while it ran
      FUZZ_CHECK(g_host.missing_calls == 1);
      FUZZ_CHECK(g_host.missing_decimals == 0);
      FUZZ_CHECK(record.outlen == kOutlenUnset);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_input in(data, size);
  const uint8_t which = in.byte();
  const host::loaded_module& module = (which & 0x80) ? *modules().kelvanor : *modules().kelvamit;
  switch (which % 3) {
    case 0: {
      const record_case c = read_record(in, kDateLimits, value_kind::days);
      input_host h(in);
      const record_result r = check_record_function(module.function<format_function>("zfmdate"), c, kDateLimits,
                                                    value_kind::days, missing_path::range_guard);
      // A shown date names one of the host's twelve months.
      if (shows_a_date(r, c) && c.width >= kDateLimits.min_width && c.width <= kDateLimits.max_width) {
        FUZZ_CHECK(is_month_abbreviation(r.field.data() + date_month_position(c.width)));
      }
      break;
    }
    case 1: {
      const record_case c = read_record(in, kMonthYearLimits, value_kind::days);
      input_host h(in);
      const record_result r = check_record_function(module.function<format_function>("zfmmony"), c,
                                                    kMonthYearLimits, value_kind::days, missing_path::range_guard);
      // MMMyy, blank MMMyy or MMMyyyy names one of the host's twelve months.
      if (shows_a_date(r, c) && c.width >= kMonthYearLimits.min_width && c.width <= kMonthYearLimits.max_width) {
        FUZZ_CHECK(is_month_abbreviation(r.field.data() + (c.width == 6 ? 1 : 0)));
      }
      break;
    }
    default: {
      input_host h(in);
      check_guard(in, module.function<guard_function>("zdatrng"));
      break;
    }
  }
  return 0;
}
