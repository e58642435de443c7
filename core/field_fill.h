// Whole-field fills shared by the guard and the layouts.
#pragma once

#include <cstdint>

namespace core {

inline constexpr char FIELD_BLANK = ' ';
inline constexpr char FIELD_STAR = '*';  // a value that cannot be shown

// Writes `width` stars at `field`; writes nothing for a width of 0 or less.
inline void fill_stars(char* field, int32_t width) {
  if (width > 0) __builtin_memset(field, FIELD_STAR, static_cast<unsigned>(width));
}

}  // namespace core
