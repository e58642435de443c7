#include "host/fmthost/module_set.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/fmthost/diagnostics.h"
#include "host/fmthost/joined_text.h"
#include "host/fmthost/quoted_text.h"

#ifndef FMTHOST_BUILD_MODULES_FROM_TOOL
#error "FMTHOST_BUILD_MODULES_FROM_TOOL is set by the build"
#endif

namespace fmthost {
namespace {

namespace fs = std::filesystem;

// <prefix>/lib/kelv beside an installed <prefix>/bin/fmthost.
constexpr char kInstalledModulesFromTool[] = "../lib/kelv";
// The file that marks a build tree's top directory.
constexpr char kBuildTreeMark[] = "CMakeCache.txt";

// The modules directory beside this executable: the installed layout
// first, else the build tree's (recognised by its top directory's mark).
// Empty when the tool's own location cannot be read.
fs::path own_module_dir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path tool_dir = exe.parent_path();
  const fs::path installed = (tool_dir / kInstalledModulesFromTool).lexically_normal();
  if (fs::is_directory(installed, ec)) return installed;
  const fs::path build = (tool_dir / FMTHOST_BUILD_MODULES_FROM_TOOL).lexically_normal();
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

// True for the errors that tell of the process's resources, not of a
// file: too many open files, no memory. Then nothing more can be loaded,
// and it is the tool that failed, not the module.
bool is_resource_shortage(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM; }

// Memory that a process not short of it can always map: many times what
// loading a module takes.
constexpr size_t kMemoryProbeBytes = size_t{4} << 20;

// Whether a module failed to load for want of the process's resources:
// the loader's one-line reason ends in the system's text for a shortage
// wherever an error number lies behind it; where it does not (the dynamic
// loader's "failed to map segment"), a block of memory that cannot be
// mapped now tells that it was the process, not the module, that lacked
// memory.
bool load_failed_for_resources(const std::string& reason) {
  for (int error : {EMFILE, ENFILE, ENOMEM}) {
    if (reason.find(std::strerror(error)) != std::string::npos) return true;
  }
  void* probe = ::mmap(nullptr, kMemoryProbeBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe == MAP_FAILED) return true;
  ::munmap(probe, kMemoryProbeBytes);
  return false;
}

// Every entry of dir named like a module, whatever it is: one that is no
// module is reported when it fails to load. A directory that cannot be
// read is passed over, unless the process lacks the resources to read it:
// false then, with the reason in error.
bool modules_in(const std::string& dir, std::vector<std::string>& files, std::string& error) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".so") files.push_back(it->path().string());
  }
  if (ec && is_resource_shortage(ec.value())) {
    error = "cannot read the module directory " + dir + ": " + ec.message();
    return false;
  }
  std::sort(files.begin(), files.end());
  return true;
}

// A regular file (or a link to one) of that name in the current directory.
bool file_here(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<std::string> module_set::format_names() const {
  std::vector<std::string> names;
  kelv_format_info info;
  for (size_t i = 0; host && i < kelv_format_count(host); ++i) {
    if (kelv_format_at(host, i, &info) == KELV_OK) names.emplace_back(info.name);
  }
  return names;
}

std::vector<std::string> module_directories() {
  if (const char* path = std::getenv("KELV_MODULE_PATH"); path && *path) return split_path(path);
  const fs::path own = own_module_dir();
  if (own.empty()) return {};
  return {own.string()};
}

bool load_modules(const std::vector<std::string>& modules, module_set& set, std::string& error) {
  if (!set.host && kelv_open_empty(&set.host) != KELV_OK) {
    error = kelv_errmsg();
    return false;
  }
  if (!modules.empty()) {
    for (const std::string& module : modules) {
      const std::optional<std::string> path = find_module(module, error);
      if (!path) return false;
      if (kelv_add_module(set.host, path->c_str()) != KELV_OK) {
        error = kelv_errmsg();
        return false;
      }
    }
    return true;
  }
  for (const std::string& dir : module_directories()) {
    std::vector<std::string> files;
    if (!modules_in(dir, files, error)) return false;
    for (const std::string& file : files) {
      const kelv_status added = kelv_add_module(set.host, file.c_str());
      if (added == KELV_OK) continue;
      const std::string reason = kelv_errmsg();
      if (added == KELV_ERR_MEMORY || load_failed_for_resources(reason)) {
        error = reason + " (fmthost is short of memory or open files)";
        return false;
      }
      report(reason + " (skipped)");
      set.skipped.push_back(file);
    }
  }
  return true;
}

std::optional<std::string> find_module(const std::string& argument, std::string& error) {
  if (argument.find('/') != std::string::npos || argument.empty() || file_here(argument)) return argument;
  std::error_code ec;
  const std::vector<std::string> dirs = module_directories();
  for (const std::string& dir : dirs) {
    const fs::path candidate = fs::path(dir) / (argument + ".so");
    if (fs::exists(candidate, ec)) return candidate.string();
  }
  const std::string where = dirs.empty() ? std::string("no module directory") : joined(dirs, ":");
  error = "no module " + fmthost::quoted(argument) + ": no file of that name in the current directory";
  if (argument.ends_with(".so")) {
    error += " (a module name without .so is looked for in " + where + ")";
  } else {
    error += ", and no " + argument + ".so in " + where;
  }
  return std::nullopt;
}

}  // namespace fmthost
