// Loads a module file as the host does: dlopen, mcn_main, the walk from
// vi_mcn to the registration entry, and requests 1 and 2. What is loaded
// is always a checked, sealed copy of the file (host/module_file.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/host_records.h"
#include "host/module_file.h"
#include "host/reference_host.h"

namespace host {

struct format_entry {
  std::string name;
  int16_t min_width;
  int16_t max_width;
  int16_t default_width;
  const fmtitem* item;       // the module's own item, read in place
  format_function function;
};

class loaded_module {
 public:
  ~loaded_module();  // dlclose
  loaded_module(const loaded_module&) = delete;
  loaded_module& operator=(const loaded_module&) = delete;

  const std::string& path() const;  // the file as the caller named it
  void* symbol(const char* name) const;  // dlsym in this module only
  template <typename T>
  T function(const char* name) const { return reinterpret_cast<T>(symbol(name)); }

  const image_info* image() const;          // mcn_main's result
  const pcn_desc* descriptor() const;
  registration_entry entry() const;
  const std::vector<format_entry>& formats() const;
  const format_entry* find_format(const std::string& name) const;

 private:
  friend struct load_result load_module(const module_file& file, reference_host& host, void* pidb);
  loaded_module() = default;
  struct state;
  std::unique_ptr<state> state_;
};

struct load_result {
  std::unique_ptr<loaded_module> module;  // null on failure
  std::string error;                      // why, when module is null
};

// Loads the sealed copy of an opened and checked file with RTLD_NOW |
// RTLD_LOCAL (through /proc/self/fd), calls mcn_main(host.gcb(), pidb),
// walks to the registration entry and registers its formats. Each call
// loads a library of its own, with its own globals, even for one file.
// Errors are one line naming file.path() and the reason (not loadable,
// missing symbol, wrong marker or magic, no descriptor, descriptor without
// entry, registration refused).
load_result load_module(const module_file& file, reference_host& host, void* pidb = nullptr);

// open_module_file(path), then load_module of it; the errors of both.
load_result load_module(const std::string& path, reference_host& host, void* pidb = nullptr);

// The directory the build put the modules in. Only the tests, the fuzz
// targets and the benchmarks have it (library kelv_host); the tool, which
// is installed, links kelv_reference_host and knows no build tree.
std::string build_module_dir();

}  // namespace host
