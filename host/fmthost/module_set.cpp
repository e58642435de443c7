/*
 * Opens a host of the library with modules and finds module files by name. load_modules() with
 * names starts from an empty host and adds the file find_module() gives for each, stopping at the
 * first failure; without names it leaves the search to the library and then collects the files
 * that were skipped. The host is written straight into the caller's set, whose destructor closes
 * it.
 */
#include "host/fmthost/module_set.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "host/fmthost/diagnostics.h"
#include "host/fmthost/joined_text.h"
#include "host/fmthost/quoted_text.h"

namespace fmthost {
namespace {

namespace fs = std::filesystem;

// A regular file (or a link to one) of that name in the current directory.
bool file_here(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The named modules, each found and loaded, into an empty host.
bool load_named(const std::vector<std::string>& modules, module_set& set, std::string& error) {
  if (kelv_open_empty(&set.host) != KELV_OK) return error = kelv_errmsg(), false;
  for (const std::string& module : modules) {
    const std::optional<std::string> path = find_module(module, error);
    if (!path) return false;
    if (kelv_add_module(set.host, path->c_str()) != KELV_OK) return error = kelv_errmsg(), false;
  }
  return true;
}

}  // namespace

std::vector<std::string> module_set::format_names() const {
  std::vector<std::string> names;
  kelv_format_info info;
  // The test of host makes a set that was never opened give an empty list.
  for (size_t i = 0; host && i < kelv_format_count(host); ++i) {
    if (kelv_format_at(host, i, &info) == KELV_OK) names.emplace_back(info.name);
  }
  return names;
}

std::vector<std::string> module_directories() {
  std::vector<std::string> dirs;
  // The list's size is the next index to ask for, so each directory must be added before the next
  // call; null ends the list.
  for (const char* dir; (dir = kelv_module_search_dir(dirs.size())) != nullptr;) dirs.emplace_back(dir);
  return dirs;
}

bool load_modules(const std::vector<std::string>& modules, module_set& set, std::string& error) {
  if (!modules.empty()) return load_named(modules, set, error);
  if (const kelv_status opened = kelv_open(nullptr, &set.host); opened != KELV_OK) {
    error = kelv_errmsg();
    if (opened == KELV_ERR_NO_MODULES) error += "\n  (name modules with --module MODULE or KELV_MODULE_PATH=DIR:DIR)";
    return false;
  }
  // set.skipped.size() is the index here, so the list must be empty on entry or the first entries
  // are passed over.
  for (const char* skipped; (skipped = kelv_skipped(set.host, set.skipped.size())) != nullptr;) {
    report(std::string(skipped) + " (skipped)");
    set.skipped.emplace_back(skipped);
  }
  return true;
}

std::optional<std::string> find_module(const std::string& argument, std::string& error) {
  // An argument with a slash, or an empty one, is returned without a look at the disk; a wrong
  // path shows up when it is opened.
  if (argument.find('/') != std::string::npos || argument.empty() || file_here(argument)) return argument;
  std::error_code ec;
  const std::vector<std::string> dirs = module_directories();
  for (const std::string& dir : dirs) {
    const fs::path candidate = fs::path(dir) / (argument + ".so");
    // The first directory that has the file wins. Passing ec turns a failed lookup into a plain no
    // instead of an exception.
    if (fs::exists(candidate, ec)) return candidate.string();
  }
  const std::string where = dirs.empty() ? std::string("no module directory") : joined(dirs, ":");
  error = "no module " + fmthost::quoted(argument) + ": no file of that name in the current directory";
  // For "x.so" the search tried x.so.so, so the message points to the name without its ending.
  if (argument.ends_with(".so")) {
    error += " (a module name without .so is looked for in " + where + ")";
  } else {
    error += ", and no " + argument + ".so in " + where;
  }
  return std::nullopt;
}

}  // namespace fmthost
