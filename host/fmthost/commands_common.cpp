/*
 * Shared steps of the commands: refusing options a command does not take, then opening the format
 * it names. Both print the reason for a refusal and return an exit status, so a caller goes on
 * only after kExitOk. Opening goes from the names to the modules to the lookup, and fills the
 * caller's set, format and display on the way.
 */
#include <cstdio>

#include "host/fmthost/commands.h"
#include "host/fmthost/name_choice.h"

namespace fmthost {

void report(const std::string& message) { std::fprintf(stderr, "fmthost: %s\n", message.c_str()); }

// The first refused option ends the check, so one message is printed even when several options are
// wrong.
int reject_options(const command_line& cl, std::string_view command, bool width, bool blanks,
                   bool modules_and_names, bool drop_bad_lines) {
  const std::string c(command);
  // Tests that a width was given, not its value: "-w 0" is refused too.
  if (!width && cl.width) return report(c + " takes no width (-w)"), kExitUsage;
  if (!drop_bad_lines && cl.drop_bad_lines) return report(c + " takes no --drop-bad-lines"), kExitUsage;
  if (!blanks && cl.show_blanks) return report(c + " takes no --show-blanks"), kExitUsage;
  if (!modules_and_names && !cl.modules.empty()) {
    return report(c + " takes the module file as its argument, not --module"), kExitUsage;
  }
  if (!modules_and_names && cl.names) return report(c + " takes no --names"), kExitUsage;
  if (!modules_and_names && cl.numbers != plain_numbers::host_seconds) return report(c + " takes no --unix"), kExitUsage;
  if (command != "check" && cl.timeout) return report(c + " takes no --timeout"), kExitUsage;
  if (command != "check" && cl.no_load) return report(c + " takes no --no-load"), kExitUsage;
  return kExitOk;
}

static std::string joined(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (const std::string& item : items) {
    // Two items "a" and "b" with ", " give "a, b"; no items give an empty text.
    if (!out.empty()) out += separator;
    out += item;
  }
  return out;
}

int open_format(const command_line& cl, const std::string& format_name, module_set& set,
                const host::format_entry*& format, field_display& display) {
  std::string error;
  chosen_names chosen;
  if (!choose_names(cl.names, chosen, error)) return report(error), kExitUsage;
  set.host.use_names(chosen.names);
  // Without a charset the display passes the field's bytes through unchanged.
  display = chosen.charset.empty() ? field_display() : field_display(chosen.charset);

  if (!load_modules(cl.modules, set, error)) return report(error), kExitUsage;
  format = set.find_format(format_name);
  if (format) return kExitOk;

  // With no modules at all, the directories searched tell the user more than an empty list of
  // formats.
  if (set.modules.empty()) {
    report("no modules found in " + joined(module_directories(), ":") +
           "\n  (name modules with --module MODULE or KELV_MODULE_PATH=DIR:DIR)");
    return kExitUsage;
  }
  report("unknown format " + quoted(format_name) + "; known formats: " + joined(set.format_names(), ", "));
  return kExitUsage;
}

}  // namespace fmthost
