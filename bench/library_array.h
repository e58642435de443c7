// Formatting through the library: kelv_format_array over the whole sample
// at once into a column of fields with their statuses, as a program that
// links libkelv does, through a host of the library's own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kelv/kelv.h"

namespace bench {

class library_array {
 public:
  library_array(const kelv_host* host, const char* format, int width, size_t n)
      : host_(host), format_(format), width_(width), fields_(n * static_cast<size_t>(width)), statuses_(n) {}

  // Every value of values (n of them) into the column, on `threads` threads.
  void operator()(const double* values, size_t n, unsigned threads) {
    if (kelv_format_array(host_, format_, width_, KELV_UNIT_HOST_SECONDS, values, n, fields_.data(),
                          static_cast<size_t>(width_), statuses_.data(), threads) != KELV_OK) {
      std::fprintf(stderr, "kelv_bench: %s\n", kelv_errmsg());
      std::exit(2);
    }
  }

  const char* fields() const { return fields_.data(); }

 private:
  const kelv_host* host_;
  const char* format_;
  int width_;
  std::vector<char> fields_;
  std::vector<int32_t> statuses_;
};

}  // namespace bench
