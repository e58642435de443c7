// The help texts of fmthost. A command's help is its own text with the
// lines of the options it takes; the ones of the commands that take values
// are followed by kValueHelp, and every help by the exit statuses.
#pragma once

#include <string>
#include <string_view>

namespace fmthost {

extern const char kValueHelp[];  // the VALUE forms and the formats' limits

// The tool's help: the commands and every option, by the commands that
// take it.
std::string tool_help();

// The help of a command of kCommandNames; empty for any other name.
std::string command_help(std::string_view command);

}  // namespace fmthost
