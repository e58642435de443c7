// Where the build put the modules: for the tests, fuzz targets and
// benchmarks that run in the build tree, never for the installed tool.
#include "host/loader/module_loader.h"

namespace host {

std::string build_module_dir() { return KELV_MODULE_DIR; }

}  // namespace host
