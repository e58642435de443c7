// The modules a command works with, loaded into one host of the library:
// those named by --module, else those the library finds by itself (every
// *.so in the KELV_MODULE_PATH directories, else the modules installed
// with it, or the build's for a library in its build tree).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kelv/kelv.h"

namespace fmthost {

struct module_set {
  module_set() = default;
  ~module_set() { kelv_close(host); }
  module_set(const module_set&) = delete;
  module_set& operator=(const module_set&) = delete;

  kelv_host* host = nullptr;  // null until load_modules opens it
  // Files of a searched directory that did not load, each already
  // reported on standard error with the reason; the others are used.
  std::vector<std::string> skipped;

  std::vector<std::string> format_names() const;  // sorted, each once
};

// Directories searched when no --module is given.
std::vector<std::string> module_directories();

// Opens set.host with the given modules (each a name or a path, see
// find_module), or the *.so files of module_directories() when
// there are none. A named module that does not load is an error (false,
// error set to one line naming the file and the reason), and so is a
// search that finds none. A file of a searched directory that does not
// load is reported on standard error, added to skipped, and the rest are
// still loaded, unless it failed for want of the process's resources
// (open files, memory): that is an error.
bool load_modules(const std::vector<std::string>& modules, module_set& set, std::string& error);

// A module argument of --module, info or check. With a slash it is a path.
// Without one it is a file of the current directory when that exists, else
// a module name such as "kelvanor": NAME.so in the searched directories.
// Only a regular file counts: a directory of that name is passed over.
// Neither the library search path nor LD_LIBRARY_PATH is ever consulted.
// Without a slash and found nowhere: nullopt, with error telling where the
// module was looked for.
std::optional<std::string> find_module(const std::string& argument, std::string& error);

}  // namespace fmthost
