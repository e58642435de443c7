// The format a command names, in the modules it loads.
#pragma once

#include <string>

#include "host/fmthost/command_line.h"
#include "host/fmthost/field_display.h"
#include "host/fmthost/field_formatter.h"
#include "host/fmthost/module_set.h"

namespace fmthost {

// Selects the names of --names and loads the modules into set, whose host
// formats with those names; display then shows fields in the user's
// character set. On failure reports why and returns the exit status;
// kExitOk otherwise.
int open_modules(const command_line& cl, module_set& set, field_display& display);

// open_modules, then finds the format. On failure reports why (naming the
// known formats, or where no module was found) and returns the exit
// status; kExitOk otherwise.
int open_format(const command_line& cl, const std::string& format_name, module_set& set, chosen_format& format,
                field_display& display);

}  // namespace fmthost
