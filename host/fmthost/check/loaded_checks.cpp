// Which check runs what: each check of a loaded module brings it up as
// far as it needs, then runs its own check. They run the module's code, so
// fmthost runs each in a child.
#include "host/fmthost/check/loaded_checks.h"

#include "host/fmthost/check/module_checks.h"

namespace fmthost {

std::string loaded_check_name(loaded_step step, const std::string& format_name) {
  switch (step) {
    case loaded_step::load: return "loads in the reference host";
    case loaded_step::control_entry: return "mcn_main answers vi_mcn";
    case loaded_step::format_list: return "registration request 1 (format list)";
    case loaded_step::format_functions: return "registration request 2 (format functions)";
    case loaded_step::other_requests: return "other requests answer null";
    case loaded_step::format: return "format " + format_name + ": width limits and field";
    case loaded_step::version: return "version record layout";
  }
  return "";
}

namespace {

// How far a check brings the module up before it checks.
enum class stage { loaded, controlled, entry_found, listed, with_functions };

stage stage_needed(loaded_step step) {
  switch (step) {
    case loaded_step::load:
    case loaded_step::version: return stage::loaded;
    case loaded_step::control_entry: return stage::controlled;
    case loaded_step::format_list:
    case loaded_step::other_requests: return stage::entry_found;
    case loaded_step::format_functions: return stage::listed;
    case loaded_step::format: return stage::with_functions;
  }
  return stage::with_functions;
}

}  // namespace

void run_loaded_check(loaded_step step, size_t format_index, const std::string& name, const host::module_file& file,
                      const child_channel& channel) {
  check_list checks([&channel](const check_result& r) { channel.result(r); });
  module_under_check m(file, channel);
  const stage needed = stage_needed(step);
  std::optional<std::string> failed = m.load();
  if (!failed && needed >= stage::controlled) failed = m.call_control_entry();
  if (!failed && needed >= stage::entry_found) failed = m.find_entry();
  if (!failed && needed >= stage::listed) failed = m.request_list();
  if (!failed && needed >= stage::with_functions) failed = m.request_functions();
  // Loading and mcn_main are checked by bringing the module up.
  if (failed || step == loaded_step::load || step == loaded_step::control_entry) {
    checks.add(name, !failed, failed.value_or(step == loaded_step::control_entry ? "answer is vi_mcn" : ""));
    return;
  }
  switch (step) {
    case loaded_step::format_list: check_request_1(m, checks); break;
    case loaded_step::format_functions: check_request_2(m, checks); break;
    case loaded_step::other_requests: check_other_requests(m, checks); break;
    case loaded_step::version: check_version(m, checks); break;
    case loaded_step::format:
      if (format_index < m.formats().size()) {
        check_format(m, m.formats()[format_index], checks);
      } else {
        checks.add(name, false, "the module now registers only " + std::to_string(m.formats().size()) + " formats");
      }
      break;
    default: break;
  }
}

}  // namespace fmthost
