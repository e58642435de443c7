// A format's own width check and field: widths just outside its limits
// refused untouched, its minimum, default and maximum filled exactly.
#include <cstring>
#include <vector>

#include "kelv/host_interface.h"
#include "host/fmthost/check/module_checks.h"

namespace fmthost {
namespace {

// One call of a format with a field between guard bytes.
struct probe_call {
  int32_t status;
  bool untouched;   // no byte of the field written
  bool full;        // every byte of the field written
  bool guards;      // nothing written around the field
  int32_t outlen;
  bool value_kept;  // the caller's double holds its bits again
};

probe_call call_format(format_function function, int32_t width, int32_t decimals, double value) {
  constexpr size_t kGuard = 16;
  constexpr char kUnwritten = '\x7E';
  constexpr char kCanary = '\xA5';
  const size_t size = width > 0 ? static_cast<size_t>(width) : 0;
  std::vector<char> bytes(2 * kGuard + size, kCanary);
  std::memset(bytes.data() + kGuard, kUnwritten, size);
  // A byte may legitimately be written as kUnwritten ('~'); a value of day
  // 0 never shows one.
  double cell = value;
  fmtctx ctx;
  std::memset(&ctx, 0, sizeof ctx);
  ctx.width = width;
  ctx.decimals = decimals;
  ctx.value = &cell;
  ctx.out = bytes.data() + kGuard;
  ctx.width2 = width;
  ctx.outlen = -1;
  ctx.flags = FMT_VALIDATE;
  probe_call r{};
  r.status = function(&ctx);
  r.untouched = r.full = true;
  for (size_t i = 0; i < size; ++i) {
    const bool written = bytes[kGuard + i] != kUnwritten;
    r.untouched &= !written;
    r.full &= written;
  }
  r.guards = true;
  for (size_t i = 0; i < kGuard; ++i) r.guards &= bytes[i] == kCanary && bytes[kGuard + size + i] == kCanary;
  r.outlen = ctx.outlen;
  r.value_kept = std::memcmp(&cell, &value, sizeof value) == 0 && ctx.value == &cell;
  return r;
}

}  // namespace

void check_format(const module_under_check& m, const host::format_entry& f, check_list& checks) {
  m.channel().phase("format " + f.name + "'s function");
  std::vector<std::string> problems;
  const struct {
    int32_t width, decimals, expected;
    const char* what;
  } refusals[] = {
      {f.min_width - 1, 0, RC_WIDTH_LOW, "below the minimum"},
      {f.max_width + 1, 0, RC_WIDTH_HIGH, "above the maximum"},
      {f.default_width, -1, RC_DEC_LOW, "negative decimals"},
      {f.default_width, 1, RC_DEC_HIGH, "1 decimal"},
  };
  for (const auto& r : refusals) {
    const probe_call c = call_format(f.function, r.width, r.decimals, 0.0);
    if (c.status != r.expected || !c.untouched || !c.guards || c.outlen != -1) {
      problems.push_back("width " + std::to_string(r.width) + " decimals " + std::to_string(r.decimals) + " (" + r.what +
                         ") not refused untouched");
    }
  }
  for (const int32_t width : {static_cast<int32_t>(f.min_width), static_cast<int32_t>(f.default_width),
                              static_cast<int32_t>(f.max_width)}) {
    const probe_call c = call_format(f.function, width, 0, 0.0);
    if (c.status != RC_OK || !c.full || !c.guards || c.outlen != width || !c.value_kept) {
      problems.push_back("width " + std::to_string(width) + " did not give exactly " + std::to_string(width) +
                         " characters with RC_OK and the value kept");
    }
  }
  checks.add("format " + f.name + ": width limits and field", problems.empty(),
             problems.empty() ? "refuses widths " + std::to_string(f.min_width - 1) + " and " +
                                    std::to_string(f.max_width + 1) + ", fills widths " +
                                    std::to_string(f.min_width) + " to " + std::to_string(f.max_width)
                              : joined(problems));
}

}  // namespace fmthost
