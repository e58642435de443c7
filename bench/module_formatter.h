// A module's format function called as the host calls it: one record per
// formatter (so per thread), filled once, with the value in a cell of the
// formatter's own, since DTDATE writes into the caller's double while it runs.
#pragma once

#include <cstdint>
#include <cstring>

#include "kelv/host_interface.h"

namespace bench {

class module_formatter {
 public:
  module_formatter(format_function function, int32_t width) : function_(function) {
    std::memset(&record_, 0, sizeof record_);
    record_.width = width;
    record_.width2 = width;
    record_.flags = FMT_VALIDATE;
    record_.value = &cell_;
  }

  int32_t operator()(double x, char* out) {
    cell_ = x;
    record_.out = out;
    return function_(&record_);
  }

  const fmtctx& record() const { return record_; }

 private:
  format_function function_;
  fmtctx record_;
  double cell_ = 0;
};

}  // namespace bench
