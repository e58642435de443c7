// What a kelv_host and a kelv_names are behind the public handles.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/loader/module_loader.h"
#include "host/refhost/reference_host.h"
#include "kelv/kelv.h"

namespace libkelv {

// The character set of the built-in names.
inline constexpr char kAsciiCharset[] = "ASCII";

// One format as the host offers it: the first module's that registers the
// name (without regard to case).
struct format_row {
  const host::format_entry* entry;
  const host::loaded_module* module;
};

}  // namespace libkelv

struct kelv_names {
  host::name_set names;
  std::string charset;  // the set the names' bytes are in
};

struct kelv_host {
  // The reference host outlives the modules loaded into it: members are
  // destroyed in reverse order.
  host::reference_host reference;
  std::vector<std::unique_ptr<host::loaded_module>> modules;
  std::vector<libkelv::format_row> formats;  // sorted by name, each once
  // One line for each file of a searched directory that did not load.
  std::vector<std::string> skipped;
  std::string charset = libkelv::kAsciiCharset;
};
