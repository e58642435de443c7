// The command line of fmthost: one command, its arguments and the options,
// which may stand before or after the command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fmthost {

struct command_line {
  std::string command;               // empty when none was given
  std::vector<std::string> modules;  // --module FILE, in order
  std::optional<std::string> names;  // --names ID
  std::optional<int32_t> width;      // -w / --width N
  bool show_blanks = false;          // -b / --show-blanks
  std::optional<std::string> timeout;  // --timeout SECONDS, as given (check)
  bool no_load = false;                // --no-load (check)
  bool help = false;                 // -h / --help
  bool version = false;              // --version
  std::vector<std::string> arguments;
};

// False, with the reason, for an unknown option, a missing or bad option
// value. An argument that reads as a negative number ("-86400", "-1.5") is
// an argument, not an option; "--" makes every later one an argument.
bool parse_command_line(int argc, const char* const* argv, command_line& out, std::string& error);

// Strict decimal int32: the whole text, an optional '-', digits.
std::optional<int32_t> parse_int32(std::string_view text);

// The text in double quotes, with control and non-ASCII bytes as \xNN and
// long texts cut, for messages that name what the user gave.
std::string quoted(std::string_view text, size_t limit = 60);

}  // namespace fmthost
