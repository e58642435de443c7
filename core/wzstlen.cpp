// wzstlen: length of a NUL-terminated word from the host.
#include <cstring>

#include "core/field_text.h"

int32_t wzstlen(const char* text) {
  if (text == nullptr) return 0;
  const size_t n = std::strlen(text);
  // A length beyond int32 cannot be reported; the largest one stands for it.
  return n > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(n);
}
