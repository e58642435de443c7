// fmthost format [-w WIDTH] FORMAT [VALUE...]: one field a line, for the
// values given or, without any, for each line of standard input.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/fmthost/commands.h"
#include "host/fmthost/field_formatter.h"
#include "host/fmthost/output_buffer.h"
#include "host/fmthost/status_messages.h"
#include "host/fmthost/value_parser.h"

namespace fmthost {
namespace {

constexpr size_t kInputBuffer = 1 << 16;  // also the longest line read as a value
constexpr char kPlaceholder = '?';        // a bad value's line: WIDTH of these

// True when a read of fd would wait (nothing to read yet and no end of
// input either), or when that cannot be told. A regular file never waits.
bool read_would_wait(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) <= 0;
}

std::string_view trimmed(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Every value gives one output line, its field or, for a bad value, the
// placeholder (unless bad values are dropped), so that output line n
// always belongs to input line n.
class value_stream {
 public:
  value_stream(const host::format_entry& format, int32_t width, bool drop_bad, plain_numbers numbers,
               field_display& display, output_buffer& out)
      : format_(format),
        width_(width),
        formatter_(format, width),
        placeholder_(static_cast<size_t>(width), kPlaceholder),
        drop_bad_(drop_bad),
        numbers_(numbers),
        display_(display),
        out_(out) {}

  // Formats one value text; kind and number say which value it was ("line 3").
  void one(std::string_view text, const char* kind, uint64_t number) {
    const parsed_value v = parse_value(trimmed(text), numbers_);
    if (!v.ok) return bad(kind, number, text, v.error);
    const int32_t status = formatter_.call(v.value);
    if (status != RC_OK && status != RC_OUT_OF_RANGE) {
      return bad(kind, number, text, status_message(status, format_, std::to_string(width_), 0));
    }
    out_.append(display_.shown(formatter_.field()));
    out_.put('\n');
  }

  void bad(const char* kind, uint64_t number, std::string_view text, const std::string& why) {
    report(std::string(kind) + " " + std::to_string(number) + ": " + quoted(text) + ": " + why);
    failed_ = true;
    if (drop_bad_) return;
    out_.append(placeholder_);
    out_.put('\n');
  }

  // Each line of standard input, in blocks; a line longer than the buffer
  // is reported as one bad line, not split. What is formatted is written
  // out whenever the next read would wait, so that a reader at a terminal
  // or a pipe sees each field as soon as its line has come, while input
  // that is there already (a file) is answered in full buffers only.
  // False when standard input cannot be read.
  bool stream_stdin() {
    std::vector<char> buffer(kInputBuffer);
    size_t have = 0;
    uint64_t line = 0;
    bool overlong = false;
    auto finish_line = [&](std::string_view text) {
      ++line;
      if (overlong) {
        bad("line", line, text, "the line is longer than " + std::to_string(kInputBuffer) + " bytes");
        overlong = false;
      } else {
        one(text, "line", line);
      }
    };
    for (;;) {
      if (!out_.empty() && read_would_wait(STDIN_FILENO) && !out_.flush()) {
        return true;  // the reader is gone; the caller reports it
      }
      const ssize_t n = ::read(STDIN_FILENO, buffer.data() + have, buffer.size() - have);
      if (n < 0) {
        if (errno == EINTR) continue;
        report(std::string("cannot read standard input: ") + std::strerror(errno));
        return false;
      }
      if (n == 0) {
        if (have > 0 || overlong) finish_line({buffer.data(), have});
        return true;
      }
      have += static_cast<size_t>(n);
      size_t start = 0;
      while (const void* nl = std::memchr(buffer.data() + start, '\n', have - start)) {
        const size_t length = static_cast<size_t>(static_cast<const char*>(nl) - (buffer.data() + start));
        finish_line({buffer.data() + start, length});
        start += length + 1;
      }
      std::memmove(buffer.data(), buffer.data() + start, have - start);
      have -= start;
      if (have == buffer.size()) {
        overlong = true;  // keep only the start of the line for the message
        have = 0;
      }
    }
  }

  bool failed() const { return failed_; }

 private:
  const host::format_entry& format_;
  int32_t width_;
  field_formatter formatter_;
  std::string placeholder_;
  bool drop_bad_;
  plain_numbers numbers_;
  field_display& display_;
  output_buffer& out_;
  bool failed_ = false;
};

}  // namespace

int run_format(const command_line& cl) {
  if (int rc = reject_options(cl, "format", true, false, true, true); rc != kExitOk) return rc;
  if (cl.arguments.empty()) return report("format needs a FORMAT (try: fmthost format --help)"), kExitUsage;

  module_set set;
  const host::format_entry* format = nullptr;
  field_display display;
  if (int rc = open_format(cl, cl.arguments[0], set, format, display); rc != kExitOk) return rc;

  const int32_t width = cl.width.value_or(format->default_width);
  // A width the format refuses is refused for every value: say so once.
  field_formatter probe(*format, width);
  if (const int32_t status = probe.call(0.0); refuses_record(status)) {
    report(status_message(status, *format, cl.width ? cl.width_text : std::to_string(width), 0));
    return kExitUsage;
  }

  output_buffer out(STDOUT_FILENO);
  value_stream stream(*format, width, cl.drop_bad_lines, cl.numbers, display, out);
  bool input_read = true;
  if (cl.arguments.size() > 1) {
    for (size_t i = 1; i < cl.arguments.size(); ++i) stream.one(cl.arguments[i], "value", i);
  } else {
    input_read = stream.stream_stdin();
  }
  if (!out.flush()) {
    report(std::string("cannot write the output: ") + std::strerror(out.error()));
    return kExitUsage;
  }
  if (!input_read) return kExitUsage;
  // A module of the search path that did not load was reported: the
  // values were still done, with the modules that did.
  return stream.failed() || !set.skipped.empty() ? kExitFailed : kExitOk;
}

}  // namespace fmthost
