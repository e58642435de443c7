// A format's widths: what its registered item tells the host and what its
// own checks accept, given once per format so the two cannot drift apart.
#pragma once

#include <cstdint>

namespace frame {

struct format_widths {
  int16_t min_width;
  int16_t max_width;
  int16_t default_width;
};

// The host shows a format's default width, so it must be one it accepts.
constexpr bool widths_are_ordered(format_widths widths) {
  return widths.min_width <= widths.default_width && widths.default_width <= widths.max_width;
}

}  // namespace frame
