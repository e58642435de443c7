// The options of fmthost, one row each: its names, its value, the commands
// that take it, its help line and the code that takes it. The getopt
// arrays, the refusals, the help's option lines and (through the help) the
// bash completion are all made from this one table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fmthost {

struct command_line;

// Each command as a bit, so that a row can say which commands take it.
enum command_bit : uint32_t {
  kFormatCommand = 1u << 0,
  kWidthsCommand = 1u << 1,
  kFormatsCommand = 1u << 2,
  kInfoCommand = 1u << 3,
  kCheckCommand = 1u << 4,
};
inline constexpr uint32_t kEveryCommand =
    kFormatCommand | kWidthsCommand | kFormatsCommand | kInfoCommand | kCheckCommand;

struct command_name {
  const char* name;
  command_bit bit;
};
// In the order the help lists the commands.
inline constexpr command_name kCommandNames[] = {
    {"format", kFormatCommand}, {"widths", kWidthsCommand}, {"formats", kFormatsCommand},
    {"info", kInfoCommand},     {"check", kCheckCommand},
};

// The command's bit; 0 for a name that is no command.
uint32_t command_bit_of(std::string_view command);

struct option_row {
  const char* long_name;  // without its "--"
  char short_name;        // 0 when the option has no short form
  const char* argument;   // the value's name in the help (WIDTH); nullptr when it takes none
  uint32_t commands;      // the command_bits of the commands that take it
  const char* help;       // its help text, one paragraph that the help wraps
  // Takes the option, value being nullptr when it takes none; false with
  // the reason for a bad value.
  bool (*take)(const char* value, command_line& out, std::string& error);
  const char* refusal = nullptr;  // after "COMMAND ", for a command that refuses it; else "takes no --LONG"
};

// Every option; a row's index is its bit in command_line::given.
std::span<const option_row> option_table();

// "-w, --width WIDTH", "--csv": the option as its help line starts.
std::string option_label(const option_row& row);

// The help lines of the options the commands take: each label, then its
// text wrapped so that it starts in one column for all of them.
std::string option_lines(uint32_t commands);

// The help lines of every option, in sections by the commands that take
// them ("Options of format and widths:").
std::string option_sections();

}  // namespace fmthost
