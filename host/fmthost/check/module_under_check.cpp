/*
 * Brings a module up in stages, each returning nothing on success or the reason it stopped. The
 * stages build on each other: load fills library_ and view_, call_control_entry needs both and
 * leaves image_, and find_entry hands image_ to the registration that the two requests continue.
 */
#include "host/fmthost/check/module_under_check.h"

#include <cstdlib>
#include <cstring>

namespace fmthost {

std::optional<std::string> module_under_check::load() {
  channel_.phase("loading the file (its initialisers)");
  host::library_result loaded = host::load_library(file_);
  if (!loaded.library) return loaded.error;
  library_ = std::move(loaded.library);
  // The host holds the descriptor it loaded the library through.
  constexpr char kFdPrefix[] = "/proc/self/fd/";
  // With l_name "/proc/self/fd/7", the text behind the prefix gives descriptor 7, which is
  // reported as the host's own.
  if (const char* name = library_->map().l_name; name && std::strncmp(name, kFdPrefix, sizeof kFdPrefix - 1) == 0) {
    channel_.host_opened(std::atoi(name + sizeof kFdPrefix - 1));
  }
  // The dynamic section lies inside every loaded module.
  view_ = module_view::holding(library_->map().l_ld, file_.elf());
  if (!view_) return std::string("load address not found");
  return std::nullopt;
}

std::optional<std::string> module_under_check::call_control_entry() {
  const auto mcn_main = function<module_control_entry>("mcn_main");
  if (!mcn_main) return std::string("mcn_main not exported");
  channel_.phase("mcn_main");
  image_ = mcn_main(host_.gcb(), nullptr);
  // The answer has to be the very address of the exported vi_mcn; a copy with equal contents
  // fails.
  if (image_ != symbol("vi_mcn")) return "answer is " + view_->name_of(image_);
  return std::nullopt;
}

std::optional<std::string> module_under_check::find_entry() { return registration_.take_image(image_); }

std::optional<std::string> module_under_check::request_list() {
  channel_.phase("registration request 1");
  return registration_.request_list();
}

std::optional<std::string> module_under_check::request_functions() {
  channel_.phase("registration request 2");
  return registration_.request_functions();
}

}  // namespace fmthost
