// The command line of fmthost: one command, its arguments and the options.
// Options may stand before the command and after it; for the commands that
// take a FORMAT, the first argument after the command ends the options, so
// that values such as "-1.5" or "-inf" after FORMAT stay values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/fmthost/quoted_text.h"
#include "host/fmthost/value_parser.h"
#include "host/fmthost/whole_number.h"

namespace fmthost {

// Each option, as a bit of command_line::given, so that a command can say
// which ones it takes.
enum option_bit : uint32_t {
  kOptionWidth = 1u << 0,
  kOptionShowBlanks = 1u << 1,
  kOptionModule = 1u << 2,
  kOptionNames = 1u << 3,
  kOptionDropBadLines = 1u << 4,
  kOptionTimeout = 1u << 5,
  kOptionNoLoad = 1u << 6,
  kOptionFile = 1u << 7,
  kOptionField = 1u << 8,
  kOptionDelimiter = 1u << 9,
  kOptionCsv = 1u << 10,
  kOptionJson = 1u << 11,
  kOptionUnix = 1u << 12,
  kOptionHeader = 1u << 13,
};

struct command_line {
  std::string command;               // empty when none was given
  uint32_t given = 0;                // the option_bits of the options given
  std::vector<std::string> modules;  // --module MODULE, in order
  std::optional<std::string> names;  // --names ID
  std::optional<int32_t> width;      // -w / --width N, held to the int32 range
  std::string width_text;            // N as given, for messages
  bool drop_bad_lines = false;       // --drop-bad-lines
  plain_numbers numbers = plain_numbers::host_seconds;  // unix_seconds with --unix
  bool show_blanks = false;          // -b / --show-blanks
  std::optional<std::string> timeout;  // --timeout SECONDS, as given (check)
  bool no_load = false;                // --no-load (check)
  std::vector<std::string> files;      // -f / --file FILE, in order; "-" is standard input
  std::optional<int32_t> field;        // --field N, 1 or more
  std::optional<char> delimiter;       // -d / --delimiter C
  bool csv = false;                    // --csv
  bool header = false;                 // --header: each input's first line (record) is kept as it is
  bool json = false;                   // --json
  bool help = false;                   // -h / --help
  bool version = false;                // --version
  std::vector<std::string> arguments;
};

// The commands whose first argument ends the options.
bool command_takes_format(const std::string& command);

// False, with the reason, for an unknown or ambiguous option, a missing or
// bad option value. The first "--", before or after a FORMAT, makes every
// later word an argument.
bool parse_command_line(int argc, char* const* argv, command_line& out, std::string& error);

}  // namespace fmthost
