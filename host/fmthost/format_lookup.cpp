#include "host/fmthost/format_lookup.h"

#include <vector>

#include "host/fmthost/diagnostics.h"
#include "host/fmthost/exit_status.h"
#include "host/fmthost/joined_text.h"
#include "host/fmthost/name_choice.h"

namespace fmthost {

int open_modules(const command_line& cl, module_set& set, field_display& display) {
  std::string error;
  chosen_names chosen;
  if (!choose_names(cl.names, chosen, error)) return report(error), kExitUsage;
  set.host.use_names(chosen.names);
  display = chosen.charset.empty() ? field_display() : field_display(chosen.charset);

  if (!load_modules(cl.modules, set, error)) return report(error), kExitUsage;
  if (set.modules.empty()) {
    report("no modules found in " + joined(module_directories(), ":") +
           "\n  (name modules with --module MODULE or KELV_MODULE_PATH=DIR:DIR)");
    return kExitUsage;
  }
  return kExitOk;
}

int open_format(const command_line& cl, const std::string& format_name, module_set& set,
                const host::format_entry*& format, field_display& display) {
  if (int rc = open_modules(cl, set, display); rc != kExitOk) return rc;
  format = set.find_format(format_name);
  if (format) return kExitOk;
  report("unknown format " + quoted(format_name) + "; known formats: " + joined(set.format_names()));
  return kExitUsage;
}

}  // namespace fmthost
