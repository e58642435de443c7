// The command line of fmthost: one command, its arguments and the options.
// Options may stand before the command and after it; for the commands that
// take a FORMAT, the first argument after the command ends the options, so
// that values such as "-1.5" or "-inf" after FORMAT stay values. Which
// options there are, and which command takes which, is option_table.h's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/fmthost/quoted_text.h"
#include "host/fmthost/value_parser.h"
#include "host/fmthost/whole_number.h"

namespace fmthost {

// The longest line (or CSV record) format reads whole, unless --line-limit
// says otherwise, and the most --line-limit takes.
inline constexpr size_t kDefaultLineLimit = 65536;
inline constexpr size_t kLargestLineLimit = size_t{1} << 30;

// One field of --field: by its number (1 for the first) or, with
// --header, by the text of its header.
struct field_choice {
  size_t number = 0;  // 0 when named
  std::string name;
};

struct command_line {
  std::string command;               // empty when none was given
  uint64_t given = 0;                // bit i: option_table()[i] was given
  std::vector<std::string> modules;  // --module MODULE, in order
  std::optional<std::string> names;  // --names ID
  std::optional<int32_t> width;      // -w / --width N, held to the int32 range
  std::string width_text;            // N as given, for messages
  bool drop_bad_lines = false;       // --drop-bad-lines
  plain_numbers numbers = plain_numbers::host_seconds;  // unix_seconds with --unix
  zone_offsets offsets = zone_offsets::to_utc;          // as_written with --as-written
  bool show_blanks = false;          // -b / --show-blanks
  std::optional<std::string> timeout;  // --timeout SECONDS, as given (check)
  bool no_load = false;                // --no-load (check)
  std::vector<std::string> files;      // -f / --file FILE, in order; "-" is standard input
  std::vector<field_choice> fields;    // --field LIST, every one given, in order
  std::optional<char> delimiter;       // -d / --delimiter C
  bool csv = false;                    // --csv
  bool header = false;                 // --header: each input's first line (record) is kept as it is
  std::optional<uint64_t> max_errors;  // --max-errors N, 1 or more
  size_t line_limit = kDefaultLineLimit;  // --line-limit BYTES
  bool json = false;                   // --json
  bool help = false;                   // -h / --help
  bool version = false;                // --version
  std::vector<std::string> arguments;
};

// For a word that stands where a VALUE is but reads like an option
// ("-w", "--field=2"): a hint that options stand before the FORMAT, to
// follow a message; else "".
std::string option_hint(std::string_view word);

// The commands whose first argument ends the options.
bool command_takes_format(const std::string& command);

// False, with the reason, for an unknown or ambiguous option, a missing or
// bad option value. The first "--", before or after a FORMAT, makes every
// later word an argument.
bool parse_command_line(int argc, char* const* argv, command_line& out, std::string& error);

}  // namespace fmthost
