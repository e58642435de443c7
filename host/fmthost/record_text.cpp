/*
 * Turns fixed-size fields, byte runs and numbers into text to show, with all_zero judging the
 * padding behind a field's text.
 */
#include "host/fmthost/record_text.h"

#include <cstdio>
#include <string_view>

#include "host/fmthost/quoted_text.h"

namespace fmthost {

std::string fixed_text(const char* field, size_t size) {
  size_t length = 0;
  while (length < size && field[length] != '\0') ++length;
  // A field filled to its last byte has no NUL; length is then size, and all_zero over 0 bytes is
  // true, so no note is added.
  std::string shown = quoted(std::string_view(field, length));
  if (!all_zero(field + length, size - length)) shown += " (+ bytes after the NUL)";
  return shown;
}

bool is_padded_text(const char* field, size_t size, size_t length) {
  // Must come first: size - length below would wrap round for a longer length.
  if (length > size) return false;
  for (size_t i = 0; i < length; ++i) {
    if (field[i] == '\0') return false;
  }
  return all_zero(field + length, size - length);
}

std::string hex_bytes(const uint8_t* bytes, size_t size) {
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
    if (i) out += ' ';
    out += hex;
  }
  return out;
}

bool all_zero(const void* bytes, size_t size) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < size; ++i) {
    if (b[i] != 0) return false;
  }
  return true;
}

// The end is inclusive, so size must be at least 1: offset 28 with size 4 gives "bytes 28 to 31".
std::string byte_span(size_t offset, size_t size) {
  return "bytes " + std::to_string(offset) + " to " + std::to_string(offset + size - 1);
}

std::string hex_number(uint64_t n) {
  char hex[24];
  std::snprintf(hex, sizeof hex, "0x%llX", static_cast<unsigned long long>(n));
  return hex;
}

}  // namespace fmthost
