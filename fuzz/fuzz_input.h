// Reads a fuzz input front to back. Past the end every read gives zero
// bytes, so that every input, the empty one included, is a valid case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace kelv_fuzz {

class fuzz_input {
 public:
  fuzz_input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  bool flag() { return (byte() & 1) != 0; }

  // sizeof(T) bytes, little-endian, zero-filled past the end.
  template <typename T>
  T bits() {
    unsigned char raw[sizeof(T)] = {};
    for (size_t i = 0; i < sizeof(T) && pos_ < size_; ++i) raw[i] = data_[pos_++];
    T value;
    std::memcpy(&value, raw, sizeof value);
    return value;
  }

  // A number in [low, high], from one byte.
  int32_t small(int32_t low, int32_t high) {
    const uint32_t span = static_cast<uint32_t>(high - low) + 1;
    return low + static_cast<int32_t>(byte() % span);
  }

  // A length byte, taken modulo max_length + 1, then that many bytes.
  std::string text(size_t max_length) {
    const size_t length = byte() % (max_length + 1);
    std::string out;
    for (size_t i = 0; i < length && pos_ < size_; ++i) out.push_back(static_cast<char>(data_[pos_++]));
    return out;
  }

  size_t remaining() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace kelv_fuzz
