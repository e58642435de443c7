// The fields of a line of delimited text: plain (every delimiter ends a
// field) or CSV as RFC 4180 writes it (a field in double quotes may hold
// delimiters, newlines and doubled quotes).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fmthost {

// What keeps a CSV record from being one.
enum class csv_fault {
  none,
  open_quote,        // the record ends inside a quoted field: it may go on on the next line
  text_after_quote,  // a quoted field goes on after its closing quote
};

// Why, in words: "a quoted field has no closing quote".
const char* csv_fault_text(csv_fault fault);

// A field's bytes in the record, its quotes included.
struct field_bounds {
  size_t begin;
  size_t end;
};

struct record_layout {
  std::vector<field_bounds> fields;  // in order, the first at [0]
  csv_fault fault = csv_fault::none;
  size_t fault_field = 0;            // 1 for the first; 0 without a fault
};

// The fields of record into out (its vector keeps its storage from record
// to record). A plain record is split up to field through only, enough
// to find that one; a CSV record wholly, so that a fault anywhere in it is
// found. A quote inside an unquoted CSV field is taken as it is.
void split_record(std::string_view record, char delimiter, bool csv, size_t through, record_layout& out);

// A field's text: raw as it is, or, when it is a quoted CSV field, its
// quotes undone.
std::string field_text(std::string_view raw, bool csv);

// True when the text is to be written in quotes as a CSV field.
bool csv_needs_quotes(std::string_view text, char delimiter);

// The text as a CSV field: in double quotes, its quotes doubled, when it
// holds the delimiter, a quote, a carriage return or a newline; else as it is.
std::string csv_field(std::string_view text, char delimiter);

// Follows a CSV record past the bytes split_record saw, a piece at a time,
// as the unread rest of an overlong line comes: whether it ends inside a
// quoted field and whether a quoted field went on after its closing quote.
class csv_tail {
 public:
  // Starts at the start of a field; feed it that field's bytes read so far.
  explicit csv_tail(char delimiter) : delimiter_(delimiter) {}
  void feed(std::string_view bytes);
  bool open() const { return state_ == in_quotes; }  // the record goes on after the line
  bool faulty() const { return faulty_; }             // text after a closing quote was seen

 private:
  enum state { field_start, unquoted, in_quotes, quote_in_quotes };
  char delimiter_;
  state state_ = field_start;
  bool faulty_ = false;
};

}  // namespace fmthost
