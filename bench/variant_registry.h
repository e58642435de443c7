// Every variant of the benchmark under one label ("DTWKDATX/29/module"):
// how to time it, how to run it for an instruction count, and the text it
// makes of a value, so that the checks, the timing and the counts all
// iterate over the same list.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

struct variant {
  std::string label;     // format/width/implementation
  std::string format;    // DTWKDATX or DTDATE
  int width;
  std::string implementation;  // module, strftime, fmt or floor
  std::function<void(benchmark::State&)> timed_loop;
  std::function<void(size_t values)> counted_run;
  // The field's text for one value; false when the variant reports a failure.
  std::function<bool(double x, std::string& text)> text_of;
};

std::vector<variant>& variants();

}  // namespace bench
