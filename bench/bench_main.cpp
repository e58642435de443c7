// Formats the same pseudo-random datetimes through both modules (via the
// reference host) and through the code a user might write instead, checks
// that every variant makes the module's text, then times them.
//
//   kelv_bench [--values=N] [benchmark flags]   time every variant
//   kelv_bench --instructions=LABEL [--values=N]  one variant, for callgrind
//   kelv_bench --list                           the variant labels
//
// Besides the modules (module), every variant makes the same text: the C
// library (strftime), fmt, the floor (the fastest plain code from the
// double, no host) and the host-call limit (the host's routines in the
// module's order, then the field: what any module pays through this host).
//
// The modules are the build's own, loaded from their files in place (not
// from sealed copies, as fmthost loads them), so that callgrind_annotate
// and gdb name their functions. The library rows (library) format the
// whole sample with one kelv_format_array call through libkelv, which
// loads its own sealed copies; their time per value is the call's time
// divided by the values, and their thread rows spread that one call over
// the library's threads.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/datetime_sample.h"
#include "bench/floor_formatters.h"
#include "bench/host_call_limit.h"
#include "bench/library_array.h"
#include "bench/libc_formatters.h"
#include "bench/module_formatter.h"
#include "bench/variant_registry.h"
#include "host/loader/module_loader.h"
#include "host/refhost/reference_host.h"
#if KELV_BENCH_HAVE_FMT
#include "bench/fmt_formatters.h"
#endif

