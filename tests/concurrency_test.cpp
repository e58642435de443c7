// Both modules formatting at once on many threads: every field equals the
// one a single thread produced for the same value and width, and each
// call leaves its own record and value as it found them.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <latch>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/module_fixture.h"

namespace {

using kelv_test::guarded_field;
using kelv_test::world;

// Sizes the start latch as well as the thread list; with fewer threads than the latch expects, the
// ones started would wait forever.
constexpr int kThreads = 12;
constexpr int kRounds = 3;

struct format_case {
  format_function function;
  int32_t width;
  double value;
};

struct formatted {
  int32_t status;
  std::string field;
  bool record_intact;  // guards, value bits, value address, outlen, host's bytes
};

// The field, the value and the record are locals of this call, so concurrent calls meet only in
// the module and the host behind it. A field that differs from the single-threaded one then points
// to state shared there.
formatted format_once(const format_case& c) {
  guarded_field field(c.width);
  double value = c.value;
  // The bits are kept because a NaN compares unequal to itself and 0.0 equals -0.0; comparing
  // doubles would misjudge both.
  const uint64_t bits = kelv_test::bits_of(value);
  fmtctx ctx = kelv_test::make_record(&value, field, c.width);
  const fmtctx before = ctx;
  formatted r;
  r.status = c.function(&ctx);
  r.field = field.text();
  // A missing value's outlen is whatever the host's routine left there.
  r.record_intact = field.guards_intact() && kelv_test::bits_of(value) == bits && ctx.value == &value &&
                    (std::isnan(c.value) || ctx.outlen == c.width) && kelv_test::host_bytes_equal(before, ctx);
  return r;
}

// Values across the supported range and past both ends, a missing value,
// the infinities and both zeros, each at every width of its format.
std::vector<format_case> all_cases() {
  std::vector<double> values = {0.0,
                                -0.0,
                                -1.0,
                                86399.0,
                                86400.0,
                                -11928470400.0,
                                -11928470401.0,
                                569318630399.0,
                                569318630400.0,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
  // Steps through the day range in 65 strides, from day -138061 to day 6564595.
  for (int64_t day = -138061; day < 6589336; day += 104729) {
    // The remainder keeps the sign of day, so 86400 is added before halving to get a second within
    // the day. Day -138061 leaves -51661, then 34739, then 17369.5 seconds; the results stay
    // between 0.5 and 86399.5.
    values.push_back(kelv_test::seconds_of_day(day) + static_cast<double>(day % 86400 + 86400) / 2);
  }
  std::vector<format_case> cases;
  for (const host::loaded_module* m : {world().kelvanor.get(), world().kelvamit.get()}) {
    const host::format_entry& format = m->formats().at(0);
    for (int32_t width = format.min_width; width <= format.max_width; ++width) {
      for (double v : values) cases.push_back({format.function, width, v});
    }
  }
  return cases;
}

TEST(Concurrency, ThreadsFormattingBothFormatsMatchOneThread) {
  const std::vector<format_case> cases = all_cases();
  std::vector<formatted> expected;
  // The reference results are made before a thread exists and are not changed afterwards, so the
  // threads read them without a lock.
  for (const format_case& c : cases) {
    expected.push_back(format_once(c));
    // A reference that already damaged its record would make the comparison below meaningless, so
    // the test stops here.
    ASSERT_TRUE(expected.back().record_intact) << c.width;
  }

  std::atomic<int> mismatches{0};
  std::mutex first_mutex;
  std::string first_mismatch;
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Captures t by value because the loop goes on changing it; the rest is captured by reference
    // and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      // Each thread walks the cases from its own offset, so that different
      // values, widths and both modules run side by side.
      const size_t n = cases.size();
      for (int round = 0; round < kRounds; ++round) {
        for (size_t k = 0; k < n; ++k) {
          const size_t i = (k * 7 + static_cast<size_t>(t) * (n / kThreads)) % n;
          const formatted got = format_once(cases[i]);
          if (got.status != expected[i].status || got.field != expected[i].field || !got.record_intact) {
            // fetch_add returns the count before the addition, so a single thread sees 0 and
            // writes the message; later mismatches are just counted.
            if (mismatches.fetch_add(1) == 0) {
              std::lock_guard<std::mutex> lock(first_mutex);
              first_mismatch = "width " + std::to_string(cases[i].width) + " value " +
                               std::to_string(cases[i].value) + ": '" + kelv_test::visible(got.field) +
                               "' expected '" + kelv_test::visible(expected[i].field) + "'";
            }
          }
        }
      }
    });
  }
  // Joining comes before first_mismatch is read, which makes that read free of a race without
  // taking the mutex.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0) << first_mismatch;
}

TEST(Concurrency, ThreadsRegisteringAndQueryingVersionsMatchOneThread) {
  // The item list and the function are compared by address, so a repeated request has to hand out
  // the same list and not an equal copy. The version is compared by its bytes.
  struct answers {
    const fmtitem* items;
    format_function function;
    unsigned char version[VERINFO_SIZE];
  };
  auto ask = [](const host::loaded_module& m) {
    // Zeroed first, so that version bytes the query might leave alone still compare equal in
    // memcmp.
    answers a{};
    auto* list = static_cast<fmtlist*>(m.entry()(REQUEST_FORMAT_LIST));
    auto* funcs = static_cast<fmtfuncs*>(m.entry()(REQUEST_FORMAT_FUNCTIONS));
    a.items = list ? list->items : nullptr;
    a.function = funcs ? funcs->functions[0] : nullptr;
    m.function<version_query>("tkvercn1")(a.version);
    return a;
  };
  const host::loaded_module* modules[2] = {world().kelvanor.get(), world().kelvamit.get()};
  const answers expected[2] = {ask(*modules[0]), ask(*modules[1])};

  std::atomic<int> mismatches{0};
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < 50; ++i) {
        // Neighbouring threads start on different modules and then alternate: thread 0 asks 0, 1,
        // 0 while thread 1 asks 1, 0, 1. Over 50 rounds a thread asks each module 25 times.
        const int which = (t + i) % 2;
        const answers got = ask(*modules[which]);
        if (got.items != expected[which].items || got.function != expected[which].function ||
            std::memcmp(got.version, expected[which].version, VERINFO_SIZE) != 0) {
          mismatches.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
