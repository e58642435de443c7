/*
 * Reads values from arguments or input lines, formats them and writes the result to the output
 * buffer, sending messages about bad ones to the user. lines() sets up the state of one input and
 * picks one of two loops: whole-line values go through value(), lines with chosen fields through
 * one_record(), which csv_record() also calls once it has joined a record from several lines. Both
 * ways meet in format_value(), which leaves its result in formatter_ and last_value_ for the
 * display and the fit check that follow. Bad input goes through announce_bad(), whose answer tells
 * the caller whether to write anything in its place. Lines held back by a failed CSV record are
 * read again before the reader's own.
 */
#include "host/fmthost/value_stream.h"

#include <algorithm>
#include <cstring>

#include "host/fmthost/diagnostics.h"
#include "host/fmthost/status_messages.h"
#include "host/fmthost/value_parser.h"

namespace fmthost {
namespace {

constexpr char kPlaceholder = '?';  // a bad value's field: WIDTH of these
constexpr char kCarriageReturn = '\r';
constexpr size_t kHeaderFieldsNamed = 8;  // a message about a header lists at most this many of its fields
constexpr size_t kQuotedStart = 64;       // more than a message quotes, so that the quote shows the cut

// Gives a view into the same bytes, so it lives no longer than text does. The carriage return
// counts as a blank so that the lines of a CRLF input parse like others; a text of blanks alone
// becomes empty.
std::string_view trimmed(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string utf16_text(const std::string& input) {
  return input + " is UTF-16 text (it starts with a UTF-16 byte-order mark); fmthost reads UTF-8 "
                 "(iconv -f UTF-16 -t UTF-8 converts it)";
}

// Takes off one carriage return at most. The callers split the shortened view but write from the
// full line, which is how the carriage return gets back into the output.
std::string_view without_carriage_return(std::string_view line) {
  return line.ends_with(kCarriageReturn) ? line.substr(0, line.size() - 1) : line;
}

}  // namespace

std::string place::text() const {
  std::string t = file.empty() ? std::string() : std::string(file) + ", ";
  t += std::string(kind) + " " + std::to_string(number);
  if (field != 0) t += ", field " + std::to_string(field);
  return t;
}

// format, display and out are kept as references and must outlive the stream, while cl is only
// read here. width must not be negative, since the cast to size_t would turn it into a huge
// placeholder length.
value_stream::value_stream(const chosen_format& format, int32_t width, const command_line& cl,
                           column_choice column, field_display& display, output_buffer& out)
    : format_(format),
      width_(width),
      formatter_(format, width),
      placeholder_(static_cast<size_t>(width), kPlaceholder),
      drop_bad_(cl.drop_bad_lines),
      numbers_(cl.numbers),
      offsets_(cl.offsets),
      column_(std::move(column)),
      display_(display),
      out_(out),
      tally_(cl.max_errors),
      fit_(format, width) {}

void value_stream::value(std::string_view text, const place& where) {
  bad_kind kind;
  // why_ is written only on failure and keeps its old text after a good value, so it may be read
  // only inside this branch.
  if (std::string& why = why_; !format_value(text, kind, why)) {
    // A VALUE argument that reads like an option was meant to stand before the FORMAT.
    const bool argument = std::strcmp(where.kind, "value") == 0;
    return bad(where, text, argument ? why + option_hint(text) : why, kind);
  }
  // The fit check comes before the append: its message flushes what is buffered, which is then
  // just the lines before this one.
  if (fit_.needs_look(formatter_.field())) note_fit(text, where);
  out_.append(display_.shown(formatter_.field()));
  out_.put('\n');
}

// reader_ points at the local reader, so write_as_it_came(), next_line() and one_record() may use
// it only while this call runs. The other per-input members are set afresh here because one stream
// may read several inputs in turn.
bool value_stream::lines(int fd, const std::string& name) {
  line_reader reader(fd, column_.line_limit, [this] { return out_.flush(); });
  reader_ = &reader;
  header_left_ = column_.header;
  held_.clear();
  input_failed_ = false;
  wanted_.clear();
  // Number 0 marks a field chosen by its header name. One such field leaves wanted_ empty, and an
  // empty wanted_ later tells one_record() and csv_record() that the header must be resolved
  // first.
  const bool named = std::any_of(column_.fields.begin(), column_.fields.end(),
                                 [](const field_choice& c) { return c.number == 0; });
  if (!named) {
    for (const field_choice& c : column_.fields) wanted_.push_back(c.number);
    // Ascending order is relied on twice in one_record(): the last entry bounds the split, and the
    // output is copied from left to right.
    std::sort(wanted_.begin(), wanted_.end());
  }
  const std::string& shown_name = name.empty() ? std::string("standard input") : name;
  input_line line;
  bool first = true;
  // The lines of whole values, the common case, go by the shortest way.
  while (column_.fields.empty() && !stopped() && reader.next(line) == line_reader::status::line) {
    // Tested after the first read, when the reader has seen the start of the input, and before
    // anything of that line is written.
    if (first && reader.utf16()) {
      report(utf16_text(shown_name));
      return false;
    }
    first = false;
    const place where{name, "line", line.number};
    if (header_left_ || line.overlong) {
      whole_line(line.text, where, line.overlong);
    } else {
      value(line.text, where);
    }
  }
  while (!column_.fields.empty() && !stopped() && !input_failed_) {
    if (!next_line(line)) break;
    if (first && reader.utf16()) {
      report(utf16_text(shown_name));
      return false;
    }
    first = false;
    const place where{name, "line", line.number};
    // Only a line with a quote can hold a field that runs on into the next line, so the others
    // skip this early split. An overlong line is left out too: its end has not been read, so
    // nothing can be joined to it.
    if (column_.csv && !line.overlong && std::memchr(line.text.data(), '"', line.text.size())) {
      split_record(without_carriage_return(line.text), column_.delimiter, true, 0, layout_);
      if (layout_.fault == csv_fault::open_quote) {
        csv_record(line, name);
      } else {
        // The layout just made is passed on with split set, which spares a second split; a fault
        // other than an open quote is reported there.
        one_record(line.text, where, false, true);
      }
    } else {
      one_record(line.text, where, line.overlong, false);
    }
  }
  reader_ = nullptr;
  // Looked at after the loop, so the lines read before the failure have already been written.
  if (reader.error() != 0) {
    report("cannot read " + shown_name + ": " + std::strerror(reader.error()));
    return false;
  }
  return !input_failed_;
}

// line is only a view, so the held text is moved into current_ before its slot is popped; it stays
// valid until the next held line is taken. A held overlong line is the last one held, because
// csv_record() stops reading at it, so the reader still stands at its rest.
bool value_stream::next_line(input_line& line) {
  if (!held_.empty()) {
    current_ = std::move(held_.front());
    held_.pop_front();
    line = {current_.text, current_.number, current_.overlong};
    return true;
  }
  return reader_->next(line) == line_reader::status::line;
}

// Sets kind and why only when it returns false. RC_OUT_OF_RANGE counts as success: the field the
// format produced is shown like any other.
bool value_stream::format_value(std::string_view text, bad_kind& kind, std::string& why) {
  const parsed_value v = parse_value(trimmed(text), numbers_, offsets_);
  if (!v.ok) return kind = bad_kind::value, why = v.error, false;
  last_value_ = v.value;
  const int32_t status = formatter_.call(v.value);
  if (status != RC_OK && status != RC_OUT_OF_RANGE) {
    kind = bad_kind::refused;
    why = status_message(status, format_.info, std::to_string(width_), 0);
    return false;
  }
  return true;
}

// The header is tested first, so an overlong header is copied through whole and not counted as a
// bad line.
void value_stream::whole_line(std::string_view text, const place& where, bool overlong) {
  if (header_left_) {
    header_left_ = false;
    return write_as_it_came(text, overlong);
  }
  if (overlong) {
    return bad(where, text,
               "the line is longer than " + std::to_string(column_.line_limit) +
                   " bytes (--line-limit raises the limit)",
               bad_kind::beyond_limit);
  }
  value(text, where);
}

// line is the part already read; for an overlong line the remaining pieces are drawn from the
// reader, which must still stand within that line.
void value_stream::write_as_it_came(std::string_view line, bool overlong) {
  out_.append(line);
  for (std::string_view piece; overlong && reader_->rest(piece);) out_.append(piece);
  out_.put('\n');
}

// Joins and splits again after each line until the quote closes. The lines `a,"b` and `c",d`
// become one record of three fields, reported under the number of the first line.
void value_stream::csv_record(const input_line& first_line, const std::string& name) {
  // A copy, because first_line views storage that the next read may overwrite.
  const held_line first{std::string(first_line.text), first_line.number, false};
  std::string record = first.text;
  std::vector<held_line> taken;  // the lines after the first, read again when the record fails
  std::string trouble;           // what ended the record before it closed
  const std::string limit = " within the line limit of " + std::to_string(column_.line_limit) +
                            " bytes (--line-limit raises it)";
  for (;;) {
    input_line next;
    if (!next_line(next)) {
      trouble = " before the end of the input";
      break;
    }
    // Stored before the checks below, so that the line which ends the attempt is read again as
    // well.
    taken.push_back({std::string(next.text), next.number, next.overlong});
    if (next.overlong) {
      trouble = limit;
      break;
    }
    record += '\n';
    record += next.text;
    // The joining newlines count towards the limit; a record of exactly line_limit bytes is still
    // accepted.
    if (record.size() > column_.line_limit) {
      trouble = limit;
      break;
    }
    // Only the carriage return of the last line joined is taken off; those within the quoted field
    // belong to its text.
    split_record(without_carriage_return(record), column_.delimiter, true, 0, layout_);
    if (layout_.fault == csv_fault::open_quote) continue;
    if (layout_.fault == csv_fault::none) {
      one_record(record, {name, "line", first.number}, false, true);
      return;
    }
    break;  // a fault after the quote closed: the first line alone is the bad record
  }
  for (auto line = taken.rbegin(); line != taken.rend(); ++line) held_.push_front(std::move(*line));
  const std::string_view body = without_carriage_return(first.text);
  // layout_ describes the joined record by now, so the first line is split again to find its own
  // open field, which is the last one.
  split_record(body, column_.delimiter, true, 0, layout_);
  const field_bounds open = layout_.fields.back();
  // With fields chosen by number a broken header does no harm to the choice: it is handled as a
  // bad record and the next line is data. With names there is nothing to look up, so the input
  // ends here.
  if (header_left_) {
    header_left_ = false;
    if (wanted_.empty()) {  // the fields are named by a header that is no record
      report(place{name, "line", first.number}.text() + ": the header is no CSV record: " +
             csv_fault_text(csv_fault::open_quote) + trouble);
      input_failed_ = true;
      return;
    }
  }
  if (announce_bad({name, "line", first.number, layout_.fault_field}, body.substr(open.begin),
                   std::string("not a CSV record: ") + csv_fault_text(csv_fault::open_quote) + trouble,
                   bad_kind::csv_record)) {
    write_as_it_came(first.text, false);
  }
}

// Turns the choice into field numbers, comparing names exactly after quotes and outer blanks are
// removed. On failure wanted_ may be partly filled, so the caller must give up the input.
bool value_stream::choose_named_fields(std::string_view header, const place& where) {
  split_record(header, column_.delimiter, column_.csv, static_cast<size_t>(-1), layout_);
  auto fail = [&](const std::string& why) {
    report(where.text() + ": " + why);
    return false;
  };
  if (layout_.fault != csv_fault::none) return fail(std::string("the header is no CSV record: ") + csv_fault_text(layout_.fault));
  std::vector<std::string> names;
  for (const field_bounds& b : layout_.fields) {
    names.emplace_back(trimmed(field_text(header.substr(b.begin, b.end - b.begin), column_.csv)));
  }
  wanted_.clear();
  for (const field_choice& c : column_.fields) {
    size_t number = c.number;
    if (number == 0) {
      const size_t count = static_cast<size_t>(std::count(names.begin(), names.end(), c.name));
      if (count == 0) {
        std::string listed;
        for (size_t i = 0; i < names.size() && i < kHeaderFieldsNamed; ++i) listed += (i ? ", " : "") + quoted(names[i]);
        if (names.size() > kHeaderFieldsNamed) listed += ", ...";
        return fail("no field of the header is named " + quoted(c.name) + " (its fields: " + listed + ")");
      }
      if (count > 1) {
        return fail("the header names " + quoted(c.name) + " more than once: choose the field by its number");
      }
      number = static_cast<size_t>(std::find(names.begin(), names.end(), c.name) - names.begin()) + 1;
    }
    // With the header `id,start,end`, choosing 3 and "end" gives 3 twice. Formatting a field twice
    // would break the copying in one_record(), which needs each number once.
    if (std::find(wanted_.begin(), wanted_.end(), number) != wanted_.end()) {
      return fail("field " + std::to_string(number) + " is chosen twice, by its number and by its header");
    }
    wanted_.push_back(number);
  }
  std::sort(wanted_.begin(), wanted_.end());
  return true;
}

void value_stream::one_record(std::string_view line, const place& where, bool overlong, bool split) {
  // The fields end before a carriage return of a CRLF line, which stays;
  // that of an overlong line is in the part not read.
  const std::string_view body = overlong ? line : without_carriage_return(line);
  if (header_left_) {
    header_left_ = false;
    if (wanted_.empty() && !choose_named_fields(body, where)) {
      input_failed_ = true;
      return;
    }
    return write_as_it_came(line, overlong);
  }
  // wanted_ is ascending, so its last entry is the furthest field needed.
  if (!split) split_record(body, column_.delimiter, column_.csv, wanted_.back(), layout_);
  const std::vector<field_bounds>& fields = layout_.fields;
  // In an overlong line an open quote is no fault yet, since it may close in the part not read.
  if (layout_.fault == csv_fault::text_after_quote || (layout_.fault == csv_fault::open_quote && !overlong)) {
    const field_bounds faulty = fields[layout_.fault_field - 1];
    if (announce_bad({where.file, where.kind, where.number, layout_.fault_field},
                     body.substr(faulty.begin, faulty.end - faulty.begin),
                     std::string("not a CSV record: ") + csv_fault_text(layout_.fault), bad_kind::csv_record)) {
      write_as_it_came(line, overlong);
    }
    return;
  }
  // Every field formatted must be there, and within the bytes read.
  for (size_t number : wanted_) {
    // A field that ends exactly where the bytes read end may go on beyond them, so in an overlong
    // line it must end before that point.
    if (number <= fields.size() && (!overlong || fields[number - 1].end < body.size())) continue;
    const bool kept = overlong ? announce_bad({where.file, where.kind, where.number, number}, line,
                                              "the field lies beyond the line limit of " +
                                                  std::to_string(column_.line_limit) +
                                                  " bytes: the line is written as it came (--line-limit "
                                                  "raises the limit)",
                                              bad_kind::beyond_limit)
                               : announce_bad(where, line,
                                              "no field " + std::to_string(number) + " (the line has " +
                                                  std::to_string(fields.size()) + ")",
                                              bad_kind::missing_field);
    if (kept) write_as_it_came(line, overlong);
    return;
  }
  // All fields are formatted before any of the line is written: a later bad field may drop the
  // whole line, and its message flushes the buffer, which must not hold half a line.
  shown_.resize(wanted_.size());
  bool dropped = false;
  for (size_t i = 0; i < wanted_.size(); ++i) {
    const field_bounds b = fields[wanted_[i] - 1];
    std::string_view text = body.substr(b.begin, b.end - b.begin);
    // The unquoted text is kept in unquoted_ because text is a view; it holds until the next
    // quoted field.
    if (column_.csv && text.starts_with('"')) text = unquoted_ = field_text(text, true);
    bad_kind kind;
    // Starts empty for each field, since an empty why is what marks success below.
    std::string why;
    if (format_value(text, kind, why)) {
      if (fit_.needs_look(formatter_.field())) note_fit(text, {where.file, where.kind, where.number, wanted_[i]});
      const std::string_view shown = display_.shown(formatter_.field());
      if (column_.csv) {
        if (csv_needs_quotes(shown, column_.delimiter)) {
          shown_[i] = csv_field(shown, column_.delimiter);
        } else {
          shown_[i].assign(shown);
        }
      } else if (shown.find(column_.delimiter) != std::string_view::npos) {
        kind = bad_kind::holds_delimiter;
        why = "the field " + quoted(shown) + " holds the delimiter " + quoted(std::string_view(&column_.delimiter, 1)) +
              ", which would add a field (--csv writes such a field in quotes)";
      } else {
        shown_[i].assign(shown);
      }
    }
    if (!why.empty()) {
      // The loop goes on after a bad field, so each bad field of the line gets its own message and
      // count.
      dropped |= !announce_bad({where.file, where.kind, where.number, wanted_[i]}, text, why, kind);
      shown_[i] = placeholder_;
    }
  }
  if (dropped) return;  // the rest of an overlong line is passed over with it
  // Copies the bytes between the fields unchanged. For `7,0,x` with field 2 wanted, "7," is
  // copied, the formatted text replaces "0", and ",x" follows from line, not body, so a carriage
  // return is kept.
  size_t at = 0;
  for (size_t i = 0; i < wanted_.size(); ++i) {
    const field_bounds b = fields[wanted_[i] - 1];
    out_.append(body.substr(at, b.begin - at));
    out_.append(shown_[i]);
    at = b.end;
  }
  out_.append(line.substr(at));
  if (!overlong) return out_.put('\n');
  // The rest of the line as it comes; a CSV record is followed through it,
  // so that one that goes on past its line, or breaks, is still told.
  csv_tail tail(column_.delimiter);
  // The fields before the last one split are known to be closed, so following the quotes from the
  // start of that one is enough.
  if (column_.csv) tail.feed(body.substr(fields.back().begin));
  const std::string start(line.substr(0, kQuotedStart));  // the reader reuses the line's bytes for the rest
  for (std::string_view piece; reader_->rest(piece);) {
    out_.append(piece);
    if (column_.csv) tail.feed(piece);
  }
  out_.put('\n');
  // The line is already written when this shows, so it is reported and counted but can no longer
  // be dropped.
  if (tail.open() || tail.faulty()) {
    announce_bad(where, start,
                 "not a CSV record beyond the line limit of " + std::to_string(column_.line_limit) + " bytes: " +
                     csv_fault_text(tail.faulty() ? csv_fault::text_after_quote : csv_fault::open_quote),
                 bad_kind::csv_record);
  }
}

// True means the caller should write the placeholder or the original line. False means bad lines
// are dropped or the output failed; in the latter case nothing is reported or counted.
bool value_stream::announce_bad(const place& where, std::string_view text, const std::string& why, bad_kind kind) {
  // What came before goes out first: a reader sees the message after
  // the lines before it, and an output that fails is found before more
  // messages are written.
  if (!out_.flush()) return false;
  report(where.text() + ": " + quoted(text) + ": " + why);
  tally_.count(kind);
  return !drop_bad_;
}

// Must run while formatter_ and last_value_ still belong to this value. A holding width of 0
// leaves the watch armed for later fields; a positive one is the width to suggest, a negative one
// means that none is enough.
void value_stream::note_fit(std::string_view text, const place& where) {
  const int32_t holding = fit_.holding_width(last_value_, formatter_.field());
  if (holding == 0) return;
  fit_.disarm();
  if (!out_.flush()) return;
  const std::string width = std::to_string(width_);
  report(where.text() + ": " + quoted(text) + " does not fit width " + width + " of " + std::string(format_.info.name) +
         ", which shows it as " + quoted(display_.shown(formatter_.field())) + "; " +
         (holding > 0 ? "width " + std::to_string(holding) + " holds it" : "no width holds it whole") +
         " (fmthost widths " + std::string(format_.info.name) + " VALUE shows every width)");
}

void value_stream::bad(const place& where, std::string_view text, const std::string& why, bad_kind kind) {
  if (!announce_bad(where, text, why, kind)) return;
  out_.append(placeholder_);
  out_.put('\n');
}

}  // namespace fmthost
