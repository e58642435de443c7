/*
 * Opens the modules a command works with and looks up the format it names. open_format runs
 * open_modules first, since a format can be found only in a host that has its modules loaded. Both
 * report a failure themselves, so a caller just returns the status it gets.
 */
#include "host/fmthost/format_lookup.h"

#include <string_view>
#include <vector>

#include "host/fmthost/diagnostics.h"
#include "host/fmthost/exit_status.h"
#include "host/fmthost/joined_text.h"
#include "host/fmthost/name_choice.h"

namespace fmthost {

int open_modules(const command_line& cl, module_set& set, field_display& display) {
  std::string error;
  chosen_names names;
  if (!choose_names(cl.names, names, error)) return report(error), kExitUsage;

  if (!load_modules(cl.modules, set, error)) return report(error), kExitUsage;
  if (kelv_set_names(set.host, names.get()) != KELV_OK) return report(kelv_errmsg()), kExitUsage;
  // The names are set by now; a charset other than the ASCII one is copied into a string for the
  // display.
  const std::string_view charset = kelv_charset(set.host);
  display = charset == kNamesAsciiCharset ? field_display() : field_display(std::string(charset));
  return kExitOk;
}

int open_format(const command_line& cl, const std::string& format_name, module_set& set, chosen_format& format,
                field_display& display) {
  if (int rc = open_modules(cl, set, display); rc != kExitOk) return rc;
  format.host = set.host;
  if (kelv_find_format(set.host, format_name.c_str(), &format.info) == KELV_OK) return kExitOk;
  report("unknown format " + quoted(format_name) + "; known formats: " + joined(set.format_names()));
  return kExitUsage;
}

}  // namespace fmthost
