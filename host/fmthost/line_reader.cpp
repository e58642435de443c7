#include "host/fmthost/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fmthost {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr size_t kByteOrderMarkSize = sizeof kByteOrderMark - 1;
// The start of an overlong line kept for its message: more than a
// message quotes, so that the quote shows it was cut.
constexpr size_t kKeptStart = 64;

// True when a read of fd would wait (nothing to read yet and no end of
// input either), or when that cannot be told. A regular file never waits.
bool read_would_wait(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) <= 0;
}

}  // namespace

line_reader::line_reader(int fd, std::function<bool()> before_wait)
    : fd_(fd), before_wait_(std::move(before_wait)), buffer_(kLongestLine + 1) {}

line_reader::status line_reader::finish(std::string_view text, input_line& out) {
  ++number_;
  if (overlong_) {
    overlong_ = false;
    out = {overlong_start_, number_, true};
  } else {
    out = {text, number_, false};
  }
  return status::line;
}

bool line_reader::read_more() {
  if (overlong_) {
    start_ = end_ = 0;  // nothing of an overlong line is kept past its start
  } else {
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
    if (end_ == buffer_.size()) {  // no newline within the longest line
      overlong_ = true;
      overlong_start_.assign(buffer_.data(), kKeptStart);
      end_ = 0;
    }
  }
  if (before_wait_ && read_would_wait(fd_) && !before_wait_()) {
    eof_ = true;
    return true;
  }
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = errno;
      return false;
    }
    if (n == 0) eof_ = true;
    end_ += static_cast<size_t>(n);
    return true;
  }
}

line_reader::status line_reader::next(input_line& out) {
  for (;;) {
    char* const base = buffer_.data();
    if (at_start_) {
      const size_t seen = std::min(end_, kByteOrderMarkSize);
      if (std::memcmp(base, kByteOrderMark, seen) != 0 || (eof_ && seen < kByteOrderMarkSize)) {
        at_start_ = false;
      } else if (seen == kByteOrderMarkSize) {
        start_ = kByteOrderMarkSize;
        at_start_ = false;
      }
    }
    if (!at_start_) {
      if (const void* nl = std::memchr(base + start_, '\n', end_ - start_)) {
        const size_t length = static_cast<size_t>(static_cast<const char*>(nl) - (base + start_));
        const std::string_view text(base + start_, length);
        start_ += length + 1;
        return finish(text, out);
      }
      if (eof_) {
        if (start_ == end_ && !overlong_) return status::end;
        const std::string_view text(base + start_, end_ - start_);  // a last line without its newline
        start_ = end_;
        return finish(text, out);
      }
    }
    if (!read_more()) return status::error;
  }
}

}  // namespace fmthost
