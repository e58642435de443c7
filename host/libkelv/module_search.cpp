// Module discovery: a path the caller names, KELV_MODULE_PATH, or the
// modules installed beside the library, found from the library's own file.
#include "host/libkelv/module_search.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <system_error>

#include "host/libkelv/failure.h"

#ifndef KELV_MODULES_FROM_LIBRARY
#error "KELV_MODULES_FROM_LIBRARY and KELV_BUILD_MODULES_FROM_LIBRARY are set by the build"
#endif

namespace libkelv {
namespace {

namespace fs = std::filesystem;

// The file that marks a build tree's top directory.
constexpr char kBuildTreeMark[] = "CMakeCache.txt";
constexpr char kModuleSuffix[] = ".so";
constexpr char kModulePathVariable[] = "KELV_MODULE_PATH";

// The directory the library's own file lies in, empty when dladdr cannot
// tell: its physical path, as the name it was loaded by may hold a ".."
// after a symbolic link (a loader's $ORIGIN/../lib).
fs::path library_dir() {
  Dl_info info;
  if (dladdr(reinterpret_cast<const void*>(&library_dir), &info) == 0 || info.dli_fname == nullptr) return {};
  std::error_code ec;
  fs::path file = fs::canonical(info.dli_fname, ec);
  if (ec) file = fs::absolute(info.dli_fname, ec);
  return ec ? fs::path() : file.parent_path();
}

// The installed modules beside the library; in a build tree (recognised by
// its top directory's mark), the build's modules directory.
fs::path own_module_dir() {
  const fs::path dir = library_dir();
  if (dir.empty()) return {};
  std::error_code ec;
  const fs::path installed = (dir / KELV_MODULES_FROM_LIBRARY).lexically_normal();
  if (fs::is_directory(installed, ec)) return installed;
  const fs::path build = (dir / KELV_BUILD_MODULES_FROM_LIBRARY).lexically_normal();
  if (fs::is_directory(build, ec) && fs::exists(build.parent_path() / kBuildTreeMark, ec)) return build;
  return installed;  // named in the message when no module is found
}

std::vector<std::string> split_path(const std::string& list) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t colon = std::min(list.find(':', start), list.size());
    if (colon > start) parts.push_back(list.substr(start, colon - start));
    start = colon + 1;
  }
  return parts;
}

// Memory that a process not short of it can always map: many times what
// loading a module takes.
constexpr size_t kMemoryProbeBytes = size_t{4} << 20;

// Whether a module failed to load for want of the process's resources:
// the loader's reason ends in the system's text for a shortage wherever an
// error number lies behind it; where none does (the dynamic loader's
// "failed to map segment"), memory that cannot be mapped now tells.
bool failed_for_resources(const std::string& reason) {
  for (int error : {EMFILE, ENFILE, ENOMEM}) {
    if (reason.find(std::strerror(error)) != std::string::npos) return true;
  }
  void* probe = ::mmap(nullptr, kMemoryProbeBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe == MAP_FAILED) return true;
  ::munmap(probe, kMemoryProbeBytes);
  return false;
}

// The entries of dir named like modules, sorted; a directory that cannot
// be read is passed over unless the process lacks the resources to read it.
kelv_status modules_in(const std::string& dir, std::vector<std::string>& files) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == kModuleSuffix) files.push_back(it->path().string());
  }
  if (ec && (ec.value() == EMFILE || ec.value() == ENFILE || ec.value() == ENOMEM)) {
    return fail(KELV_ERR_SYSTEM, "cannot read the module directory " + dir + ": " + ec.message());
  }
  std::sort(files.begin(), files.end());
  return KELV_OK;
}

kelv_status load_file(const std::string& path, kelv_host& host) {
  host::load_result r = host::load_module(path, host.reference);
  if (!r.module) return fail(KELV_ERR_MODULE, r.error);
  host.modules.push_back(std::move(r.module));
  return KELV_OK;
}

kelv_status load_directories(const std::vector<std::string>& dirs, const std::string& where, kelv_host& host) {
  for (const std::string& dir : dirs) {
    std::vector<std::string> files;
    if (kelv_status s = modules_in(dir, files); s != KELV_OK) return s;
    for (const std::string& file : files) {
      host::load_result r = host::load_module(file, host.reference);
      if (r.module) {
        host.modules.push_back(std::move(r.module));
      } else if (failed_for_resources(r.error)) {
        return fail(KELV_ERR_SYSTEM, r.error + " (the process is short of memory or open files)");
      } else {
        host.skipped.push_back(r.error);
      }
    }
  }
  if (!host.modules.empty()) return KELV_OK;
  std::string message = "no modules found in " + where;
  if (!host.skipped.empty()) {
    message += "; " + std::to_string(host.skipped.size()) + " did not load, the first: " + host.skipped.front();
  }
  return fail(KELV_ERR_NO_MODULES, message);
}

bool same_name(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Every module's formats, sorted by name without regard to case, each name
// once: the first module's that registers it.
void list_formats(kelv_host& host) {
  for (const auto& m : host.modules) {
    for (const host::format_entry& f : m->formats()) host.formats.push_back({&f, m.get()});
  }
  std::stable_sort(host.formats.begin(), host.formats.end(), [](const format_row& a, const format_row& b) {
    return strcasecmp(a.entry->name.c_str(), b.entry->name.c_str()) < 0;
  });
  host.formats.erase(std::unique(host.formats.begin(), host.formats.end(),
                                 [](const format_row& a, const format_row& b) {
                                   return same_name(a.entry->name, b.entry->name);
                                 }),
                     host.formats.end());
}

}  // namespace

kelv_status load_host_modules(const char* module_path, kelv_host& host) {
  kelv_status status;
  if (module_path != nullptr) {
    struct stat st;
    if (::stat(module_path, &st) == 0 && S_ISDIR(st.st_mode)) {
      status = load_directories({module_path}, std::string(module_path), host);
    } else {
      status = load_file(module_path, host);
    }
  } else if (const char* list = std::getenv(kModulePathVariable); list != nullptr && *list != '\0') {
    const std::vector<std::string> dirs = split_path(list);
    status = load_directories(dirs, joined(dirs, ":") + " (" + kModulePathVariable + ")", host);
  } else {
    const fs::path own = own_module_dir();
    if (own.empty()) return fail(KELV_ERR_NO_MODULES, "the library cannot tell where its own file lies, "
                                                       "so it has no installed modules; name a module path "
                                                       "or set KELV_MODULE_PATH");
    status = load_directories({own.string()}, own.string() + " (the modules installed with the library)", host);
  }
  if (status == KELV_OK) list_formats(host);
  return status;
}

kelv_status add_module_file(const std::string& path, kelv_host& host) {
  if (kelv_status s = load_file(path, host); s != KELV_OK) return s;
  host.formats.clear();
  list_formats(host);
  return KELV_OK;
}

std::vector<std::string> search_dirs() {
  if (const char* list = std::getenv(kModulePathVariable); list != nullptr && *list != '\0') return split_path(list);
  const fs::path own = own_module_dir();
  if (own.empty()) return {};
  return {own.string()};
}

}  // namespace libkelv
