// Loading a module file as the host does.
#include "host/loader/module_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

struct loaded_module::state {
  std::unique_ptr<loaded_library> library;
  const image_info* image = nullptr;
  const pcn_desc* descriptor = nullptr;
  registration_entry entry = nullptr;
  std::vector<format_entry> formats;
};

loaded_library::~loaded_library() {
  if (handle_ != nullptr) dlclose(handle_);
  if (fd_ >= 0) ::close(fd_);
}

const std::string& loaded_library::path() const { return path_; }
const link_map& loaded_library::map() const { return *map_; }

void* loaded_library::symbol(const char* name) const {
  dlerror();
  void* address = dlsym(handle_, name);
  if (address == nullptr) return nullptr;
  // dlsym also searches the libraries the module depends on; keep only
  // what the module itself defines.
  Dl_info info;
  void* extra = nullptr;
  if (dladdr1(address, &info, &extra, RTLD_DL_LINKMAP) == 0 || extra != map_) return nullptr;
  return address;
}

loaded_module::~loaded_module() = default;

const std::string& loaded_module::path() const { return state_->library->path(); }
void* loaded_module::symbol(const char* name) const { return state_->library->symbol(name); }

const image_info* loaded_module::image() const { return state_->image; }
const pcn_desc* loaded_module::descriptor() const { return state_->descriptor; }
registration_entry loaded_module::entry() const { return state_->entry; }
const std::vector<format_entry>& loaded_module::formats() const { return state_->formats; }

const format_entry* loaded_module::find_format(const std::string& name) const {
  for (const format_entry& f : state_->formats) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

namespace {

load_result failure(const std::string& path, const std::string& reason) {
  return {nullptr, "cannot load module " + path + ": " + reason};
}

std::string fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// How many descriptor names are tried before the loader gives up.
constexpr int kNameAttempts = 4;

// A descriptor of the file's sealed bytes whose /proc/self/fd name no
// loaded library answers to. The dynamic loader reuses a loaded library
// for a name it knows, or for a file it has loaded already, so a taken
// name is left open (the next descriptor gets another number) and the
// next attempt uses a fresh copy. -1 when none is found.
int fresh_descriptor(const module_file& file) {
  std::vector<int> taken;
  int chosen = -1;
  for (int attempt = 0; attempt < kNameAttempts && chosen < 0; ++attempt) {
    const int source = attempt == 0 ? file.fd() : make_sealed_copy(file.path(), file.bytes());
    if (source < 0) break;
    const int fd = ::fcntl(source, F_DUPFD_CLOEXEC, 3);
    if (attempt != 0) ::close(source);
    if (fd < 0) break;
    if (void* known = dlopen(fd_path(fd).c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD)) {
      dlclose(known);
      taken.push_back(fd);
    } else {
      chosen = fd;
    }
  }
  for (int fd : taken) ::close(fd);
  return chosen;
}

// dlerror's text with the descriptor's name replaced by the file's.
std::string loader_reason(const char* why, const std::string& fd_name, const std::string& path) {
  std::string text = why ? why : "no reason given";
  for (size_t at = text.find(fd_name); at != std::string::npos; at = text.find(fd_name, at + path.size())) {
    text.replace(at, fd_name.size(), path);
  }
  return text;
}

}  // namespace

// The library dlopen makes of load_name (which holds fd, or is the file
// itself when fd is -1), its messages naming path.
library_result open_library(const std::string& path, const std::string& load_name, int fd) {
  std::unique_ptr<loaded_library> library(new loaded_library());
  library->path_ = path;
  library->fd_ = fd;
  dlerror();
  library->handle_ = dlopen(load_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library->handle_ == nullptr) {
    return {nullptr, "not a loadable shared library (" + loader_reason(dlerror(), load_name, path) + ")"};
  }
  link_map* map = nullptr;
  if (dlinfo(library->handle_, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
    return {nullptr, "the dynamic loader gives no link map"};
  }
  library->map_ = map;
  return {std::move(library), {}};
}

library_result load_library(const module_file& file) {
  const int fd = fresh_descriptor(file);
  if (fd < 0) return {nullptr, std::string("no descriptor for its sealed copy: ") + std::strerror(errno)};
  return open_library(file.path(), fd_path(fd), fd);
}

library_result load_library_in_place(const std::string& path) {
  // A name without a slash would be looked up on the library search path.
  return open_library(path, path.find('/') == std::string::npos ? "./" + path : path, -1);
}

load_result bring_up(library_result library, reference_host& host, void* pidb);

load_result load_module(const std::string& path, reference_host& host, void* pidb) {
  module_file_result opened = open_module_file(path);
  if (!opened.file) return {nullptr, opened.error};
  return load_module(*opened.file, host, pidb);
}

load_result load_module(const module_file& file, reference_host& host, void* pidb) {
  library_result library = load_library(file);
  if (!library.library) return failure(file.path(), library.error);
  return bring_up(std::move(library), host, pidb);
}

load_result load_module_in_place(const std::string& path, reference_host& host, void* pidb) {
  library_result library = load_library_in_place(path);
  if (!library.library) return failure(path, library.error);
  return bring_up(std::move(library), host, pidb);
}

// mcn_main, then the registration's steps from its answer.
load_result bring_up(library_result library, reference_host& host, void* pidb) {
  const std::string path = library.library->path();
  std::unique_ptr<loaded_module> module(new loaded_module());
  module->state_ = std::make_unique<loaded_module::state>();
  loaded_module::state& s = *module->state_;
  s.library = std::move(library.library);

  auto mcn_main = module->function<module_control_entry>("mcn_main");
  if (mcn_main == nullptr) return failure(path, "no module control entry mcn_main");
  const module_bounds any_address;
  registration r(any_address);
  std::optional<std::string> failed = r.take_image(mcn_main(host.gcb(), pidb));
  if (!failed) failed = r.request_list();
  if (!failed) failed = r.request_functions();
  if (failed) return failure(path, *failed);
  s.image = r.image();
  s.descriptor = r.descriptor();
  s.entry = r.entry();
  s.formats = r.formats();
  return {std::move(module), {}};
}

}  // namespace host
