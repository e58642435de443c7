/*
 * Compares the options given with the option table and refuses the first, in table order, that the
 * command does not take.
 */
#include "host/fmthost/option_checks.h"

#include <string>

#include "host/fmthost/diagnostics.h"
#include "host/fmthost/exit_status.h"
#include "host/fmthost/option_table.h"

namespace fmthost {

int reject_options(const command_line& cl) {
  const uint32_t command = command_bit_of(cl.command);
  const std::span<const option_row> rows = option_table();
  for (size_t i = 0; i < rows.size(); ++i) {
    const option_row& row = rows[i];
    // Bit i of given belongs to row i, so the table's order and the bits must stay in step.
    if (!(cl.given & (uint64_t{1} << i)) || (row.commands & command)) continue;
    std::string why = row.refusal ? row.refusal : std::string("takes no --") + row.long_name;
    if (!row.refusal && row.short_name) why += std::string(" (-") + row.short_name + ")";
    report(cl.command + " " + why);
    return kExitUsage;
  }
  return kExitOk;
}

}  // namespace fmthost