namespace bench {

std::vector<variant>& variants() {
  static std::vector<variant> list;
  return list;
}

namespace {

constexpr size_t kDefaultValues = 1000000;
constexpr size_t kMaxWidth = 64;
// Values checked against the module before anything is timed.
constexpr size_t kCheckedValues = 20000;

// One host with both modules, loaded before the first benchmark runs and
// kept until the process ends.
struct module_world {
  host::reference_host host;
  std::unique_ptr<host::loaded_module> kelvanor;
  std::unique_ptr<host::loaded_module> kelvamit;
  kelv_host* library = nullptr;  // the build's modules through libkelv
};

module_world& world() {
  static module_world instance;
  return instance;
}

std::unique_ptr<host::loaded_module> load(const char* file) {
  const std::string path = host::build_module_dir() + "/" + file;
  host::load_result result = host::load_module_in_place(path, world().host);
  if (!result.module) {
    std::fprintf(stderr, "kelv_bench: %s\n", result.error.c_str());
    std::exit(2);
  }
  return std::move(result.module);
}

format_function find_function(const std::string& format) {
  module_world& w = world();
  for (const host::loaded_module* module : {w.kelvanor.get(), w.kelvamit.get()}) {
    if (const host::format_entry* entry = module->find_format(format)) return entry->function;
  }
  std::fprintf(stderr, "no module registers %s\n", format.c_str());
  std::exit(2);
}

std::vector<double>& datetimes() {
  static std::vector<double> values;
  return values;
}

kelv_host* open_library() {
  kelv_host* host = nullptr;
  if (kelv_open(host::build_module_dir().c_str(), &host) != KELV_OK) {
    std::fprintf(stderr, "kelv_bench: %s\n", kelv_errmsg());
    std::exit(2);
  }
  return host;
}

// Formats value after value, wrapping around the sample; each thread
// starts at its own place in it and has its own formatter and field.
template <typename Make>
void timed_loop(benchmark::State& state, const Make& make) {
  auto formatter = make();
  const std::vector<double>& values = datetimes();
  const size_t n = values.size();
  size_t i = n * static_cast<size_t>(state.thread_index()) / static_cast<size_t>(state.threads());
  char out[kMaxWidth];
  for (auto _ : state) {
    formatter(values[i], out);
    benchmark::DoNotOptimize(out);
    if (++i == n) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// The stretch that callgrind counts (--toggle-collect=*counted_values*).
template <typename Formatter>
__attribute__((noinline)) void counted_values(Formatter& formatter, const double* values, size_t n,
                                              char* out) {
  for (size_t i = 0; i < n; ++i) {
    formatter(values[i], out);
    benchmark::DoNotOptimize(out);
  }
}

template <typename Make>
void counted_run(const Make& make, size_t n) {
  auto formatter = make();
  const std::vector<double>& values = datetimes();
  char out[kMaxWidth];
  // Warm the caches and any lazy set-up outside the counted stretch.
  for (size_t i = 0; i < std::min<size_t>(n, 1000); ++i) formatter(values[i], out);
  counted_values(formatter, values.data(), std::min(n, values.size()), out);
}

// The library's stretch that callgrind counts: one array call.
__attribute__((noinline)) void counted_values_through_library(library_array& column, const double* values,
                                                               size_t n) {
  column(values, n, 1);
  benchmark::DoNotOptimize(column.fields());
}

// One kelv_format_array call over the whole sample per iteration, on
// `threads` threads of the library; the counter tells bench_table.py how
// many values an iteration formats.
void library_loop(benchmark::State& state, const std::string& format, int width, unsigned threads) {
  const std::vector<double>& values = datetimes();
  library_array column(world().library, format.c_str(), width, values.size());
  for (auto _ : state) {
    column(values.data(), values.size(), threads);
    benchmark::DoNotOptimize(column.fields());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
  state.counters["values_per_iteration"] = static_cast<double>(values.size());
}

void add_library_array_variant(const std::string& format, int width) {
  variant v;
  v.label = format + "/" + std::to_string(width) + "/library";
  v.format = format;
  v.width = width;
  v.implementation = "library";
  v.timed_loop = [format, width](benchmark::State& state) { library_loop(state, format, width, 1); };
  v.counted_run = [format, width](size_t n) {
    const std::vector<double>& values = datetimes();
    n = std::min(n, values.size());
    library_array column(world().library, format.c_str(), width, n);
    column(values.data(), std::min<size_t>(n, 1000), 1);  // warm outside the counted stretch
    counted_values_through_library(column, values.data(), n);
  };
  v.text_of = [format, width](double x, std::string& text) {
    char out[kMaxWidth];
    std::memset(out, '~', sizeof out);
    int32_t status = -1;
    const bool ok = kelv_format(world().library, format.c_str(), width, KELV_UNIT_HOST_SECONDS, x, out,
                                static_cast<size_t>(width), &status) == KELV_OK;
    text.assign(out, static_cast<size_t>(width));
    return ok && status == RC_OK && out[width] == '~';
  };
  variants().push_back(std::move(v));
}

template <typename Make>
void add_variant(const std::string& format, int width, const std::string& implementation,
                 Make make) {
  variant v;
  v.label = format + "/" + std::to_string(width) + "/" + implementation;
  v.format = format;
  v.width = width;
  v.implementation = implementation;
  v.timed_loop = [make](benchmark::State& state) { timed_loop(state, make); };
  v.counted_run = [make](size_t n) { counted_run(make, n); };
  v.text_of = [make, width](double x, std::string& text) {
    auto formatter = make();
    char out[kMaxWidth];
    std::memset(out, '~', sizeof out);
    bool ok = true;
    if constexpr (std::is_same_v<decltype(formatter(x, out)), int32_t>) {
      ok = formatter(x, out) == RC_OK && formatter.record().outlen == width;
    } else {
      formatter(x, out);
    }
    text.assign(out, static_cast<size_t>(width));
    return ok && out[width] == '~';
  };
  variants().push_back(std::move(v));
}

template <typename Formatter>
void add_library_variant(const std::string& format, const std::string& implementation) {
  add_variant(format, Formatter::kWidth, implementation, [] { return Formatter{}; });
}

void add_module_variant(const std::string& format, int width) {
  const format_function function = find_function(format);
  add_variant(format, width, "module",
              [function, width] { return module_formatter(function, width); });
}

// A width of each band of the layouts: DTWKDATX shows the weekday alone up
// to 14 (abbreviated up to 8) and a date from 15, whose year, weekday and
// month are written out in full from 17, 23 and 29; DTDATE adds the year
// from 7 and a leading blank at 6 and 8.
void register_variants() {
  for (int width : {3, 8, 14, 15, 17, 23, 29, 37}) add_module_variant("DTWKDATX", width);
  for (int width : {5, 6, 7, 8, 9}) add_module_variant("DTDATE", width);
  add_library_variant<strftime_weekday_date>("DTWKDATX", "strftime");
  add_library_variant<strftime_date>("DTDATE", "strftime");
#if KELV_BENCH_HAVE_FMT
  add_library_variant<fmt_weekday_date>("DTWKDATX", "fmt");
  add_library_variant<fmt_date>("DTDATE", "fmt");
#endif
  add_library_variant<floor_weekday_date>("DTWKDATX", "floor");
  add_library_variant<floor_date>("DTDATE", "floor");
  add_variant("DTWKDATX", limit_weekday_date::kWidth, "limit",
              [] { return limit_weekday_date{host_routines(world().host)}; });
  add_variant("DTDATE", limit_date::kWidth, "limit", [] { return limit_date{host_routines(world().host)}; });
  add_library_array_variant("DTWKDATX", 29);
  add_library_array_variant("DTDATE", 7);
}

const variant* find_variant(const std::string& label) {
  for (const variant& v : variants()) {
    if (v.label == label) return &v;
  }
  return nullptr;
}

// Every variant (or only the one labelled `only`) against the module of its
// format and width, on values spread over the whole sample; the modules
// themselves must succeed and write exactly their field.
bool texts_agree(const std::string& only) {
  const std::vector<double>& values = datetimes();
  const size_t step = values.size() > kCheckedValues ? values.size() / kCheckedValues : 1;
  bool agree = true;
  for (const variant& v : variants()) {
    if (!only.empty() && v.label != only) continue;
    const variant* reference = find_variant(v.format + "/" + std::to_string(v.width) + "/module");
    for (size_t i = 0; i < values.size() && agree; i += step) {
      std::string text;
      std::string expected;
      if (!v.text_of(values[i], text) || !reference->text_of(values[i], expected) || text != expected) {
        std::fprintf(stderr, "%s: value %.0f gives \"%s\", the module \"%s\"\n", v.label.c_str(),
                     values[i], text.c_str(), expected.c_str());
        agree = false;
      }
    }
  }
  return agree;
}

std::vector<int> thread_counts() {
  std::vector<int> counts = {1, 2, 4, 8};
  const int hardware = static_cast<int>(std::thread::hardware_concurrency());
  while (!counts.empty() && counts.back() > hardware && hardware > 0) counts.pop_back();
  if (hardware > counts.back()) counts.push_back(hardware);
  return counts;
}

void register_benchmarks() {
  for (const variant& v : variants()) {
    benchmark::RegisterBenchmark(v.label.c_str(), v.timed_loop);
  }
  // Throughput against threads, for the goal widths of the modules and the floor.
  const std::vector<int> counts = thread_counts();
  for (const char* label : {"DTWKDATX/29/module", "DTDATE/7/module", "DTWKDATX/29/floor", "DTDATE/7/floor"}) {
    benchmark::internal::Benchmark* b =
        benchmark::RegisterBenchmark(("scaling/" + std::string(label)).c_str(), find_variant(label)->timed_loop);
    for (int count : counts) b->Threads(count);
    b->UseRealTime();
  }
  // The library's own threads sharing one array call: the process's CPU
  // time, as the threads are the library's.
  for (const char* label : {"DTWKDATX/29/library", "DTDATE/7/library"}) {
    const variant* v = find_variant(label);
    for (int count : counts) {
      const auto threads = static_cast<unsigned>(count);
      const std::string format = v->format;
      const int width = v->width;
      benchmark::RegisterBenchmark(("scaling/" + std::string(label) + "/threads:" + std::to_string(count)).c_str(),
                                   [format, width, threads](benchmark::State& state) {
                                     library_loop(state, format, width, threads);
                                   })
          ->MeasureProcessCPUTime()
          ->UseRealTime();
    }
  }
}

bool take_option(const char* arg, const char* name, std::string& value) {
  const size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
  value = arg + n + 1;
  return true;
}

}  // namespace

int run(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  size_t values = kDefaultValues;
  std::string counted;
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    std::string value;
    if (take_option(argv[i], "--values", value)) {
      values = std::strtoull(value.c_str(), nullptr, 10);
    } else if (take_option(argv[i], "--instructions", value)) {
      counted = value;
    } else if (std::strcmp(argv[i], "--list") == 0) {
      list = true;
    } else {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (values == 0) {
    std::fprintf(stderr, "--values must be at least 1\n");
    return 2;
  }
  datetimes() = make_datetimes(values);
  world().kelvanor = load("kelvanor.so");
  world().kelvamit = load("kelvamit.so");
  world().library = open_library();
  register_variants();

  if (list) {
    for (const variant& v : variants()) std::printf("%s\n", v.label.c_str());
    return 0;
  }
  const variant* v = counted.empty() ? nullptr : find_variant(counted);
  if (!counted.empty() && v == nullptr) {
    std::fprintf(stderr, "no variant %s (see --list)\n", counted.c_str());
    return 2;
  }
  if (!texts_agree(counted)) return 1;
  if (v != nullptr) {
    v->counted_run(values);
    return 0;
  }
  register_benchmarks();
  benchmark::AddCustomContext("values", std::to_string(values));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench

int main(int argc, char** argv) { return bench::run(argc, argv); }
