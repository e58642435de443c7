// wzstpos: first position of a character in a field.
#include <cstring>

#include "core/field_text.h"

int32_t wzstpos(const char* field, int32_t len, int32_t ch) {
  if (field == nullptr || len <= 0) return -1;
  // memchr compares as unsigned char, on the low 8 bits of ch; NULs are ordinary bytes.
  const void* hit = std::memchr(field, ch & 0xFF, static_cast<size_t>(len));
  return hit == nullptr ? -1 : static_cast<int32_t>(static_cast<const char*>(hit) - field);
}
