/*
 * Refuses options that a command does not take, by testing the bits given on the command line
 * against the command's accepted set. The scan ends at the first hit, so one call reports at most
 * one option.
 */
#include "host/fmthost/option_checks.h"

#include <string>

#include "host/fmthost/diagnostics.h"
#include "host/fmthost/exit_status.h"

namespace fmthost {
namespace {

struct refusal {
  option_bit option;
  const char* message;  // after "<command> "
};

// The order of the rows, not that of the command line, decides which refusal is reported. An
// option without a row is never refused, so a new option_bit needs one here.
constexpr refusal kRefusals[] = {
    {kOptionWidth, "takes no width (-w)"},
    {kOptionDropBadLines, "takes no --drop-bad-lines"},
    {kOptionShowBlanks, "takes no --show-blanks"},
    {kOptionModule, "takes the module file as its argument, not --module"},
    {kOptionNames, "takes no --names"},
    {kOptionTimeout, "takes no --timeout"},
    {kOptionNoLoad, "takes no --no-load"},
    {kOptionFile, "takes no input file (-f)"},
    {kOptionField, "takes no --field"},
    {kOptionDelimiter, "takes no --delimiter"},
    {kOptionCsv, "takes no --csv"},
    {kOptionJson, "takes no --json"},
    {kOptionUnix, "takes no --unix"},
    {kOptionHeader, "takes no --header"},
};

}  // namespace

int reject_options(const command_line& cl, std::string_view command, uint32_t accepted) {
  for (const refusal& r : kRefusals) {
    if ((cl.given & r.option) && !(accepted & r.option)) {
      report(std::string(command) + " " + r.message);
      return kExitUsage;
    }
  }
  return kExitOk;
}

}  // namespace fmthost
