// The lines of one input, read in blocks from a descriptor. A line is
// read whole up to a limit (its newline not counted); of a longer one,
// next() gives the first limit bytes, and rest() the others, piece by
// piece, for those who write it on. A UTF-8 byte-order mark in front of the
// first line is skipped; a UTF-16 one is told.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fmthost {

struct input_line {
  std::string_view text;  // without its newline; valid until the next call
  uint64_t number;        // 1 for the first line
  bool overlong;          // text is then the line's first limit bytes only
};

class line_reader {
 public:
  // before_wait, when given, runs before a read that would wait for input
  // (a terminal or a pipe with nothing in it yet), never for a file; when
  // it returns false, nothing more is read, as at the input's end.
  line_reader(int fd, size_t limit, std::function<bool()> before_wait = {});

  enum class status { line, end, error };
  // The next line; error with error() set when the input cannot be read.
  // The rest of an overlong line that rest() did not take is passed over.
  status next(input_line& out);
  // The next piece of the overlong line next() gave last, after the bytes
  // given before; false once its newline (or the input's end) is reached,
  // or when it cannot be read (next() then says so).
  bool rest(std::string_view& piece);
  int error() const { return error_; }
  // True when the input starts with a UTF-16 byte-order mark.
  bool utf16() const { return utf16_; }

 private:
  status finish(std::string_view text, bool overlong, input_line& out);
  bool read_more();  // false on a read error; sets eof_ at the end or when told to stop

  int fd_;
  size_t limit_;
  std::function<bool()> before_wait_;
  std::vector<char> buffer_;  // one byte more than the longest line, for its newline
  size_t start_ = 0;          // the next line's first byte
  size_t end_ = 0;            // one past the last byte read
  bool eof_ = false;
  bool at_start_ = true;      // the byte-order mark is still to be looked for
  bool in_rest_ = false;      // the rest of an overlong line is still to come
  bool utf16_ = false;
  uint64_t number_ = 0;
  int error_ = 0;
};

}  // namespace fmthost
