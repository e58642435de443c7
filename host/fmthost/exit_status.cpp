/*
 * Builds the help text from kExitStatuses in table order, one entry per status.
 */
#include "host/fmthost/exit_status.h"

namespace fmthost {

std::string exit_status_help() {
  std::string text = "Exit status:\n";
  for (const exit_status_meaning& row : kExitStatuses) {
    text += "  " + std::to_string(row.status) + "  " + row.meaning + "\n";
  }
  return text;
}

}  // namespace fmthost
