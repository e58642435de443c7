#include "host/fmthost/format_lookup.h"

#include <vector>

#include "host/fmthost/diagnostics.h"
#include "host/fmthost/exit_status.h"
#include "host/fmthost/joined_text.h"

namespace fmthost {

int open_modules(const command_line& cl, module_set& set) {
  const std::string names_id = cl.names.value_or("en");
  const host::name_set* names = host::find_name_set(names_id);
  if (!names) {
    report("no name set " + quoted(names_id) + "; known name sets: " + joined(host::name_set_ids(), ", "));
    return kExitUsage;
  }
  set.host.use_names(*names);

  std::string error;
  if (!load_modules(cl.modules, set, error)) return report(error), kExitUsage;
  if (set.modules.empty()) {
    report("no modules found in " + joined(module_directories(), ":") +
           "\n  (name modules with --module MODULE or KELV_MODULE_PATH=DIR:DIR)");
    return kExitUsage;
  }
  return kExitOk;
}

int open_format(const command_line& cl, const std::string& format_name, module_set& set,
                const host::format_entry*& format) {
  if (int rc = open_modules(cl, set); rc != kExitOk) return rc;
  format = set.find_format(format_name);
  if (format) return kExitOk;
  report("unknown format " + quoted(format_name) + "; known formats: " + joined(set.format_names(), ", "));
  return kExitUsage;
}

}  // namespace fmthost
