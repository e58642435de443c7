// fmthost format FORMAT [VALUE...]: one field a line, for the values given
// or, without any, for each line of the input files or standard input;
// with --field, for one field of each line, the rest of it kept.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/fmthost/commands.h"
#include "host/fmthost/field_formatter.h"
#include "host/fmthost/line_reader.h"
#include "host/fmthost/output_buffer.h"
#include "host/fmthost/record_fields.h"
#include "host/fmthost/status_messages.h"
#include "host/fmthost/value_parser.h"

namespace fmthost {
namespace {

constexpr char kPlaceholder = '?';  // a bad value's field: WIDTH of these
constexpr char kStandardInput[] = "-";
constexpr char kDefaultDelimiter = '\t';
constexpr char kCsvDelimiter = ',';

std::string_view trimmed(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Where a value came from: "value 3", "line 3", "FILE, line 3", "line 3,
// field 2". Put into words only for a message, so that a good value costs
// no text.
struct place {
  std::string_view file;  // empty when no file is named
  const char* kind;       // "value" or "line"
  uint64_t number;
  size_t field = 0;       // 0 for the whole line

  std::string text() const {
    std::string t = file.empty() ? std::string() : std::string(file) + ", ";
    t += std::string(kind) + " " + std::to_string(number);
    if (field != 0) t += ", field " + std::to_string(field);
    return t;
  }
};

// Which field of a line is formatted, and how the fields are told apart;
// number 0 formats the whole line.
struct column_choice {
  size_t number = 0;
  char delimiter = kDefaultDelimiter;
  bool csv = false;
  bool header = false;  // each input's first line, or CSV record, is written as it is
};

// Every value or line gives one output line: its field or, for a bad
// value, the placeholder (unless bad values are dropped), so that output
// line n always belongs to input line n. Once the output cannot be
// written, nothing more is done: stopped() is then true.
class value_stream {
 public:
  value_stream(const chosen_format& format, int32_t width, bool drop_bad, plain_numbers numbers,
               column_choice column, field_display& display, output_buffer& out)
      : format_(format),
        width_(width),
        formatter_(format, width),
        placeholder_(static_cast<size_t>(width), kPlaceholder),
        drop_bad_(drop_bad),
        numbers_(numbers),
        column_(column),
        display_(display),
        out_(out) {}

  bool stopped() const { return out_.failed(); }
  bool failed() const { return failed_; }

  // One VALUE of the command line, or a whole line of input.
  void value(std::string_view text, const place& where) {
    if (const std::string why = format_value(text); !why.empty()) return bad(where, text, why);
    out_.append(display_.shown(formatter_.field()));
    out_.put('\n');
  }

  // Each line of fd, read to its end or until the output fails; name is
  // the file's for messages, empty for standard input without -f. False
  // when the input cannot be read.
  bool lines(int fd, const std::string& name) {
    line_reader reader(fd, [this] { return out_.flush(); });
    header_left_ = column_.header;
    std::string record;        // a CSV record whose quoted field spans lines
    uint64_t record_line = 0;  // the line it starts on
    input_line line;
    while (!stopped()) {
      const line_reader::status s = reader.next(line);
      if (s == line_reader::status::error) {
        report("cannot read " + (name.empty() ? std::string("standard input") : name) + ": " +
               std::strerror(reader.error()));
        return false;
      }
      if (s == line_reader::status::end) break;
      const place where{name, "line", line.number};
      if (line.overlong) {
        if (!record.empty()) keep_record(record, {name, "line", record_line});
        record.clear();
        bad(where, line.text, "the line is longer than " + std::to_string(kLongestLine) + " bytes");
        continue;
      }
      if (!column_.csv || (record.empty() && !csv_record_is_open(line.text, column_.delimiter))) {
        one_line(line.text, where);
        continue;
      }
      if (record.empty()) record_line = line.number;
      record.append(line.text);
      if (!csv_record_is_open(record, column_.delimiter)) {
        one_line(record, {name, "line", record_line});
        record.clear();
      } else if (record.size() >= kLongestLine) {
        keep_record(record, {name, "line", record_line});
        record.clear();
      } else {
        record.push_back('\n');
      }
    }
    // A record still open at the end is refused for its missing quote.
    if (!record.empty() && !stopped()) {
      record.pop_back();
      one_line(record, {name, "line", record_line});
    }
    return true;
  }

 private:
  // Formats text into formatter_.field(); the reason it cannot, else "".
  std::string format_value(std::string_view text) {
    const parsed_value v = parse_value(trimmed(text), numbers_);
    if (!v.ok) return v.error;
    const int32_t status = formatter_.call(v.value);
    if (status != RC_OK && status != RC_OUT_OF_RANGE) return status_message(status, format_.info, std::to_string(width_), 0);
    return {};
  }

  void one_line(std::string_view line, const place& where) {
    if (header_left_) {
      header_left_ = false;
      out_.append(line);
      out_.put('\n');
      return;
    }
    if (column_.number == 0) return value(line, where);
    // The fields end before a carriage return of a CRLF line, which stays.
    const bool crlf = line.ends_with('\r');
    const std::string_view body = crlf ? line.substr(0, line.size() - 1) : line;
    const located_field f = column_.csv ? locate_csv_field(body, column_.delimiter, column_.number)
                                        : locate_plain_field(body, column_.delimiter, column_.number);
    if (!f.found) {
      const std::string why = !f.problem.empty() ? "not a CSV record: " + f.problem
                                                 : "no field " + std::to_string(column_.number) +
                                                       " (the line has " + std::to_string(f.count) + ")";
      if (!announce_bad(where, line, why)) return;
      out_.append(line);
      out_.put('\n');
      return;
    }
    const std::string why = format_value(f.value);
    if (!why.empty() && !announce_bad({where.file, where.kind, where.number, column_.number}, f.value, why)) return;
    out_.append(body.substr(0, f.begin));
    if (!why.empty()) {
      out_.append(placeholder_);
    } else if (column_.csv) {
      out_.append(csv_field(display_.shown(formatter_.field()), column_.delimiter));
    } else {
      out_.append(display_.shown(formatter_.field()));
    }
    out_.append(line.substr(f.end));
    out_.put('\n');
  }

  // Reports a bad value or line; false when nothing is to be written for
  // it (it is dropped, or the output has failed).
  bool announce_bad(const place& where, std::string_view text, const std::string& why) {
    // What came before goes out first: a reader sees the message after
    // the lines before it, and an output that fails is found before more
    // messages are written.
    if (!out_.flush()) return false;
    report(where.text() + ": " + quoted(text) + ": " + why);
    failed_ = true;
    return !drop_bad_;
  }

  // A CSV record that grew too long, or was cut by an overlong line: its
  // lines are written as they were, so that the lines after it keep their
  // places.
  void keep_record(std::string_view record, const place& where) {
    if (!announce_bad(where, record, "the record is longer than " + std::to_string(kLongestLine) + " bytes")) return;
    out_.append(record);
    if (!record.ends_with('\n')) out_.put('\n');
  }

  void bad(const place& where, std::string_view text, const std::string& why) {
    if (!announce_bad(where, text, why)) return;
    out_.append(placeholder_);
    out_.put('\n');
  }

  const chosen_format& format_;
  int32_t width_;
  field_formatter formatter_;
  std::string placeholder_;
  bool drop_bad_;
  plain_numbers numbers_;
  column_choice column_;
  field_display& display_;
  output_buffer& out_;
  bool failed_ = false;
  bool header_left_ = false;  // the input's header line is still to come
};

// A hint for VALUE arguments that read like options: after the FORMAT
// every word is a value, so an option there was meant to stand before it.
std::string options_hint(const command_line& cl) {
  for (size_t i = 1; i < cl.arguments.size(); ++i) {
    const std::string& a = cl.arguments[i];
    if (a.size() >= 2 && a[0] == '-' && ((a[1] >= 'a' && a[1] <= 'z') || a[1] == '-')) {
      return " (" + quoted(a) + " comes after the FORMAT, where every word is a VALUE: options stand before it)";
    }
  }
  return {};
}

// The column options, checked; kExitOk or the status of the refusal.
int choose_column(const command_line& cl, column_choice& column) {
  if ((cl.field || cl.header) && cl.arguments.size() > 1) {
    return report(std::string(cl.field ? "--field" : "--header") + " reads lines of input, not VALUE arguments" +
                  options_hint(cl)),
           kExitUsage;
  }
  column.header = cl.header;
  if (!cl.field) {
    if (cl.delimiter || cl.csv) return report("--delimiter and --csv need --field N"), kExitUsage;
    return kExitOk;
  }
  column.number = static_cast<size_t>(*cl.field);
  column.csv = cl.csv;
  column.delimiter = cl.delimiter.value_or(cl.csv ? kCsvDelimiter : kDefaultDelimiter);
  if (column.csv && (column.delimiter == '"' || column.delimiter == '\r')) {
    return report("delimiter " + quoted(std::string_view(&column.delimiter, 1)) + " cannot part CSV fields"),
           kExitUsage;
  }
  return kExitOk;
}

// Each input file in turn; false when one could not be read (the others
// are still read).
bool stream_files(const std::vector<std::string>& files, value_stream& stream) {
  bool all_read = true;
  for (const std::string& file : files) {
    if (stream.stopped()) break;
    if (file == kStandardInput) {
      all_read &= stream.lines(STDIN_FILENO, "standard input");
      continue;
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      report("cannot open " + file + ": " + std::strerror(errno));
      all_read = false;
      continue;
    }
    all_read &= stream.lines(fd, file);
    ::close(fd);
  }
  return all_read;
}

}  // namespace

int run_format(const command_line& cl) {
  constexpr uint32_t kTakes = kOptionWidth | kOptionModule | kOptionNames | kOptionUnix | kOptionDropBadLines |
                              kOptionFile | kOptionField | kOptionDelimiter | kOptionCsv | kOptionHeader;
  if (int rc = reject_options(cl, "format", kTakes); rc != kExitOk) return rc;
  if (cl.arguments.empty()) return report("format needs a FORMAT (try: fmthost format --help)"), kExitUsage;
  if (!cl.files.empty() && cl.arguments.size() > 1) {
    return report("format takes VALUEs or input files (-f), not both" + options_hint(cl)), kExitUsage;
  }
  column_choice column;
  if (int rc = choose_column(cl, column); rc != kExitOk) return rc;

  module_set set;
  chosen_format format;
  field_display display;
  if (int rc = open_format(cl, cl.arguments[0], set, format, display); rc != kExitOk) return rc;

  const int32_t width = cl.width.value_or(format.info.default_width);
  // A width the format refuses is refused for every value: say so once.
  field_formatter probe(format, width);
  if (const int32_t status = probe.call(0.0); refuses_record(status) || status == kLibraryRefused) {
    report(status_message(status, format.info, cl.width ? cl.width_text : std::to_string(width), 0));
    return kExitUsage;
  }

  output_buffer out(STDOUT_FILENO);
  value_stream stream(format, width, cl.drop_bad_lines, cl.numbers, column, display, out);
  bool input_read = true;
  if (cl.arguments.size() > 1) {
    for (size_t i = 1; i < cl.arguments.size() && !stream.stopped(); ++i) {
      stream.value(cl.arguments[i], {{}, "value", i});
    }
  } else if (!cl.files.empty()) {
    input_read = stream_files(cl.files, stream);
  } else {
    input_read = stream.lines(STDIN_FILENO, "");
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
