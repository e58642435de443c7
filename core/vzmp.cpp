// vzmp: copy a text into a field and pad it with blanks.
#include "core/field_fill.h"
#include "core/field_text.h"

void vzmp(const char* source, int32_t source_len, char* dest, int32_t dest_len) {
  // Negative lengths act as 0: a negative destination gets nothing.
  if (dest_len <= 0) return;
  const int32_t copied = source_len <= 0 ? 0 : (source_len < dest_len ? source_len : dest_len);
  // memmove: source and destination may overlap. The fill below touches
  // only destination bytes past the copy, which no longer need the source.
  if (copied > 0) __builtin_memmove(dest, source, static_cast<unsigned>(copied));
  if (copied < dest_len) {
    __builtin_memset(dest + copied, core::FIELD_BLANK, static_cast<unsigned>(dest_len - copied));
  }
}
