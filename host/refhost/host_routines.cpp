// The routines that the host's routine vectors hold: calendar conversion,
// words for month, day and year, the missing-value text and the fatal exit,
// plus the trap for every slot the host does not offer.
//
// Every routine runs on the formatting path of each value, so none of them
// allocates, locks or goes through printf; all may run on many threads.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host/refhost/calling_host.h"
#include "host/refhost/host_calendar.h"
#include "host/refhost/name_snapshot.h"
#include "host/refhost/reference_host.h"
#include "host/refhost/routine_table.h"

namespace host {

constinit thread_local const routine_context* t_calling_host = nullptr;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The floored day number of x when the calendar converts it. NaN and both
// infinities fail the comparison; inside the bounds the truncation is exact
// and one step down floors a negative fraction, without a call to floor.
bool supported_day(double x, int64_t& day) {
  constexpr auto kLow = static_cast<double>(FIRST_SUPPORTED_DAY);
  constexpr auto kHigh = static_cast<double>(LAST_SUPPORTED_DAY + 1);
  if (!(x >= kLow && x < kHigh)) return false;
  const auto t = static_cast<int64_t>(x);  // toward zero
  day = static_cast<double>(t) > x ? t - 1 : t;
  return true;
}

// The weekday of a day that supported_day accepted, counted from the first
// supported day: that count n is not negative and below 2^30, where
// n * ceil(2^33 / 7) >> 33 is n / 7 rounded down (it is while 6n, the
// count times 7 * ceil(2^33 / 7) - 2^33, stays below 2^33), so one product
// and one shift give the remainder.
constexpr int32_t kFirstSupportedWeekday = weekday_from_days(FIRST_SUPPORTED_DAY);
constexpr uint64_t kSevenths = ((uint64_t{1} << 33) + 6) / 7;  // ceil(2^33 / 7)

int32_t weekday_of_supported_day(int64_t day) {
  const auto n = static_cast<uint64_t>(day - FIRST_SUPPORTED_DAY + (kFirstSupportedWeekday - 1));  // [0, 730484140]
  const uint64_t weeks = n * kSevenths >> 33;
  return static_cast<int32_t>(n - 7 * weeks + 1);  // [1, 7]
}

// "00" to "99": two digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of the integer part of x and a NUL into a
// buffer of `size` bytes; an empty text when x is not finite or its digits
// and NUL do not fit.
void decimal_word(char* out, size_t size, double x) {
  if (out == nullptr || size == 0) return;
  out[0] = '\0';
  // 1e15 keeps the truncated value exact and every digit count below 17.
  if (!(std::fabs(x) < 1e15)) return;
  const auto value = static_cast<int64_t>(x);  // truncation toward zero
  uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
  char digits[20];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  const size_t length = n + (value < 0 ? 1 : 0);
  if (length + 1 > size) return;
  char* p = out;
  if (value < 0) *p++ = '-';
  while (n != 0) *p++ = digits[--n];
  *p = '\0';
}

// The words of almost every call from the pair table, each value range
// tested first where it is most common; any other value takes the general
// form. Both buffers hold 8 bytes.
constexpr size_t kNumberWordSize = 8;

void day_word(char* out, double day) {
  if (out != nullptr && day >= 1.0 && day < 100.0) {
    const auto v = static_cast<uint32_t>(day);  // [1, 99], truncated toward zero
    if (v >= 10) {
      std::memcpy(out, kDigitPairs + 2 * v, 2);
      out[2] = '\0';
    } else {
      out[0] = static_cast<char>('0' + v);
      out[1] = '\0';
    }
    return;
  }
  decimal_word(out, kNumberWordSize, day);
}

void year_word(char* out, double year) {
  if (out != nullptr && year >= 1000.0 && year < 10000.0) {
    const auto v = static_cast<uint32_t>(year);  // [1000, 9999], truncated toward zero
    std::memcpy(out, kDigitPairs + 2 * (v / 100), 2);
    std::memcpy(out + 2, kDigitPairs + 2 * (v % 100), 2);
    out[4] = '\0';
    return;
  }
  decimal_word(out, kNumberWordSize, year);
}

// The month words of the calling thread's host, else those last published.
const month_word_table& calling_month_words() {
  const routine_context* context = t_calling_host;
  return context != nullptr ? *context->month_words : month_words();
}

std::atomic<uint64_t> g_missing_calls{0};
std::atomic<int32_t> g_missing_last_decimals{0};
std::atomic<exit_handler> g_exit_handler{nullptr};

}  // namespace

missing_value_calls missing_value_stats() {
  return {g_missing_calls.load(std::memory_order_relaxed), g_missing_last_decimals.load(std::memory_order_relaxed)};
}

void reset_missing_value_stats() {
  g_missing_calls.store(0, std::memory_order_relaxed);
  g_missing_last_decimals.store(0, std::memory_order_relaxed);
}

void set_exit_handler(exit_handler handler) { g_exit_handler.store(handler, std::memory_order_release); }

