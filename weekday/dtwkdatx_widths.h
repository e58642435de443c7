// DTWKDATX's widths: what the registered item tells the host and what the
// checks of zfmdtwk and of the weekday layouts under it enforce.
#pragma once

#include <cstdint>

namespace weekday {

struct format_widths {
  int16_t min_width;
  int16_t max_width;
  int16_t default_width;
};

inline constexpr format_widths DTWKDATX_WIDTHS = {3, 37, 29};
static_assert(DTWKDATX_WIDTHS.min_width <= DTWKDATX_WIDTHS.default_width &&
              DTWKDATX_WIDTHS.default_width <= DTWKDATX_WIDTHS.max_width);

// The layouts accept decimals up to one less than the widest field; the
// format function, registered for whole days, none.
inline constexpr int32_t LAYOUT_MAX_DECIMALS = 36;
inline constexpr int32_t FORMAT_MAX_DECIMALS = 0;

}  // namespace weekday
