/*
 * Gathers bytes in a block of fixed size and writes them out when it is full or flushed. The first
 * write error is kept, and later flushes discard their bytes without writing.
 */
#include "host/fmthost/output_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace fmthost {

output_buffer::output_buffer(int fd, size_t capacity) : fd_(fd), bytes_(capacity) {}

output_buffer::~output_buffer() { flush(); }

void output_buffer::append(std::string_view text) {
  // With capacity 8 and 6 bytes used, a 5-byte text is copied as 2, then 3 after a flush.
  while (!text.empty()) {
    if (used_ == bytes_.size()) flush();
    const size_t n = std::min(text.size(), bytes_.size() - used_);
    std::memcpy(bytes_.data() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

bool output_buffer::flush() {
  size_t done = 0;
  while (done < used_ && !failed_) {
    // write() may take fewer bytes than asked, so the loop goes on from done.
    const ssize_t n = ::write(fd_, bytes_.data() + done, used_ - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      error_ = errno;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  used_ = 0;  // after a failure the rest is dropped: the reader is gone
  return !failed_;
}

}  // namespace fmthost
