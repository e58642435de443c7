// Fixed-width field text utilities. A field is an address and a signed
// length; it is not NUL-terminated and only 0x20 counts as a blank.
#pragma once

#include <cstdint>

extern "C" {

// Copies min(source_len, dest_len) bytes and fills the rest with blanks;
// exactly dest_len bytes are written. Overlap is allowed.
void vzmp(const char* source, int32_t source_len, char* dest, int32_t dest_len);

// Writes value right-aligned in decimal; RC_NUM_OVERFLOW and stars when
// it does not fit. Exactly width bytes are written.
int32_t wzclchr(int64_t value, char* field, int32_t width);

// Justifies the field's text: mode 'L'/'l' left, 'R'/'r' right,
// 'C'/'c' centre, anything else keeps it. Reports text length and start.
void wzstjls(char* field, int32_t len, int32_t mode, int32_t* text_len, int32_t* text_start);

// Bytes before the first NUL; 0 for null.
int32_t wzstlen(const char* text);

// Index of the first byte equal to ch among the first len bytes, or -1.
int32_t wzstpos(const char* field, int32_t len, int32_t ch);

}  // extern "C"
