// DTWKDATX's widths: what the registered item tells the host and what the
// checks of zfmdtwk and of the weekday layouts under it enforce.
#pragma once

#include <cstdint>

#include "frame/format_widths.h"

namespace weekday {

inline constexpr frame::format_widths DTWKDATX_WIDTHS = {3, 37, 29};
static_assert(frame::widths_are_ordered(DTWKDATX_WIDTHS));

// The layouts accept decimals up to one less than the widest field; the
// format function, registered for whole days, none.
inline constexpr int32_t LAYOUT_MAX_DECIMALS = 36;
inline constexpr int32_t FORMAT_MAX_DECIMALS = 0;

}  // namespace weekday
