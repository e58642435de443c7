// DTWKDATX through kelvanor's zfmdtwk: any record, any value bits, and a
// host that may be hostile in every way the input chooses.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "fuzz/hostile_host.h"
#include "fuzz/record_harness.h"

namespace {

using namespace kelv_fuzz;

constexpr record_limits kLimits = {3, 37, 0};
constexpr int32_t kFirstComposedWidth = 15;  // narrower widths show the weekday alone

// One more call with the caller's double on a read-only page: DTWKDATX
// formats a copy and must never write the caller's value.
void call_with_read_only_value(format_function f, const record_case& c) {
  if (c.width < 0 || c.width > kLimits.max_width) return;
  const long page = sysconf(_SC_PAGESIZE);
  void* mem = mmap(nullptr, static_cast<size_t>(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  FUZZ_CHECK(mem != MAP_FAILED);
  std::memcpy(mem, &c.value_bits, sizeof c.value_bits);
  FUZZ_CHECK(mprotect(mem, static_cast<size_t>(page), PROT_READ) == 0);

  char field[kLimits.max_width];
  fmtctx record{};
  record.width = c.width;
  record.decimals = c.decimals;
  record.value = static_cast<double*>(mem);
  record.out = field;
  record.width2 = c.width;
  record.flags = c.flags;
  g_host.field = field;
  g_host.field_capacity = kLimits.max_width;
  (void)f(&record);
  FUZZ_CHECK(record.value == mem);
  munmap(mem, static_cast<size_t>(page));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_input in(data, size);
  const record_case c = read_record(in, kLimits, value_kind::seconds);
  input_host h(in);
  const auto zfmdtwk = modules().kelvanor->function<format_function>("zfmdtwk");
  const record_result r = check_record_function(zfmdtwk, c, kLimits, value_kind::seconds, missing_path::format_function);
  // From width 15 on a shown date names one of the host's twelve months,
  // whole or as its first three characters.
  if (shows_a_date(r, c) && c.width >= kFirstComposedWidth && c.width <= kLimits.max_width && host_words_are_plain()) {
    FUZZ_CHECK(is_month_word(weekday_date_month(r.field.data(), r.field.size(), true)));
  }
  call_with_read_only_value(zfmdtwk, c);
  return 0;
}
