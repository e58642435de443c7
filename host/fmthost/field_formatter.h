// One format at one width, through the host's library: calls the format
// for each value and keeps the field it wrote.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "kelv/host_interface.h"
#include "kelv/kelv.h"

namespace fmthost {

// The format a command names, as the host's modules register it.
struct chosen_format {
  const kelv_host* host;
  kelv_format_info info;
};

// What call() answers when the library refuses a format found in the host
// at one of its own widths, which it has no reason to: no status of the
// registered formats. kelv_errmsg() then says why.
inline constexpr int32_t kLibraryRefused = INT32_MIN;

class field_formatter {
 public:
  field_formatter(const chosen_format& format, int32_t width);
  ~field_formatter() { kelv_formatter_close(bound_); }
  field_formatter(const field_formatter&) = delete;
  field_formatter& operator=(const field_formatter&) = delete;

  // The module's status for value, called as a host calls it
  // (FMT_VALIDATE, 0 decimals); a width outside the format's own gives
  // RC_WIDTH_LOW or RC_WIDTH_HIGH without a call.
  int32_t call(double value);
  std::string_view field() const { return {field_.data(), field_.size()}; }

 private:
  const chosen_format& format_;
  int32_t width_;
  kelv_formatter* bound_ = nullptr;  // null for a width outside the format's, or when refused
  std::vector<char> field_;
};

}  // namespace fmthost
