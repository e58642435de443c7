// Shared test fixture: one reference host with both modules loaded, and
// output fields with guard bytes on both sides.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/fmtctx.h"
#include "frame/host_records.h"
#include "host/loader/module_loader.h"
#include "host/refhost/reference_host.h"

namespace kelv_test {

// Both modules, loaded once per test process through one reference host.
struct module_world {
  host::reference_host host;
  std::unique_ptr<host::loaded_module> kelvanor;
  std::unique_ptr<host::loaded_module> kelvamit;

  module_world() {
    kelvanor = load("kelvanor.so");
    kelvamit = load("kelvamit.so");
  }

  std::unique_ptr<host::loaded_module> load(const char* file) {
    const std::string path = host::build_module_dir() + "/" + file;
    host::load_result result = host::load_module(path, host);
    if (!result.module) {
      std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), result.error.c_str());
      std::abort();
    }
    return std::move(result.module);
  }
};

inline module_world& world() {
  static module_world instance;
  return instance;
}

// Restores the host's default names and routines when a test ends, so
// that a hostile host in one test never leaks into the next.
struct host_restorer {
  ~host_restorer() {
    world().host.use_names(host::english_names());
    world().host.restore_routines();
  }
};

// An output field of `width` bytes between two runs of guard bytes. Every
// byte starts as kUnwritten so that a test sees exactly what was written.
class guarded_field {
 public:
  static constexpr size_t kGuard = 32;
  static constexpr char kCanary = '\xA5';
  static constexpr char kUnwritten = '\x7E';

  explicit guarded_field(int width)
      : width_(width), bytes_(2 * kGuard + (width > 0 ? static_cast<size_t>(width) : 0), kCanary) {
    std::memset(out(), kUnwritten, size());
  }

  char* out() { return bytes_.data() + kGuard; }
  size_t size() const { return width_ > 0 ? static_cast<size_t>(width_) : 0; }
  std::string text() const { return std::string(bytes_.data() + kGuard, size()); }

  bool guards_intact() const {
    for (size_t i = 0; i < kGuard; ++i) {
      if (bytes_[i] != kCanary || bytes_[kGuard + size() + i] != kCanary) return false;
    }
    return true;
  }

  // True when no byte of the field was written.
  bool untouched() const { return text() == std::string(size(), kUnwritten); }

 private:
  int width_;
  std::vector<char> bytes_;
};

inline constexpr int32_t kOutlenUnset = -7777;

// A host-filled record: the host's own bytes carry a pattern that no
// module may change; outlen starts at kOutlenUnset.
inline fmtctx make_record(double* value, guarded_field& field, int32_t width, int32_t decimals = 0,
                          uint8_t flags = FMT_VALIDATE) {
  fmtctx ctx;
  std::memset(&ctx, 0x5C, sizeof ctx);
  ctx.width = width;
  ctx.decimals = decimals;
  ctx.value = value;
  ctx.out = field.out();
  ctx.width2 = width;
  ctx.outlen = kOutlenUnset;
  ctx.flags = flags;
  return ctx;
}

// Copies of the host's bytes of a record, to check none was changed.
inline bool host_bytes_equal(const fmtctx& a, const fmtctx& b) {
  return std::memcmp(a.host16, b.host16, sizeof a.host16) == 0 &&
         std::memcmp(a.host40, b.host40, sizeof a.host40) == 0 &&
         std::memcmp(a.host57, b.host57, sizeof a.host57) == 0 && a.width2 == b.width2;
}

