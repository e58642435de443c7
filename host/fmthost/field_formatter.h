// One format at one width: builds the call record for each value, calls
// the format function and keeps the field it wrote.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "kelv/host_interface.h"
#include "host/loader/module_loader.h"

namespace fmthost {

// Widths above this are refused without a call, so that no field buffer
// of absurd size is ever made.
inline constexpr int32_t kMaxFieldWidth = 4096;

class field_formatter {
 public:
  field_formatter(const host::format_entry& format, int32_t width);

  // Calls the format with FMT_VALIDATE and 0 decimals, as a host does.
  // Widths outside 1..kMaxFieldWidth give RC_WIDTH_LOW or RC_WIDTH_HIGH
  // without a call.
  int32_t call(double value);
  std::string_view field() const { return {field_.data(), field_.size()}; }

 private:
  const host::format_entry& format_;
  int32_t width_;
  std::vector<char> field_;
};

}  // namespace fmthost
