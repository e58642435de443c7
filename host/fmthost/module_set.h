// The modules a command works with, loaded into one reference host: those
// named by --module, else every *.so in the KELV_MODULE_PATH directories,
// else the installed or the build's own modules directory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/module_loader.h"
#include "host/reference_host.h"

namespace fmthost {

struct module_set {
  // The host outlives the modules: members are destroyed in reverse order.
  host::reference_host host;
  std::vector<std::unique_ptr<host::loaded_module>> modules;
  // Files of a searched directory that did not load, with the reason.
  std::vector<std::string> skipped;

  // The format registered under name, matched without regard to case;
  // the first module that registered it wins.
  const host::format_entry* find_format(const std::string& name) const;
  std::vector<std::string> format_names() const;  // sorted, each once
};

// Directories searched when no --module is given.
std::vector<std::string> module_directories();

// Loads the given files, or the files of module_directories() when there
// are none. A named file that does not load is an error (false, error set);
// a file of a searched directory is only skipped.
bool load_modules(const std::vector<std::string>& files, module_set& set, std::string& error);

// A module argument of info or check: a path as given, or, for a bare name
// such as "kelvanor" that is no file, NAME.so in the searched directories.
std::string resolve_module_argument(const std::string& argument);

}  // namespace fmthost
