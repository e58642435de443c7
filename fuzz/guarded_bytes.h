// A run of bytes between two runs of canary bytes. Under AddressSanitizer
// the canaries are also poisoned, so that a read of them is caught as well
// as a write; without it the canaries still show every write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELV_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KELV_FUZZ_ASAN 1
#endif

#ifdef KELV_FUZZ_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace kelv_fuzz {

class guarded_bytes {
 public:
  static constexpr size_t kGuard = 32;
  static constexpr unsigned char kCanary = 0xA5;

  guarded_bytes(size_t size, unsigned char fill) : size_(size), bytes_(2 * kGuard + size, kCanary) {
    std::memset(data(), fill, size_);
    poison(true);
  }
  ~guarded_bytes() { poison(false); }
  guarded_bytes(const guarded_bytes&) = delete;
  guarded_bytes& operator=(const guarded_bytes&) = delete;

  unsigned char* data() { return bytes_.data() + kGuard; }
  const unsigned char* data() const { return bytes_.data() + kGuard; }
  size_t size() const { return size_; }

  bool guards_intact() {
    poison(false);
    bool intact = true;
    for (size_t i = 0; i < kGuard; ++i) {
      intact = intact && bytes_[i] == kCanary && bytes_[kGuard + size_ + i] == kCanary;
    }
    poison(true);
    return intact;
  }

 private:
  void poison([[maybe_unused]] bool on) {
#ifdef KELV_FUZZ_ASAN
    unsigned char* front = bytes_.data();
    unsigned char* back = bytes_.data() + kGuard + size_;
    if (on) {
      ASAN_POISON_MEMORY_REGION(front, kGuard);
      ASAN_POISON_MEMORY_REGION(back, kGuard);
    } else {
      ASAN_UNPOISON_MEMORY_REGION(front, kGuard);
      ASAN_UNPOISON_MEMORY_REGION(back, kGuard);
    }
#endif
  }

  size_t size_;
  std::vector<unsigned char> bytes_;
};

}  // namespace kelv_fuzz
