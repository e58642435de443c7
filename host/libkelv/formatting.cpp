// Formatting one value or an array: each value goes to the module through
// a cell of the library's own (a format may write into the value it is
// given while it runs), in host seconds, on the calling thread's record.
#include <atomic>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "host/libkelv/failure.h"
#include "host/libkelv/format_lookup.h"
#include "host/libkelv/formatting.h"

namespace libkelv {
namespace {

// More threads than this share an array as this many would.
constexpr unsigned kMostThreads = 256;
// The values a thread takes at a time when threads share an array, and so
// the fewest worth a thread of its own: starting one costs about as much
// as formatting a few hundred.
constexpr size_t kChunkValues = 4096;

template <kelv_unit Unit>
void format_range(const array_job& job, size_t begin, size_t end) {
  fmtctx record;
  std::memset(&record, 0, sizeof record);
  record.width = job.width;
  record.width2 = job.width;
  record.flags = FMT_VALIDATE;
  double cell = 0;
  for (size_t i = begin; i < end; ++i) {
    cell = in_host_seconds<Unit>(job.values[i]);
    record.value = &cell;
    record.decimals = 0;
    record.out = job.out + i * job.stride;
    const int32_t status = job.function(&record);
    if (job.statuses != nullptr) job.statuses[i] = status;
  }
}

// Values begin to end of the job, on the host the thread has already.
void format_in_scope(const array_job& job, size_t begin, size_t end) {
  switch (job.unit) {
    case KELV_UNIT_DAYS: return format_range<KELV_UNIT_DAYS>(job, begin, end);
    case KELV_UNIT_UNIX_SECONDS: return format_range<KELV_UNIT_UNIX_SECONDS>(job, begin, end);
    case KELV_UNIT_HOST_SECONDS: return format_range<KELV_UNIT_HOST_SECONDS>(job, begin, end);
  }
}

}  // namespace

void format_part(const array_job& job, size_t begin, size_t end) {
  const host::calling_host_scope scope(*job.context);
  format_in_scope(job, begin, end);
}

namespace {

// An array shared by threads: each takes the next run of kChunkValues
// values until none is left, so that a thread the system holds back
// delays one run, not a fixed share of the array. Each run writes only its
// own fields, so the bytes do not depend on which thread formats it.
struct shared_array {
  const array_job& job;
  size_t n;
  std::atomic<size_t> next{0};
};

void take_chunks(shared_array* array) {
  const host::calling_host_scope scope(*array->job.context);
  for (;;) {
    const size_t begin = array->next.fetch_add(kChunkValues, std::memory_order_relaxed);
    if (begin >= array->n) return;
    format_in_scope(array->job, begin, array->n - begin < kChunkValues ? array->n : begin + kChunkValues);
  }
}

// The n values of job on up to `threads` threads, the calling thread one
// of them, each with a run of values at least; a thread that cannot be
// started leaves its runs to the others.
void format_shared(const array_job& job, size_t n, unsigned threads) {
  const size_t chunks = n / kChunkValues + (n % kChunkValues != 0 ? 1 : 0);
  size_t count = threads < kMostThreads ? threads : kMostThreads;
  if (count > chunks) count = chunks;
  if (count <= 1) return format_part(job, 0, n);
  shared_array array{job, n};
  std::vector<std::thread> workers;
  workers.reserve(count - 1);  // so that only a thread's start can fail below
  for (size_t t = 1; t < count; ++t) {
    try {
      workers.emplace_back(take_chunks, &array);
    } catch (const std::system_error&) {
      break;
    }
  }
  take_chunks(&array);
  for (std::thread& w : workers) w.join();
}

bool is_unit(kelv_unit unit) {
  return unit == KELV_UNIT_HOST_SECONDS || unit == KELV_UNIT_DAYS || unit == KELV_UNIT_UNIX_SECONDS;
}

}  // namespace

kelv_status resolve(const kelv_host* host, const char* format, int width, kelv_unit unit,
                    const host::format_entry*& entry, int32_t& chosen) {
  if (host == nullptr || format == nullptr) return fail(KELV_ERR_ARGUMENT, "a null host or format name");
  const format_row* row = find_row(*host, format);
  if (row == nullptr) return unknown_format(*host, format);
  entry = row->entry;
  chosen = width == 0 ? entry->default_width : width;
  if (chosen < entry->min_width || chosen > entry->max_width) {
    return fail(KELV_ERR_WIDTH, "format " + entry->name + ": width " + std::to_string(width) + " is outside " +
                                    std::to_string(entry->min_width) + " to " + std::to_string(entry->max_width));
  }
  if (!is_unit(unit)) return fail(KELV_ERR_UNIT, "unit " + std::to_string(static_cast<int>(unit)) +
                                                     " is not a kelv_unit (0 host seconds, 1 days, 2 Unix seconds)");
  return KELV_OK;
}

}  // namespace libkelv

using libkelv::fail;

extern "C" {

kelv_status kelv_format(const kelv_host* host, const char* format, int width, kelv_unit unit, double value,
                        char* field, size_t field_size, int32_t* status) {
  return libkelv::guarded([&] {
    const host::format_entry* entry = nullptr;
    int32_t chosen = 0;
    if (kelv_status s = libkelv::resolve(host, format, width, unit, entry, chosen); s != KELV_OK) return s;
    if (field == nullptr || field_size < static_cast<size_t>(chosen)) {
      return fail(KELV_ERR_ARGUMENT, "a field of " + std::to_string(field == nullptr ? 0 : field_size) +
                                         " bytes cannot hold format " + entry->name + " at width " +
                                         std::to_string(chosen));
    }
    int32_t own_status = 0;
    const libkelv::array_job job{entry->function, chosen, unit, &value, field, static_cast<size_t>(chosen),
                                 &own_status, &host->reference.calling_context()};
    libkelv::format_part(job, 0, 1);
    if (status != nullptr) *status = own_status;
    return KELV_OK;
  });
}

kelv_status kelv_format_array(const kelv_host* host, const char* format, int width, kelv_unit unit,
                              const double* values, size_t n, char* out, size_t stride, int32_t* statuses,
                              unsigned threads) {
  return libkelv::guarded([&] {
    const host::format_entry* entry = nullptr;
    int32_t chosen = 0;
    if (kelv_status s = libkelv::resolve(host, format, width, unit, entry, chosen); s != KELV_OK) return s;
    const auto w = static_cast<size_t>(chosen);
    if (n == 0) return KELV_OK;
    if (values == nullptr || out == nullptr) return fail(KELV_ERR_ARGUMENT, "a null array of values or fields");
    if (stride < w) {
      return fail(KELV_ERR_ARGUMENT, "a stride of " + std::to_string(stride) + " bytes is shorter than format " +
                                         entry->name + "'s width " + std::to_string(chosen));
    }
    if (n - 1 > (std::numeric_limits<size_t>::max() - w) / stride) {
      return fail(KELV_ERR_ARGUMENT, std::to_string(n) + " fields of stride " + std::to_string(stride) +
                                         " exceed the address space");
    }
    const libkelv::array_job job{entry->function, chosen, unit, values, out, stride, statuses,
                                 &host->reference.calling_context()};
    libkelv::format_shared(job, n, threads);
    return KELV_OK;
  });
}

}  // extern "C"
