// The options each command takes: any other option given is refused.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/fmthost/command_line.h"

namespace fmthost {

// Reports the first option of cl.given that is not among accepted (a set
// of option_bits) and returns kExitUsage; kExitOk when there is none.
int reject_options(const command_line& cl, std::string_view command, uint32_t accepted);

}  // namespace fmthost
