#include "host/fmthost/record_fields.h"

#include <algorithm>

namespace fmthost {
namespace {

constexpr char kQuote = '"';

// Walks the CSV fields of record, calling each(begin, end, value) for
// each; the value is made for field number wanted alone (empty for the
// others). Stops early when each returns false. The result says how the
// walk ended.
enum class scan_end { done, stopped, open_quote, text_after_quote };

template <typename Each>
scan_end scan_csv(std::string_view record, char delimiter, size_t wanted, Each each) {
  size_t at = 0;
  for (size_t number = 1;; ++number) {
    const size_t begin = at;
    const bool keep = number == wanted;
    std::string value;
    if (at < record.size() && record[at] == kQuote) {
      ++at;
      for (;;) {
        const size_t quote = record.find(kQuote, at);
        if (quote == std::string_view::npos) return scan_end::open_quote;
        if (keep) value.append(record.substr(at, quote - at));
        if (quote + 1 < record.size() && record[quote + 1] == kQuote) {
          if (keep) value += kQuote;
          at = quote + 2;
        } else {
          at = quote + 1;  // past the closing quote
          break;
        }
      }
      if (at < record.size() && record[at] != delimiter) return scan_end::text_after_quote;
    } else {
      at = std::min(record.find(delimiter, at), record.size());
      if (keep) value.assign(record.substr(begin, at - begin));
    }
    if (!each(begin, at, std::move(value))) return scan_end::stopped;
    if (at >= record.size()) return scan_end::done;
    ++at;  // the delimiter: another field follows, if only an empty one
  }
}

}  // namespace

located_field locate_plain_field(std::string_view line, char delimiter, size_t number) {
  located_field f;
  size_t begin = 0;
  for (size_t field = 1;; ++field) {
    const size_t end = std::min(line.find(delimiter, begin), line.size());
    if (field == number) {
      f.found = true;
      f.begin = begin;
      f.end = end;
      f.value = std::string(line.substr(begin, end - begin));
      return f;
    }
    if (end == line.size()) {
      f.count = field;
      return f;
    }
    begin = end + 1;
  }
}

located_field locate_csv_field(std::string_view record, char delimiter, size_t number) {
  located_field f;
  size_t field = 0;
  const scan_end how = scan_csv(record, delimiter, number, [&](size_t begin, size_t end, std::string value) {
    if (++field != number) return true;
    f.found = true;
    f.begin = begin;
    f.end = end;
    f.value = std::move(value);
    return false;
  });
  if (how == scan_end::open_quote) f.problem = "a quoted field has no closing quote";
  if (how == scan_end::text_after_quote) f.problem = "a quoted field goes on after its closing quote";
  if (!f.problem.empty()) f.found = false;
  f.count = field;
  return f;
}

bool csv_record_is_open(std::string_view record, char delimiter) {
  // Without a quote no field can be open.
  if (record.find(kQuote) == std::string_view::npos) return false;
  return scan_csv(record, delimiter, 0, [](size_t, size_t, std::string) { return true; }) == scan_end::open_quote;
}

std::string csv_field(std::string_view text, char delimiter) {
  if (text.find_first_of(std::string{kQuote, delimiter, '\r', '\n'}) == std::string_view::npos) {
    return std::string(text);
  }
  std::string out(1, kQuote);
  for (char c : text) {
    if (c == kQuote) out += kQuote;
    out += c;
  }
  out += kQuote;
  return out;
}

}  // namespace fmthost
