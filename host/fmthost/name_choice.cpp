/*
 * Asks the library for the names of an id and hands them to out, which frees them; on failure out
 * keeps what it had.
 */
#include "host/fmthost/name_choice.h"

namespace fmthost {

bool choose_names(const std::optional<std::string>& id, chosen_names& out, std::string& error) {
  kelv_names* names = nullptr;
  if (kelv_names_named(id.value_or("en").c_str(), &names) != KELV_OK) {
    error = kelv_errmsg();
    return false;
  }
  out.reset(names);
  return true;
}

}  // namespace fmthost
