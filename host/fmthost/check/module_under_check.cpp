/*
 * Brings one module up in stages, each storing what the next one needs: load fills library_ and
 * view_, call_control_entry image_, find_entry entry_, request_list formats_, and
 * request_functions completes those formats with their functions. The stages must run in that
 * order and stop at the first failure, because a later stage uses these members without testing
 * them.
 */
#include "host/fmthost/check/module_under_check.h"

#include <cstddef>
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
  // sizeof counts the closing NUL, so one less compares just the 14 characters of the prefix; for
  // "/proc/self/fd/7" atoi then reads the 7. A name of another form reports no descriptor.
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
  if (image_ != symbol("vi_mcn")) return "answer is " + view_->name_of(image_);
  return std::nullopt;
}

std::optional<std::string> module_under_check::find_entry() {
  const void* pcns_word = &image_->pcns;
  // Forming the field's address reads nothing, so it can be tested first; the pointer is read only
  // when that address lies in the module.
  const auto* pcns = view_->file_address(pcns_word) ? image_->pcns : nullptr;
  if (!pcns || !inside(pcns, sizeof *pcns)) return std::string("offset 96 of vi_mcn does not address mcn_pcns");
  const pcn_desc* d = pcns->first;
  if (!d || !inside(d, sizeof *d)) return std::string("mcn_pcns lists no entry descriptor inside the module");
  if (!view_->is_exported_function(reinterpret_cast<const void*>(d->entry))) {
    return std::string("the entry descriptor's registration entry is no exported function");
  }
  entry_ = d->entry;
  return std::nullopt;
}

std::optional<std::string> module_under_check::request_list() {
  channel_.phase("registration request 1");
  const auto* list = static_cast<const fmtlist*>(entry_(REQUEST_FORMAT_LIST));
  // The count is held to 1 to 64 before it is multiplied, so a negative count never becomes a huge
  // size_t.
  if (!list || list->count < 1 || list->count > kMostFormats ||
      !inside(list->items, sizeof(fmtitem) * static_cast<size_t>(list->count))) {
    return std::string("registration request 1 gave no usable format list");
  }
  for (int32_t i = 0; i < list->count; ++i) {
    const fmtitem& item = list->items[i];
    // strnlen stops at the field's size, because a name that fills the field has no NUL. The
    // function stays null until request_functions.
    formats_.push_back({std::string(item.name, strnlen(item.name, sizeof item.name)), item.min_width,
                        item.max_width, item.default_width, &item, nullptr});
  }
  return std::nullopt;
}

std::optional<std::string> module_under_check::request_functions() {
  channel_.phase("registration request 2");
  const auto* funcs = static_cast<const fmtfuncs*>(entry_(REQUEST_FORMAT_FUNCTIONS));
  if (!funcs) return std::string("registration request 2 gave no functions");
  // Function i belongs to item i of the list; for i = 2 its pointer is read 16 bytes after the
  // first.
  for (size_t i = 0; i < formats_.size(); ++i) {
    // The function array runs on past the record's first element.
    std::memcpy(&formats_[i].function,
                reinterpret_cast<const unsigned char*>(funcs) + offsetof(fmtfuncs, functions) + 8 * i,
                sizeof(format_function));
    if (!view_->is_exported_function(reinterpret_cast<const void*>(formats_[i].function))) {
      return "function " + std::to_string(i) + " is no exported function";
    }
  }
  return std::nullopt;
}

}  // namespace fmthost
