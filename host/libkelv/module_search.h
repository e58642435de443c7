// Where a host finds its modules, and their loading into it.
#pragma once

#include <string>
#include <vector>

#include "host/libkelv/library_host.h"

namespace libkelv {

// Loads module_path (a module file, or a directory of *.so files), else
// the directories of KELV_MODULE_PATH, else the modules installed beside
// the library, into host, and fills host.formats. A file named is loaded
// or the call fails; a file of a directory that does not load is passed
// over and listed in host.skipped, unless it failed for want of the
// process's resources. KELV_OK, or the failure with its message set.
kelv_status load_host_modules(const char* module_path, kelv_host& host);

// Loads the module file path into host after its modules, and lists the
// formats again. KELV_OK, or KELV_ERR_MODULE with its message set.
kelv_status add_module_file(const std::string& path, kelv_host& host);

// The directories load_host_modules searches when it is given no path.
std::vector<std::string> search_dirs();

}  // namespace libkelv
