// The lines of one input, read in blocks from a descriptor. A line is
// at most kLongestLine bytes (its newline not counted); a longer one is
// one overlong line, of which only its start is kept for the message. A
// UTF-8 byte-order mark in front of the first line is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fmthost {

inline constexpr size_t kLongestLine = 65536;

struct input_line {
  std::string_view text;  // without its newline; valid until the next call
  uint64_t number;        // 1 for the first line
  bool overlong;          // text is then the line's start only
};

class line_reader {
 public:
  // before_wait, when given, runs before a read that would wait for input
  // (a terminal or a pipe with nothing in it yet), never for a file; when
  // it returns false, nothing more is read, as at the input's end.
  explicit line_reader(int fd, std::function<bool()> before_wait = {});

  enum class status { line, end, error };
  // The next line; error with error() set when the input cannot be read.
  status next(input_line& out);
  int error() const { return error_; }

 private:
  status finish(std::string_view text, input_line& out);
  bool read_more();  // false on a read error; sets eof_ at the end or when told to stop

  int fd_;
  std::function<bool()> before_wait_;
  std::vector<char> buffer_;  // one byte more than the longest line, for its newline
  size_t start_ = 0;          // the next line's first byte
  size_t end_ = 0;            // one past the last byte read
  bool eof_ = false;
  bool at_start_ = true;      // the byte-order mark is still to be looked for
  bool overlong_ = false;     // the rest of an overlong line is being skipped
  std::string overlong_start_;
  uint64_t number_ = 0;
  int error_ = 0;
};

}  // namespace fmthost
