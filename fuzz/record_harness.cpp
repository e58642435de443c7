#include "fuzz/record_harness.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "fuzz/hostile_host.h"
#include "fuzz/guarded_bytes.h"

namespace kelv_fuzz {

namespace {

// The supported day range, lower bound inclusive, upper bound exclusive.
constexpr double kFirstDay = -138061.0;
constexpr double kDayLimit = 6589336.0;
constexpr double kSecondsPerDay = 86400.0;

// Fields hold at most this many bytes; a wider width must be rejected by
// the check before anything is written, so writing past it is a fault.
constexpr int32_t kFieldCapacity = 64;
constexpr unsigned char kFillA = 0x7E;
constexpr unsigned char kFillB = 0x81;

uint64_t bits_of(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

double double_of(uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// Values worth hitting exactly: both kinds of NaN, infinities, zeros,
// the smallest and largest doubles.
const uint64_t kSpecialBits[] = {
    0x7FF8000000000000u, 0xFFF8000000000000u, 0x7FF0000000000001u, 0x7FF4000000000000u,
    0x7FF0000000000000u, 0xFFF0000000000000u, 0x0000000000000000u, 0x8000000000000000u,
    0x0000000000000001u, 0x8000000000000001u, 0x7FEFFFFFFFFFFFFFu, 0xFFEFFFFFFFFFFFFFu,
};

bool is_check_status(int32_t s) {
  return s == RC_WIDTH_LOW || s == RC_WIDTH_HIGH || s == RC_DEC_LOW || s == RC_DEC_HIGH;
}

bool is_system_status(int32_t s) { return s == RC_OK || s == RC_OUT_OF_RANGE || is_check_status(s); }

int32_t expected_check(const record_case& c, record_limits limits) {
  if (!(c.flags & FMT_VALIDATE)) return RC_OK;
  if (c.width < limits.min_width) return RC_WIDTH_LOW;
  if (c.width > limits.max_width) return RC_WIDTH_HIGH;
  if (c.decimals < 0) return RC_DEC_LOW;
  if (c.decimals > limits.max_decimals) return RC_DEC_HIGH;
  return RC_OK;
}

struct one_run {
  int32_t status;
  std::vector<unsigned char> field;
  int32_t outlen;
  int missing_calls;
  int32_t missing_decimals;
  bool missing_saw_callers_value;
};

one_run run_once(format_function f, const record_case& c, int32_t capacity, unsigned char fill) {
  guarded_bytes field(static_cast<size_t>(capacity), fill);
  guarded_bytes value(sizeof(double), 0);
  std::memcpy(value.data(), &c.value_bits, sizeof c.value_bits);

  fmtctx record = host_filled_record(c, reinterpret_cast<char*>(field.data()), reinterpret_cast<double*>(value.data()));
  const fmtctx before = record;

  g_host.field = record.out;
  g_host.field_capacity = capacity;
  g_host.missing_calls = 0;
  g_host.missing_decimals = 0;
  g_host.missing_value = nullptr;

  one_run r;
  r.status = f(&record);
  r.outlen = record.outlen;
  r.missing_calls = g_host.missing_calls;
  r.missing_decimals = g_host.missing_decimals;
  r.missing_saw_callers_value = g_host.missing_value == before.value;
  r.field.assign(field.data(), field.data() + field.size());

  FUZZ_CHECK(field.guards_intact());
  FUZZ_CHECK(value.guards_intact());
  // Everything of the record but outlen is as the caller set it.
  fmtctx expected = before;
  expected.outlen = record.outlen;
  FUZZ_CHECK(std::memcmp(&expected, &record, sizeof record) == 0);
  uint64_t after;
  std::memcpy(&after, value.data(), sizeof after);
  FUZZ_CHECK(after == c.value_bits);
  return r;
}

}  // namespace

record_case read_record(fuzz_input& in, record_limits limits, value_kind kind) {
  record_case c;
  c.flags = in.byte();
  const bool validate = (c.flags & FMT_VALIDATE) != 0;

  const uint8_t width_selector = in.byte();
  if (validate && width_selector >= 0xE0) {
    c.width = in.bits<int32_t>();
  } else {
    // Unchecked widths run from -8 to 8 above the maximum.
    c.width = static_cast<int32_t>(width_selector % static_cast<uint32_t>(limits.max_width + 17)) - 8;
  }

  const uint8_t decimals_selector = in.byte();
  c.decimals = (decimals_selector & 0x80) ? in.bits<int32_t>() : static_cast<int32_t>(decimals_selector & 0x3F) - 8;

  const double scale = kind == value_kind::seconds ? kSecondsPerDay : 1.0;
  switch (in.byte() % 4) {
    case 0:  // any bits
      c.value_bits = in.bits<uint64_t>();
      break;
    case 1: {  // a day around the supported range, with a time of day or a fraction
      const uint32_t day_pick = in.bits<uint32_t>();
      const double day = -140000.0 + static_cast<double>(day_pick % 6740000u);
      const double part = kind == value_kind::seconds ? static_cast<double>(in.bits<uint32_t>() % 86400u)
                                                      : static_cast<double>(in.byte()) / 256.0;
      c.value_bits = bits_of(day * scale + part);
      break;
    }
    case 2: {  // next to a bound of the range
      const double bound = (in.byte() & 1) ? kDayLimit : kFirstDay;
      const double step = static_cast<double>(static_cast<int8_t>(in.byte()));
      c.value_bits = bits_of(bound * scale + step);
      break;
    }
    default:
      c.value_bits = kSpecialBits[in.byte() % (sizeof kSpecialBits / sizeof kSpecialBits[0])];
      break;
  }
  return c;
}

record_result check_record_function(format_function f, const record_case& c, record_limits limits, value_kind kind,
                                    missing_path missing) {
  const int32_t capacity = c.width < 0 ? 0 : (c.width > kFieldCapacity ? kFieldCapacity : c.width);
  const one_run a = run_once(f, c, capacity, kFillA);
  const one_run b = run_once(f, c, capacity, kFillB);

  // Determinism, and which bytes were written: a byte that differs between
  // the runs must be each run's own fill, that is, not written at all.
  FUZZ_CHECK(a.status == b.status);
  FUZZ_CHECK(a.outlen == b.outlen);
  FUZZ_CHECK(a.missing_calls == b.missing_calls);
  size_t written = 0;
  for (size_t i = 0; i < a.field.size(); ++i) {
    if (a.field[i] == b.field[i]) {
      ++written;
    } else {
      FUZZ_CHECK(a.field[i] == kFillA && b.field[i] == kFillB);
    }
  }

  const double x = double_of(c.value_bits);
  const bool is_missing = std::isnan(x);
  const int32_t check = expected_check(c, limits);

  if (check != RC_OK) {
    // Rejected: the first failing test's status, nothing written, the
    // host not asked, a missing value included.
    FUZZ_CHECK(a.status == check);
    FUZZ_CHECK(written == 0);
    FUZZ_CHECK(a.outlen == kOutlenUnset);
    FUZZ_CHECK(a.missing_calls == 0);
    return {a.status, a.field};
  }

  // A negative width passes only an unchecked record; what happens then is
  // the function's choice, provided nothing is written (the field holds no
  // byte, so any write has hit a guard) and the status is one of the system.
  if (c.width < 0) {
    FUZZ_CHECK(a.missing_calls <= 1);
    FUZZ_CHECK(is_system_status(a.status) || (a.missing_calls == 1 && a.status == g_host.missing_status));
    FUZZ_CHECK(a.outlen == kOutlenUnset || a.outlen == c.width);
    return {a.status, a.field};
  }

  if (is_missing) {
    // The host's routine gets the caller's own record, value address included.
    FUZZ_CHECK(a.missing_calls == 1);
    FUZZ_CHECK(a.missing_saw_callers_value);
    if (missing_path::format_function == missing) {
      // As received: the caller's decimals, and the routine's status unchanged.
      FUZZ_CHECK(a.status == g_host.missing_status);
      FUZZ_CHECK(a.missing_decimals == c.decimals);
    } else {
      FUZZ_CHECK(a.status == RC_OK);
      FUZZ_CHECK(a.missing_decimals == 0);
    }
    FUZZ_CHECK(a.outlen == kOutlenUnset || a.outlen == c.width);
    return {a.status, a.field};
  }

  FUZZ_CHECK(a.missing_calls == 0);
  FUZZ_CHECK(is_system_status(a.status));
  // With the check on, a record that passed it passes every inner check.
  if (c.flags & FMT_VALIDATE) FUZZ_CHECK(!is_check_status(a.status));

  // Whole or nothing, and outlen with it.
  if (written > 0) {
    FUZZ_CHECK(written == static_cast<size_t>(capacity));
    FUZZ_CHECK(a.outlen == c.width);
  } else if (capacity > 0) {
    FUZZ_CHECK(a.outlen == kOutlenUnset);
  } else {
    FUZZ_CHECK(a.outlen == kOutlenUnset || a.outlen == c.width);
  }

  // A sane host and a width the function supports: the range decides.
  if (g_host.sane() && c.width >= limits.min_width && c.width <= limits.max_width) {
    const double day = kind == value_kind::seconds ? std::floor(x / kSecondsPerDay) : x;
    const bool in_range = kFirstDay <= day && day < kDayLimit;
    size_t stars = 0;
    for (unsigned char ch : a.field) stars += ch == '*';
    FUZZ_CHECK(written == static_cast<size_t>(capacity));
    if (in_range) {
      FUZZ_CHECK(a.status == RC_OK);
      FUZZ_CHECK(stars < a.field.size());
    } else {
      FUZZ_CHECK(a.status == RC_OUT_OF_RANGE);
      FUZZ_CHECK(stars == a.field.size());
    }
  }
  return {a.status, a.field};
}

bool shows_a_date(const record_result& r, const record_case& c) {
  return r.status == RC_OK && !std::isnan(double_of(c.value_bits));
}

}  // namespace kelv_fuzz

fmtctx kelv_fuzz::host_filled_record(const record_case& c, char* field, double* value) {
  fmtctx record;
  std::memset(&record, 0x5C, sizeof record);
  record.width = c.width;
  record.decimals = c.decimals;
  record.value = value;
  record.out = field;
  record.width2 = c.width;
  record.outlen = kOutlenUnset;
  record.flags = c.flags;
  return record;
}