inline uint64_t bits_of(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// Shows blanks as '_' in failure messages; never compared.
inline std::string visible(std::string text) {
  for (char& c : text) {
    if (c == ' ') c = '_';
  }
  return text;
}

// Byte-exact comparison of a field with its expected text; the failure
// message shows both with their blanks made readable.
inline ::testing::AssertionResult fields_equal(const char* actual_expr, const char* expected_expr,
                                               const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual_expr << " is '" << visible(actual) << "' (" << actual.size()
                                       << " bytes), " << expected_expr << " is '" << visible(expected) << "' ("
                                       << expected.size() << " bytes); '_' shows a blank";
}

using format_call = int32_t (*)(fmtctx*);

struct call_outcome {
  int32_t status;
  std::string text;
  int32_t outlen;
  bool all_written;  // every byte of the field was written
  bool untouched;    // no byte of the field was written
};

// One call of a format or layout function with a host-filled record around
// a guarded field. Checks what holds on every path: nothing written outside
// the field, the record's other fields and the host's bytes as they were,
// the caller's value bit for bit. Fields of absurd widths are cut to 64
// bytes; a function that wrote them would run into the guard bytes.
inline call_outcome call_checked(format_call f, double value, int32_t width, int32_t decimals = 0,
                                 uint8_t flags = FMT_VALIDATE) {
  guarded_field field(width < 64 ? width : 64);
  double v = value;
  const uint64_t before = bits_of(v);
  fmtctx ctx = make_record(&v, field, width, decimals, flags);
  const fmtctx original = ctx;
  call_outcome o;
  o.status = f(&ctx);
  o.text = field.text();
  o.outlen = ctx.outlen;
  o.untouched = field.untouched();
  o.all_written = o.text.find(guarded_field::kUnwritten) == std::string::npos;
  EXPECT_TRUE(field.guards_intact()) << "written outside the field, width " << width;
  EXPECT_TRUE(host_bytes_equal(ctx, original)) << "host bytes of the record changed";
  EXPECT_EQ(ctx.width, width);
  EXPECT_EQ(ctx.decimals, decimals);
  EXPECT_EQ(ctx.value, &v);
  EXPECT_EQ(ctx.out, field.out());
  EXPECT_EQ(ctx.flags, flags);
  EXPECT_EQ(bits_of(v), before) << "the caller's value changed";
  return o;
}

// Widths 0 or less show nothing.
inline std::string stars(int32_t width) { return std::string(width > 0 ? static_cast<size_t>(width) : 0, '*'); }

// Seconds from the host's day 0 to the start of `day`.
inline constexpr double kSecondsPerDay = 86400.0;
inline double seconds_of_day(int64_t day) { return static_cast<double>(day) * kSecondsPerDay; }

// Days from the host's day 0 (1 January 1960) back to the Unix epoch.
inline constexpr int64_t kUnixEpochDay = 3653;

// Day number of a proleptic Gregorian date, counted from 1 January 1960:
// written independently of the host's calendar, with which it agrees for
// years below 4000.
inline int64_t gregorian_day(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;                                  // [0, 399]
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;  // [0, 365]
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;           // [0, 146096]
  return era * 146097 + doe - 719468 + kUnixEpochDay;  // days from 1970, then from 1960
}

// The host's table as the module finds it, by the same walk from the gcb.
inline const uint8_t** name_table_of(host::reference_host& h) {
  const auto word = [](const void* base, size_t offset) {
    const uint8_t* w;
    std::memcpy(&w, static_cast<const uint8_t*>(base) + offset, sizeof w);
    return w;
  };
  const uint8_t* b2 = word(word(h.gcb(), GCB_WALK_START), WALK_B1_TO_B2);
  for (const uint8_t* link = word(b2, WALK_B2_TO_FIRST); link != nullptr;) {
    const uint8_t* node = word(link, WALK_LINK_TO_NODE);
    if (node == nullptr) break;
    const uint8_t* table = word(word(word(node, WALK_NODE_TO_A), WALK_A_TO_B), WALK_B_TO_TABLE);
    if (table != nullptr) return reinterpret_cast<const uint8_t**>(const_cast<uint8_t*>(table));
    link = word(node, WALK_NODE_NEXT);
  }
  return nullptr;
}

}  // namespace kelv_test

#define EXPECT_FIELD(actual, expected) EXPECT_PRED_FORMAT2(::kelv_test::fields_equal, actual, expected)
