// Loads a module file as the host does: dlopen, mcn_main, the walk from
// vi_mcn to the registration entry, and requests 1 and 2. What is loaded
// is a checked, sealed copy of the file (host/protocol/module_file.h), except by
// the *_in_place functions, which are for the project's own build outputs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <link.h>

#include "host/protocol/module_file.h"
#include "host/protocol/registration.h"
#include "host/refhost/reference_host.h"

namespace host {

// A module file's library: loaded, its initialisers run, nothing else of
// it called yet.
class loaded_library {
 public:
  ~loaded_library();  // dlclose
  loaded_library(const loaded_library&) = delete;
  loaded_library& operator=(const loaded_library&) = delete;

  const std::string& path() const;  // the file as the caller named it
  void* symbol(const char* name) const;  // dlsym in this library only
  template <typename T>
  T function(const char* name) const { return reinterpret_cast<T>(symbol(name)); }
  const link_map& map() const;

 private:
  friend struct library_result open_library(const std::string&, const std::string&, int);
  loaded_library() = default;
  void* handle_ = nullptr;
  const link_map* map_ = nullptr;
  std::string path_;
  // The descriptor the library was opened through: held until it is
  // closed, so that no other file takes its /proc/self/fd name meanwhile.
  int fd_ = -1;
};

struct library_result {
  std::unique_ptr<loaded_library> library;  // null on failure
  std::string error;                        // why, not naming the file
};

// Loads the sealed copy of an opened and checked file with RTLD_NOW |
// RTLD_LOCAL, through /proc/self/fd: a library of its own, with its own
// globals, on every call, even for one file. Errors are the reason alone
// ("not a loadable shared library (PATH: ...)"), naming file.path() where
// the dynamic loader names a file.
library_result load_library(const module_file& file);

// The file at path itself, unchecked and unsealed, so that profilers and
// debuggers see the file and its symbols. Only for the project's own
// build outputs (benchmarks, profiling runs); never for a file a user
// names, which may change under the loader or be no module at all. Two
// loads of one path are one library, as dlopen makes them.
library_result load_library_in_place(const std::string& path);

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
  friend struct load_result bring_up(library_result library, reference_host& host, void* pidb);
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

// load_library_in_place(path), then as load_module: only for the project's
// own build outputs, as there.
load_result load_module_in_place(const std::string& path, reference_host& host, void* pidb = nullptr);

// The directory the build put the modules in. Only the tests, the fuzz
// targets and the benchmarks have it (library kelv_host); the tool, which
// is installed, links kelv_reference_host and knows no build tree.
std::string build_module_dir();

}  // namespace host