extern "C" {

double host_zday(double day_number) {
  int64_t day;
  if (!supported_day(day_number, day)) return kNaN;
  return civil_from_supported_day(day).day;
}

// The serial is the floored day number; the cells are left to zymdjul.
double host_zjuldat(double*, double*, double*, double day_number) {
  int64_t day;
  if (!supported_day(day_number, day)) return kNaN;
  return static_cast<double>(day);
}

void host_zymdjul(double* year, double* month, double* day, double serial) {
  int64_t d;
  double y = kNaN, m = kNaN, dm = kNaN;
  if (supported_day(serial, d)) {
    const civil_date date = civil_from_supported_day(d);
    y = static_cast<double>(date.year);
    m = date.month;
    dm = date.day;
  }
  if (year != nullptr) *year = y;
  if (month != nullptr) *month = m;
  if (day != nullptr) *day = dm;
}

double host_zwekday(double day_number) {
  int64_t day;
  if (supported_day(day_number, day)) return weekday_of_supported_day(day);
  if (!std::isfinite(day_number)) return kNaN;
  // Beyond the calendar's days the weekday still follows: fmod is exact.
  const double r = std::fmod(std::floor(day_number), 7.0);  // [-6, 6]
  return std::fmod(r + 7.0 + 5.0, 7.0) + 1.0;             // day 0 is a Friday (6)
}

void host_zwrdmdy(char* month_text, char* day_text, char* year_text, double month, double day, double year) {
  if (month_text != nullptr) {
    if (month >= 1.0 && month < 13.0) {
      const auto m = static_cast<int64_t>(month);  // [1, 12]
      std::memcpy(month_text, calling_month_words().words[m - 1], MONTH_WORD_SIZE);
    } else {
      month_text[0] = '\0';
    }
  }
  day_word(day_text, day);
  year_word(year_text, year);
}

int32_t host_zfmmiss(fmtctx* ctx) {
  const routine_context* context = t_calling_host;
  if (context == nullptr) {
    // Counted outside a host's scope only: threads that share a library
    // host's array would otherwise contend for the counters on every
    // missing value.
    g_missing_calls.fetch_add(1, std::memory_order_relaxed);
    g_missing_last_decimals.store(ctx->decimals, std::memory_order_relaxed);
  }
  const int32_t width = ctx->width;
  if (width <= 0) return RC_OK;  // no field to write
  if (context == nullptr || context->missing == nullptr) {
    std::memset(ctx->out, ' ', static_cast<size_t>(width - 1));
    ctx->out[width - 1] = '.';
  } else {
    // The host's text right-justified; a text longer than the field keeps
    // its first `width` bytes.
    const auto field = static_cast<size_t>(width);
    const missing_text& text = *context->missing;
    const size_t n = text.length < field ? text.length : field;
    std::memset(ctx->out, ' ', field - n);
    std::memcpy(ctx->out + (field - n), text.bytes, n);
  }
  ctx->outlen = width;
  return RC_OK;
}

void host_xexit(int32_t code, int32_t zero) {
  if (exit_handler handler = g_exit_handler.load(std::memory_order_acquire)) {
    handler(code, zero);
    return;
  }
  std::fprintf(stderr, "reference host: the module ended the run: exit code %d%s\n", code,
               code == EXIT_NO_MEMORY ? " (the host refused memory)" : "");
  std::fflush(stderr);
  std::_Exit(code);
}

// Reached from the trampoline below with the routine identifier that the
// module's stub left in r10: vector * 2^32 + routine.
[[noreturn]] __attribute__((visibility("hidden"))) void kelv_host_report_unoffered(uint64_t routine_id) {
  std::fprintf(stderr,
               "reference host: the module called routine %u of vector %u, which this host does not offer\n",
               static_cast<unsigned>(routine_id & 0xFFFFFFFFu), static_cast<unsigned>(routine_id >> 32));
  std::fflush(stderr);
  std::abort();
}

}  // extern "C"

// The trap routine: moves the identifier into the first argument register
// and tail-calls the reporter, so it works whatever the module passed.
asm(R"(
        .text
        .p2align 4
        .globl kelv_host_unoffered_routine
        .hidden kelv_host_unoffered_routine
        .type kelv_host_unoffered_routine, @function
kelv_host_unoffered_routine:
        .cfi_startproc
        movq %r10, %rdi
        jmp kelv_host_report_unoffered
        .cfi_endproc
        .size kelv_host_unoffered_routine, . - kelv_host_unoffered_routine
)");

}  // namespace host

extern "C" __attribute__((visibility("hidden"))) void kelv_host_unoffered_routine();

void* host::default_routine(int vector, int routine) {
  struct offered {
    int vector;
    int routine;
    void* address;
  };
  // Every service of the host interface's table, by its host_ routine.
  static const offered kOffered[] = {
#define KELV_OFFERED_ROUTINE(name, vector, routine, result, parameters, users) \
  {vector, routine, reinterpret_cast<void*>(&host_##name)},
      KELV_HOST_SERVICES(KELV_OFFERED_ROUTINE)
#undef KELV_OFFERED_ROUTINE
  };
  for (const offered& o : kOffered) {
    if (o.vector == vector && o.routine == routine) return o.address;
  }
  return reinterpret_cast<void*>(&kelv_host_unoffered_routine);
}
