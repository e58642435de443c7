// The commands of fmthost: each runs with the parsed command line and
// returns its exit status.
#pragma once

#include "host/fmthost/command_line.h"
#include "host/fmthost/diagnostics.h"
#include "host/fmthost/exit_status.h"
#include "host/fmthost/format_lookup.h"
#include "host/fmthost/module_set.h"
#include "host/fmthost/option_checks.h"

namespace fmthost {

int run_format(const command_line& cl);
int run_widths(const command_line& cl);
int run_formats(const command_line& cl);
int run_info(const command_line& cl);
int run_check(const command_line& cl);

}  // namespace fmthost
