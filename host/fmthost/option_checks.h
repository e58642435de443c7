// The options each command takes, as the option table says: any other
// option given is refused.
#pragma once

#include "host/fmthost/command_line.h"

namespace fmthost {

// Reports the first option given that cl.command does not take and
// returns kExitUsage; kExitOk when there is none.
int reject_options(const command_line& cl);

}  // namespace fmthost
