// One field of a line of delimited text: plain (every delimiter ends a
// field) or CSV as RFC 4180 writes it (a field in double quotes may hold
// delimiters, newlines and doubled quotes).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fmthost {

struct located_field {
  bool found = false;
  size_t begin = 0;      // the field's bytes in the record, quotes included
  size_t end = 0;
  std::string value;     // the field's text, its quotes undone
  size_t count = 0;      // the record's fields, when the field is not there
  std::string problem;   // why the record is no CSV record, else empty
};

// Field number (1 for the first) of a line whose fields every delimiter
// ends.
located_field locate_plain_field(std::string_view line, char delimiter, size_t number);

// Field number of a CSV record. A quote inside an unquoted field is taken
// as it is; a quoted field must end at its closing quote.
located_field locate_csv_field(std::string_view record, char delimiter, size_t number);

// True when the record ends inside a quoted field, so that its newline
// belongs to the field and the record goes on on the next line.
bool csv_record_is_open(std::string_view record, char delimiter);

// The text as a CSV field: in double quotes, its quotes doubled, when it
// holds the delimiter, a quote, a carriage return or a newline; else as it is.
std::string csv_field(std::string_view text, char delimiter);

}  // namespace fmthost
