// Records as fmthost's column mode splits them, from any bytes: the fields
// cover the record in order, parted by one delimiter each; a CSV fault is
// the one the byte-by-byte follower of a record's tail finds; and every
// text written as a CSV field reads back as it was.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "host/fmthost/record_fields.h"

namespace {

using fmthost::csv_fault;
using fmthost::record_layout;

[[noreturn]] void fail(const std::string& record, const char* why) {
  std::fprintf(stderr, "record \"%s\" (%zu bytes): %s\n", record.c_str(), record.size(), why);
  std::abort();
}

void check_split(const std::string& record, char delimiter, bool csv, size_t through) {
  record_layout layout;
  fmthost::split_record(record, delimiter, csv, through, layout);
  if (layout.fields.empty()) fail(record, "no field");
  size_t at = 0;
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    const fmthost::field_bounds b = layout.fields[i];
    if (b.begin != at || b.end < b.begin || b.end > record.size()) fail(record, "fields do not follow each other");
    at = b.end + 1;
    const bool last = i + 1 == layout.fields.size();
    if (!last && record[b.end] != delimiter) fail(record, "a field ends elsewhere than at a delimiter");
  }
  if ((layout.fault == csv_fault::none) != (layout.fault_field == 0)) fail(record, "a fault without its field");
  if (layout.fault != csv_fault::none && layout.fault_field != layout.fields.size()) {
    fail(record, "fields after the fault");
  }
  if (!csv) {
    if (layout.fault != csv_fault::none) fail(record, "a plain record with a CSV fault");
    return;
  }
  const bool whole = layout.fault == csv_fault::none;
  if (whole && layout.fields.back().end != record.size()) fail(record, "a CSV record split short");
  fmthost::csv_tail tail(delimiter);
  tail.feed(record);
  // The split stops at a fault after a closing quote; the tail goes on.
  if (layout.fault == csv_fault::text_after_quote) {
    if (!tail.faulty()) fail(record, "the tail missed a fault");
    return;
  }
  if (tail.open() != (layout.fault == csv_fault::open_quote)) fail(record, "split and tail differ on an open quote");
  if (whole && tail.faulty()) fail(record, "the tail found a fault the split did not");
}

void check_round_trip(const std::string& text, char delimiter) {
  const std::string field = fmthost::csv_field(text, delimiter);
  const std::string record = std::string(1, delimiter) + field + std::string(1, delimiter);  // between two empty fields
  record_layout layout;
  fmthost::split_record(record, delimiter, true, 0, layout);
  if (layout.fault != csv_fault::none || layout.fields.size() != 3) fail(record, "a written field breaks its record");
  const fmthost::field_bounds b = layout.fields[1];
  if (fmthost::field_text(record.substr(b.begin, b.end - b.begin), true) != text) {
    fail(record, "a written field reads back otherwise");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kelv_fuzz::fuzz_input in(data, size);
  const uint8_t mode = in.byte();
  char delimiter = static_cast<char>(in.byte());
  // A quote, a carriage return or a newline never parts CSV fields.
  if (delimiter == '"' || delimiter == '\r' || delimiter == '\n') delimiter = ',';
  const std::string text = in.text(200);
  if (mode & 1) {
    check_round_trip(text, delimiter);
  } else {
    check_split(text, delimiter, (mode & 2) != 0, static_cast<size_t>(mode >> 2) + 1);
  }
  return 0;
}
