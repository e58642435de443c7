// The values of format, written as fields: VALUE arguments one by one, or
// the lines of an input, whole or with some of their fields formatted and
// the rest kept byte for byte. Every value or line gives one output line:
// its field or, for a bad value, the placeholder (unless bad values are
// dropped), so that output line n always belongs to input line n.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "host/fmthost/bad_value_tally.h"
#include "host/fmthost/command_line.h"
#include "host/fmthost/field_display.h"
#include "host/fmthost/field_formatter.h"
#include "host/fmthost/fit_watch.h"
#include "host/fmthost/line_reader.h"
#include "host/fmthost/output_buffer.h"
#include "host/fmthost/record_fields.h"

namespace fmthost {

// Which fields of a line are formatted, and how fields are told apart;
// without fields, the whole line is the value.
struct column_choice {
  std::vector<field_choice> fields;
  char delimiter = '\t';
  bool csv = false;
  bool header = false;  // each input's first line, or CSV record, is written as it is
  size_t line_limit = kDefaultLineLimit;
};

// Where a value came from: "value 3", "line 3", "FILE, line 3", "line 3,
// field 2". Put into words only for a message, so that a good value costs
// no text.
struct place {
  std::string_view file;  // empty when no file is named
  const char* kind;       // "value" or "line"
  uint64_t number;
  size_t field = 0;       // 0 for the whole line

  std::string text() const;
};

class value_stream {
 public:
  value_stream(const chosen_format& format, int32_t width, const command_line& cl, column_choice column,
               field_display& display, output_buffer& out);

  // True once nothing more is to be done: the output failed, or
  // --max-errors bad values were met.
  bool stopped() const { return out_.failed() || tally_.full(); }
  const bad_value_tally& tally() const { return tally_; }

  // One VALUE of the command line.
  void value(std::string_view text, const place& where);

  // Each line of fd, read to its end or until stopped(); name is the
  // file's for messages, empty for standard input without -f. False when
  // the input cannot be read, or its header lacks a field named.
  bool lines(int fd, const std::string& name);

 private:
  // A line read, or held back to be read again after a record that failed.
  struct held_line {
    std::string text;
    uint64_t number = 0;
    bool overlong = false;  // its rest is still in the reader
  };

  // Formats text into formatter_.field(); false, with the reason and its
  // kind, when it cannot.
  bool format_value(std::string_view text, bad_kind& kind, std::string& why);
  void whole_line(std::string_view text, const place& where, bool overlong);
  // A line, or a CSV record over several lines; split when layout_ holds
  // its fields already.
  void one_record(std::string_view line, const place& where, bool overlong, bool split);
  // A CSV record whose first line ends in a quoted field: joined with the
  // lines after it until it closes; when it does not, its first line is a
  // bad record and the lines after it are read again.
  void csv_record(const input_line& first_line, const std::string& name);
  void write_as_it_came(std::string_view line, bool overlong);
  bool choose_named_fields(std::string_view header, const place& where);
  // The next line to read: a held one, else the reader's; false at the
  // input's end or when it cannot be read.
  bool next_line(input_line& line);
  bool announce_bad(const place& where, std::string_view text, const std::string& why, bad_kind kind);
  void bad(const place& where, std::string_view text, const std::string& why, bad_kind kind);
  // Once a run: the first field that does not show its value whole.
  void note_fit(std::string_view text, const place& where);

  const chosen_format& format_;
  int32_t width_;
  field_formatter formatter_;
  std::string placeholder_;
  bool drop_bad_;
  plain_numbers numbers_;
  zone_offsets offsets_;
  column_choice column_;
  field_display& display_;
  output_buffer& out_;
  bad_value_tally tally_;
  fit_watch fit_;
  double last_value_ = 0;  // the value formatter_.field() shows

  // Per input.
  line_reader* reader_ = nullptr;
  bool header_left_ = false;           // the input's header line is still to come
  std::vector<size_t> wanted_;         // the fields formatted, ascending
  std::deque<held_line> held_;         // lines to be read again before the reader's
  held_line current_;                  // the held line being read
  bool input_failed_ = false;

  // Kept from line to line for their storage.
  record_layout layout_;
  std::string unquoted_;
  std::string why_;                    // a bad value's reason
  std::vector<std::string> shown_;     // each wanted field's text as written
};

}  // namespace fmthost
