/*
 * Keeps the command-line options in one table, kRows: each row holds the commands that take the
 * option, its help text and a function that stores its value in command_line. Functions that check
 * a value return false with error set to the message for the user. The help is built from the same
 * rows: text_column() finds where the texts start, and lines_of_rows() puts labels and wrapped
 * texts together. A row's place in the table is also its bit in command_line::given.
 */
#include "host/fmthost/option_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/fmthost/command_line.h"

namespace fmthost {
namespace {

constexpr size_t kHelpColumns = 79;    // the width the help lines are wrapped to
constexpr size_t kLabelIndent = 2;     // blanks in front of each option
constexpr size_t kLabelGap = 2;        // at least this many blanks between an option and its text
constexpr char kListSeparator = ',';   // between the fields of one --field

// A yes says nothing about size: a long run of digits must still pass parse_whole_number().
bool is_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Every item of one --field LIST, added to out.fields.
bool take_fields(const char* value, command_line& out, std::string& error) {
  // Items are added as they are parsed, so those before a bad one stay in out.fields when this
  // fails.
  const std::string_view list = value;
  size_t at = 0;
  for (;;) {
    // Without a further comma find gives npos, which min turns into the end of the list. A LIST of
    // "3," therefore yields "3" and then an empty item, which is refused, as is an empty LIST.
    const size_t end = std::min(list.find(kListSeparator, at), list.size());
    const std::string_view item = list.substr(at, end - at);
    field_choice choice;
    if (item.empty()) {
      error = "--field " + fmthost::quoted(list) + " has an empty item: name each field once, parted by commas (--field 3,5)";
      return false;
    }
    // A number with a sign is treated as a number too, so "-3" is refused as a field number
    // instead of being looked for as a header's text.
    if (is_digits(item) || ((item[0] == '+' || item[0] == '-') && is_digits(item.substr(1)))) {
      const std::optional<int32_t> number = parse_whole_number(item);
      if (!number || *number < 1) {
        error = "field " + fmthost::quoted(item) + " is not a field number (1 or more)";
        return false;
      }
      choice.number = static_cast<size_t>(*number);
    } else if (const size_t dash = item.find('-');
               dash != std::string_view::npos && is_digits(item.substr(0, dash)) && is_digits(item.substr(dash + 1))) {
      // The split is at the first dash and needs digits alone on both sides: "3-5" is refused,
      // while "due-date" and "2026-03-09" are names.
      error = "--field " + fmthost::quoted(item) + ": a range is not taken; list each field (--field 3,4,5)";
      return false;
    } else {
      choice.name = std::string(item);
    }
    // out.fields holds the items of earlier --field options as well, so a repeat is found across
    // them. A number and a header's text that mean the same field are not seen as equal here.
    for (const field_choice& earlier : out.fields) {
      if (earlier.number == choice.number && earlier.name == choice.name) {
        error = "field " + fmthost::quoted(item) + " is chosen twice";
        return false;
      }
    }
    out.fields.push_back(std::move(choice));
    if (end == list.size()) return true;
    at = end + 1;
  }
}

// No range is checked here. The text as typed is kept beside the number, and a value such as "3,5"
// that does not parse gets a hint about the comma.
bool take_width(const char* value, command_line& out, std::string& error) {
  out.width = parse_whole_number(value);
  out.width_text = value;
  if (out.width) return true;
  error = "width " + fmthost::quoted(value) + " is not a whole number";
  if (std::strchr(value, kListSeparator)) error += ": one width serves every field of --field";
  return false;
}

bool take_delimiter(const char* value, command_line& out, std::string& error) {
  // The length is in bytes, so a character that takes two bytes in UTF-8 is refused. A lone
  // backslash passes here and never reaches the escape test below.
  if (std::strlen(value) == 1 && value[0] != '\n') {
    out.delimiter = value[0];
    return true;
  }
  // The order of these tests keeps them inside the string: value[2] is looked at only once
  // value[1] is known not to be the end.
  if (value[0] == '\\' && value[1] != '\0' && value[2] == '\0') {
    // An escape the shell passed as it is: bash's $'...' makes the character.
    error = std::string("delimiter ") + value + " is two characters, a backslash and '" + value[1] +
            "': type -d $'" + value + "' for the character it stands for";
    if (value[1] == 't') error += " (or leave -d out: tab is the default)";
    return false;
  }
  error = "delimiter " + fmthost::quoted(value) + " is not one character (byte) other than a newline";
  return false;
}

bool take_count(const char* value, command_line& out, std::string& error) {
  // is_digits() comes first so that a sign is refused whatever parse_whole_number() makes of it.
  const std::optional<int32_t> n = is_digits(value) ? parse_whole_number(value) : std::nullopt;
  if (n && *n >= 1) {
    out.max_errors = static_cast<uint64_t>(*n);
    return true;
  }
  error = "--max-errors " + fmthost::quoted(value) + " is not a count of bad values (1 or more)";
  return false;
}

// BYTES: digits, optionally followed by K, M or G (times 1024 each).
bool take_line_limit(const char* value, command_line& out, std::string& error) {
  std::string_view text = value;
  size_t scale = 1;
  if (!text.empty()) {
    // toupper lets k, m and g count as well; the cast is needed because a negative char is not a
    // valid argument for it.
    switch (std::toupper(static_cast<unsigned char>(text.back()))) {
      case 'K': scale = size_t{1} << 10; break;
      case 'M': scale = size_t{1} << 20; break;
      case 'G': scale = size_t{1} << 30; break;
    }
    if (scale != 1) text.remove_suffix(1);
  }
  // A suffix alone, such as "K", leaves an empty text here, which is_digits() refuses.
  const std::optional<int32_t> n = is_digits(text) ? parse_whole_number(text) : std::nullopt;
  // Dividing the largest limit by scale, instead of multiplying first, means the product is formed
  // only once it is known to fit. For "64K", n is 64 and scale 1024, which stores 65536.
  if (n && *n >= 1 && static_cast<size_t>(*n) <= kLargestLineLimit / scale) {
    out.line_limit = static_cast<size_t>(*n) * scale;
    return true;
  }
  error = "line limit " + fmthost::quoted(value) + " is not a number of bytes from 1 to 1G (suffixes K, M and G)";
  return false;
}

// In each row come the long name, the short one (0 for none), the argument's label (null for
// none), the commands, the help text, the function that takes the value and, where given, a
// refusal that replaces the usual "takes no" message. The short lambdas store the value and return
// true through the comma operator, as they check nothing. The order of the rows is the order in
// the help, and the first row of each set of commands decides where its section comes.
constexpr option_row kRows[] = {
    {"module", 0, "MODULE", kFormatCommand | kWidthsCommand | kFormatsCommand,
     "load this module (repeatable) instead of the ones found by themselves; MODULE is a file, or a module name "
     "such as kelvanor",
     [](const char* v, command_line& o, std::string&) { return o.modules.emplace_back(v), true; },
     "takes the module file as its argument, not --module"},
    {"names", 0, "ID", kFormatCommand | kWidthsCommand,
     "the host's month and weekday names: en (default), nl, an installed locale such as de_DE.UTF-8 (locale -a "
     "lists the system's; those of LOCPATH count too), or locale for that of LC_TIME. A locale's names are put "
     "into a single-byte character set that holds them, its own or one of ISO-8859-1 to -16, KOI8-R and CP1251, "
     "so that the formats count them right; each field is then written in the character set of LC_CTYPE, with ? "
     "for a character that set lacks",
     [](const char* v, command_line& o, std::string&) { return o.names = v, true; }},
    {"unix", 0, nullptr, kFormatCommand | kWidthsCommand,
     "plain numbers are Unix seconds, from 1970-01-01, not the host's",
     [](const char*, command_line& o, std::string&) { return o.numbers = plain_numbers::unix_seconds, true; }},
    {"as-written", 0, nullptr, kFormatCommand | kWidthsCommand,
     "a date-time with an offset is on the date written in it, not on its UTC date: 2026-03-09T23:30:00-05:00 "
     "is then on 9 March",
     [](const char*, command_line& o, std::string&) { return o.offsets = zone_offsets::as_written, true; }},
    {"width", 'w', "WIDTH", kFormatCommand, "the field's width; default: the format's (see fmthost formats)",
     take_width},
    {"file", 'f', "FILE", kFormatCommand, "read the values from FILE (repeatable; - is standard input)",
     [](const char* v, command_line& o, std::string&) { return o.files.emplace_back(v), true; }},
    {"field", 0, "LIST", kFormatCommand,
     "format these fields of each line and keep the rest: numbers (1 is the first) or, with --header, the texts "
     "of their headers, parted by commas; repeatable",
     take_fields},
    {"delimiter", 'd', "C", kFormatCommand, "the one character between fields: tab, or with --csv comma",
     take_delimiter},
    {"csv", 0, nullptr, kFormatCommand, "the lines are CSV records (RFC 4180)",
     [](const char*, command_line& o, std::string&) { return o.csv = true, true; }},
    {"header", 0, nullptr, kFormatCommand, "the first line (CSV record) of each input is a header, written as it is",
     [](const char*, command_line& o, std::string&) { return o.header = true, true; }},
    {"drop-bad-lines", 0, nullptr, kFormatCommand, "write no line at all for a bad value",
     [](const char*, command_line& o, std::string&) { return o.drop_bad_lines = true, true; }},
    {"max-errors", 0, "N", kFormatCommand, "stop after N bad values, lines or records, with status 1", take_count},
    {"line-limit", 0, "BYTES", kFormatCommand,
     "the longest line or CSV record that is read whole: 65536 bytes unless raised (suffixes K, M and G)",
     take_line_limit},
    {"show-blanks", 'b', nullptr, kWidthsCommand,
     "show each blank of a field as an open box (U+2423), or as _ where the terminal's character set has none",
     [](const char*, command_line& o, std::string&) { return o.show_blanks = true, true; }},
    {"json", 0, nullptr, kFormatsCommand, "one JSON array, for scripts",
     [](const char*, command_line& o, std::string&) { return o.json = true, true; }},
    {"timeout", 0, "SECONDS", kCheckCommand, "the time limit of each check that runs module code (default 5)",
     [](const char* v, command_line& o, std::string&) { return o.timeout = v, true; }},
    {"no-load", 0, nullptr, kCheckCommand, "only the checks that read the file; no module code runs",
     [](const char*, command_line& o, std::string&) { return o.no_load = true, true; }},
    {"help", 'h', nullptr, kEveryCommand, "this help, or a command's: fmthost COMMAND --help",
     [](const char*, command_line& o, std::string&) { return o.help = true, true; }},
    {"version", 0, nullptr, kEveryCommand, "the version of fmthost",
     [](const char*, command_line& o, std::string&) { return o.version = true, true; }},
};
// reject_options() shifts a 64-bit one by the row's index, and a shift by 64 or more is undefined.
static_assert(std::size(kRows) <= 64, "command_line::given holds a bit per option");

// "format, widths and formats"
std::string commands_in_words(uint32_t commands) {
  if (commands == kEveryCommand) return "every command";
  std::string words;
  // left counts the names still to come. For three commands it is 2 after the first name, giving a
  // comma, 1 after the second, giving "and", and 0 after the last.
  size_t left = static_cast<size_t>(__builtin_popcount(commands));
  for (const command_name& c : kCommandNames) {
    if (!(commands & c.bit)) continue;
    words += c.name;
    --left;
    words += left > 1 ? ", " : left == 1 ? " and " : "";
  }
  return words;
}

// text wrapped to the help's width, every line after the first indented
// by column blanks; the first line goes on after a label of column bytes.
std::string wrapped(std::string_view text, size_t column) {
  std::string out;
  // used equal to column means that the line has no word yet. A word too long for a whole line is
  // then written anyway, without a break before it.
  size_t used = column;
  while (!text.empty()) {
    const size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    // The blank before the word counts too: with used at 70, a word of 8 bytes ends at 79 and
    // stays, and one of 9 goes to the next line.
    if (used > column && used + 1 + word.size() > kHelpColumns) {
      // Appended piece by piece: g++ 12 at -O3 warns wrongly (-Wrestrict)
      // on a literal + string concatenation.
      out += '\n';
      out.append(column, ' ');
      used = column;
    } else if (used > column) {
      out += ' ';
      ++used;
    }
    out += word;
    used += word.size();
    // The last word needs its own case: npos + 1 would wrap to 0, remove nothing and keep the loop
    // going for ever.
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
  }
  return out;
}

std::string lines_of_rows(uint32_t commands, bool exactly, size_t column) {
  std::string out;
  for (const option_row& row : kRows) {
    // With exactly, a row must have this very set of commands; without it, sharing one command is
    // enough.
    if (exactly ? row.commands != commands : !(row.commands & commands)) continue;
    std::string label = std::string(kLabelIndent, ' ') + option_label(row);
    // resize pads a short label but would cut a long one, so column must come from text_column()
    // for commands that cover these rows.
    label.resize(column, ' ');
    out += label + wrapped(row.help, column) + "\n";
  }
  return out;
}

// The column the texts start in: after the longest label and the gap.
size_t text_column(uint32_t commands) {
  // For check the longest label is "--timeout SECONDS", 17 bytes, so the texts start after 2 + 17
  // + 2 = 21.
  size_t longest = 0;
  for (const option_row& row : kRows) {
    if (row.commands & commands) longest = std::max(longest, option_label(row).size());
  }
  return kLabelIndent + longest + kLabelGap;
}

}  // namespace

uint32_t command_bit_of(std::string_view command) {
  for (const command_name& c : kCommandNames) {
    if (command == c.name) return c.bit;
  }
  // 0 shares no bit with any row, so for an unknown command reject_options() would refuse whatever
  // option is given.
  return 0;
}

std::span<const option_row> option_table() { return kRows; }

// For the width row this gives "-w, --width WIDTH"; a row without a short name starts at the two
// dashes.
std::string option_label(const option_row& row) {
  std::string label = row.short_name ? std::string("-") + row.short_name + ", " : std::string();
  label += std::string("--") + row.long_name;
  if (row.argument) label += std::string(" ") + row.argument;
  return label;
}

std::string option_lines(uint32_t commands) { return lines_of_rows(commands, false, text_column(commands)); }

std::string option_sections() {
  // One column for all the sections, so that their texts line up down the whole help.
  const size_t column = text_column(kEveryCommand);
  std::string out;
  // Sized for the worst case, in which no two rows have the same set of commands.
  uint32_t done[std::size(kRows)];
  size_t sections = 0;
  for (const option_row& row : kRows) {
    // The first row with a set of commands writes the whole section; later rows with that set are
    // already in it.
    if (std::find(done, done + sections, row.commands) != done + sections) continue;
    done[sections++] = row.commands;
    if (!out.empty()) out += "\n";
    out += "Options of " + commands_in_words(row.commands) + ":\n" + lines_of_rows(row.commands, true, column);
  }
  return out;
}

}  // namespace fmthost
