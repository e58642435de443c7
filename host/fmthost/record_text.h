// Record fields shown as text: fixed-size character fields, byte runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fmthost {

// The characters before the first NUL of a field of size bytes, quoted;
// " (+ bytes after the NUL)" when the rest of the field is not all NUL.
std::string fixed_text(const char* field, size_t size);
// True when the field holds text (no NUL) followed by NULs only, with the
// text exactly length characters long.
bool is_padded_text(const char* field, size_t size, size_t length);
// "00 00 FF FF"
std::string hex_bytes(const uint8_t* bytes, size_t size);
bool all_zero(const void* bytes, size_t size);
// Where a field lies in its record: "bytes 28 to 31".
std::string byte_span(size_t offset, size_t size);
// "0x2006"
std::string hex_number(uint64_t n);

}  // namespace fmthost
