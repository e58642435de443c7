/*
 * Reads a descriptor in blocks into one buffer of limit + 1 bytes and hands out lines as views
 * into it. next() looks for a newline between start_ and end_ and calls read_more() when it needs
 * more bytes; read_more() moves the unread bytes to the front, which is why earlier views do not
 * outlive the next call. An overlong line sets in_rest_, and its remaining bytes go out through
 * rest() or are dropped by next(). eof_ and error_ are never cleared, so the end or an error is
 * told again by later calls.
 */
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
constexpr char kUtf16LittleMark[] = "\xFF\xFE";
constexpr char kUtf16BigMark[] = "\xFE\xFF";
constexpr size_t kUtf16MarkSize = 2;

// True when a read of fd would wait (nothing to read yet and no end of
// input either), or when that cannot be told. A regular file never waits.
bool read_would_wait(int fd) {
  // With a timeout of 0, poll answers at once: 0 means nothing yet, -1 that it cannot tell. A
  // closed pipe counts as ready, since the read then meets the end.
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) <= 0;
}

}  // namespace

line_reader::line_reader(int fd, size_t limit, std::function<bool()> before_wait)
    : fd_(fd), limit_(limit), before_wait_(std::move(before_wait)), buffer_(limit + 1) {}

line_reader::status line_reader::finish(std::string_view text, bool overlong, input_line& out) {
  out = {text, ++number_, overlong};
  return status::line;
}

bool line_reader::read_more() {
  std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
  end_ -= start_;
  start_ = 0;
  // Being told to stop returns true with eof_ set, so next() still gives the bytes already read as
  // a last line.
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

bool line_reader::rest(std::string_view& piece) {
  while (in_rest_) {
    char* const base = buffer_.data();
    if (start_ < end_) {
      if (const void* nl = std::memchr(base + start_, '\n', end_ - start_)) {
        const size_t length = static_cast<size_t>(static_cast<const char*>(nl) - (base + start_));
        piece = {base + start_, length};
        start_ += length + 1;
        in_rest_ = false;
        return true;
      }
      // No newline in sight: all that is buffered goes out, and in_rest_ stays set for the next
      // call.
      piece = {base + start_, end_ - start_};
      start_ = end_;
      return true;
    }
    if (eof_ || error_ != 0 || !read_more()) in_rest_ = false;
  }
  return false;
}

line_reader::status line_reader::next(input_line& out) {
  if (in_rest_) {
    for (std::string_view skipped; rest(skipped);) {
    }
  }
  if (error_ != 0) return status::error;
  for (;;) {
    char* const base = buffer_.data();
    if (at_start_) {
      // The mark may arrive in parts: after a lone EF, seen is 1 and matches, so the loop reads
      // on. If the input ends after EF BB, those two bytes are text of the first line.
      const size_t seen = std::min(end_, kByteOrderMarkSize);
      if (end_ >= kUtf16MarkSize && (std::memcmp(base, kUtf16LittleMark, kUtf16MarkSize) == 0 ||
                                     std::memcmp(base, kUtf16BigMark, kUtf16MarkSize) == 0)) {
        utf16_ = true;
        at_start_ = false;
      } else if (std::memcmp(base, kByteOrderMark, seen) != 0 || (eof_ && seen < kByteOrderMarkSize)) {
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
        return finish(text, false, out);
      }
      // With limit 4, an unread "abcde" gives "abcd" and leaves "e" to rest(), while "abcd" and
      // its newline fit the buffer and were taken whole above.
      if (end_ - start_ > limit_) {  // no newline within the limit
        const std::string_view text(base + start_, limit_);
        start_ += limit_;
        in_rest_ = true;
        return finish(text, true, out);
      }
      if (eof_) {
        if (start_ == end_) return status::end;
        const std::string_view text(base + start_, end_ - start_);  // a last line without its newline
        start_ = end_;
        return finish(text, false, out);
      }
    }
    if (!read_more()) return status::error;
  }
}

}  // namespace fmthost
