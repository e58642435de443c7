// The command line of fmthost: one command, its arguments and the options,
// which may stand before or after the command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/fmthost/value_parser.h"

namespace fmthost {

struct command_line {
  std::string command;               // empty when none was given
  std::vector<std::string> modules;  // --module FILE, in order
  std::optional<std::string> names;  // --names ID
  std::optional<int32_t> width;      // -w / --width N, held to the int32 range
  std::string width_text;            // N as given, for messages
  bool drop_bad_lines = false;       // --drop-bad-lines
  plain_numbers numbers = plain_numbers::host_seconds;  // unix_seconds with --unix
  bool show_blanks = false;          // -b / --show-blanks
  std::optional<std::string> timeout;  // --timeout SECONDS, as given (check)
  bool no_load = false;                // --no-load (check)
  bool help = false;                 // -h / --help
  bool version = false;              // --version
  std::vector<std::string> arguments;
};

// False, with the reason, for an unknown option, a missing or bad option
// value. An argument that reads as a negative number ("-86400", "-1.5",
// "-inf", "-NaN") is an argument, not an option; "--" makes every later
// one an argument.
bool parse_command_line(int argc, const char* const* argv, command_line& out, std::string& error);

// A whole number: the whole text, an optional sign, digits. One beyond the
// int32 range is held to its nearest end, so that a check against the
// limits still says "above" or "below"; nullopt for any other text.
std::optional<int32_t> parse_whole_number(std::string_view text);

// The text in double quotes, with control and non-ASCII bytes as \xNN and
// long texts cut, for messages that name what the user gave.
std::string quoted(std::string_view text, size_t limit = 60);

}  // namespace fmthost
