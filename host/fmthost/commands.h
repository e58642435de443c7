// The commands of fmthost and what they share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/fmthost/command_line.h"
#include "host/fmthost/exit_status.h"
#include "host/fmthost/field_display.h"
#include "host/fmthost/module_set.h"

namespace fmthost {

int run_format(const command_line& cl);
int run_widths(const command_line& cl);
int run_info(const command_line& cl);
int run_check(const command_line& cl);

// "fmthost: <message>" on standard error.
void report(const std::string& message);

// Loads the modules, selects the name set and finds the format; display
// then shows fields in the user's character set. On failure reports why
// and returns the exit status; kExitOk otherwise.
int open_format(const command_line& cl, const std::string& format_name, module_set& set,
                const host::format_entry*& format, field_display& display);

// Rejects the options that a command does not take; kExitOk when none.
int reject_options(const command_line& cl, std::string_view command, bool width, bool blanks,
                   bool modules_and_names, bool drop_bad_lines = false);

}  // namespace fmthost
