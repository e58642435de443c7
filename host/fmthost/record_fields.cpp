/*
 * Splits a delimited record into byte ranges, turns a range into its text and writes text back as
 * a field. split_record works on offsets and copies no bytes; field_text then undoes the quotes of
 * a range found without a fault. csv_tail applies the same quote rules byte by byte, for a record
 * that comes in pieces.
 */
#include "host/fmthost/record_fields.h"

#include <cstring>

namespace fmthost {
namespace {

constexpr char kQuote = '"';

// Where the next delimiter at or after at is, or the record's end.
size_t field_end(std::string_view record, char delimiter, size_t at) {
  const void* found = std::memchr(record.data() + at, delimiter, record.size() - at);
  return found ? static_cast<size_t>(static_cast<const char*>(found) - record.data()) : record.size();
}

}  // namespace

const char* csv_fault_text(csv_fault fault) {
  switch (fault) {
    case csv_fault::open_quote: return "a quoted field has no closing quote";
    case csv_fault::text_after_quote: return "a quoted field goes on after its closing quote";
    case csv_fault::none: break;
  }
  return "";
}

void split_record(std::string_view record, char delimiter, bool csv, size_t through, record_layout& out) {
  out.fields.clear();
  out.fault = csv_fault::none;
  out.fault_field = 0;
  // A record without quotes has no quoted field: every delimiter ends one.
  if (csv && std::memchr(record.data(), kQuote, record.size()) == nullptr) {
    // The plain scan finds the same fields here; through is lifted because a CSV record is split
    // to its end whichever field is wanted.
    csv = false;
    through = static_cast<size_t>(-1);
  }
  size_t at = 0;
  for (;;) {
    const size_t begin = at;
    if (csv && at < record.size() && record[at] == kQuote) {
      ++at;
      for (;;) {
        const void* q = std::memchr(record.data() + at, kQuote, record.size() - at);
        if (q == nullptr) {
          // The open field takes the rest of the record, and the count after the push is its
          // number from 1.
          out.fields.push_back({begin, record.size()});
          out.fault = csv_fault::open_quote;
          out.fault_field = out.fields.size();
          return;
        }
        at = static_cast<size_t>(static_cast<const char*>(q) - record.data()) + 1;
        // A quote followed by another is data, else it closes the field: "a""b",c gives the ranges
        // 0 to 6 and 7 to 8, ends excluded.
        if (at < record.size() && record[at] == kQuote) {
          ++at;  // a doubled quote
        } else {
          break;  // past the closing quote
        }
      }
      if (at < record.size() && record[at] != delimiter) {
        out.fields.push_back({begin, field_end(record, delimiter, at)});
        out.fault = csv_fault::text_after_quote;
        out.fault_field = out.fields.size();
        return;
      }
    } else {
      at = field_end(record, delimiter, at);
    }
    out.fields.push_back({begin, at});
    // Tested before stepping over the delimiter, so that "a," gives a second, empty field at 2 to
    // 2; an empty record gives one empty field.
    if (at >= record.size() || (!csv && out.fields.size() >= through)) return;
    ++at;  // the delimiter: another field follows, if only an empty one
  }
}

std::string field_text(std::string_view raw, bool csv) {
  if (!csv || raw.size() < 2 || raw.front() != kQuote) return std::string(raw);
  std::string text;
  text.reserve(raw.size() - 2);
  // Skips the opening quote and takes the last byte as the closing one: "a""b" becomes a"b.
  for (size_t i = 1; i + 1 < raw.size(); ++i) {
    text += raw[i];
    if (raw[i] == kQuote) ++i;  // the second of a doubled quote
  }
  return text;
}

bool csv_needs_quotes(std::string_view text, char delimiter) {
  for (char c : text) {
    if (c == kQuote || c == delimiter || c == '\r' || c == '\n') return true;
  }
  return false;
}

std::string csv_field(std::string_view text, char delimiter) {
  if (!csv_needs_quotes(text, delimiter)) return std::string(text);
  std::string out(1, kQuote);
  for (char c : text) {
    if (c == kQuote) out += kQuote;
    out += c;
  }
  out += kQuote;
  return out;
}

// The state is kept between calls, so a doubled quote may be split between two pieces.
void csv_tail::feed(std::string_view bytes) {
  for (char c : bytes) {
    switch (state_) {
      case field_start: state_ = c == kQuote ? in_quotes : c == delimiter_ ? field_start : unquoted; break;
      case unquoted:
        if (c == delimiter_) state_ = field_start;
        break;
      case in_quotes:
        if (c == kQuote) state_ = quote_in_quotes;
        break;
      // Only the next byte tells whether the quote closed the field; if none comes, open() is
      // false and the field counts as closed.
      case quote_in_quotes:
        if (c == kQuote) {
          state_ = in_quotes;
        } else if (c == delimiter_) {
          state_ = field_start;
        } else {
          faulty_ = true;
          state_ = unquoted;
        }
        break;
    }
  }
}

}  // namespace fmthost
