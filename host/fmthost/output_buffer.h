// Buffered writes to a file descriptor: one write per full buffer or per
// flush, never a write per line, so that streaming millions of fields
// costs little more than the format calls.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace fmthost {

class output_buffer {
 public:
  explicit output_buffer(int fd, size_t capacity = 1 << 16);
  ~output_buffer();  // flushes
  output_buffer(const output_buffer&) = delete;
  output_buffer& operator=(const output_buffer&) = delete;

  void append(std::string_view text);
  void put(char c) {
    if (used_ == bytes_.size()) flush();
    bytes_[used_++] = c;
  }
  // Writes what is buffered; false once any write failed.
  bool flush();
  bool failed() const { return failed_; }
  bool empty() const { return used_ == 0; }  // nothing waits to be written
  int error() const { return error_; }  // errno of the failed write

 private:
  int fd_;
  std::vector<char> bytes_;
  size_t used_ = 0;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace fmthost
