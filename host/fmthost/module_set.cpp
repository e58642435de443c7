#include "host/fmthost/module_set.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fmthost {
namespace {

namespace fs = std::filesystem;

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// <prefix>/lib/kelv next to an installed <prefix>/bin/fmthost.
std::string installed_module_dir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  const fs::path dir = exe.parent_path().parent_path() / "lib" / "kelv";
  return fs::is_directory(dir, ec) ? dir.string() : "";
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

std::vector<std::string> modules_in(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".so" && it->is_regular_file(ec)) files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

const host::format_entry* module_set::find_format(const std::string& name) const {
  const std::string wanted = upper(name);
  for (const auto& m : modules) {
    if (const host::format_entry* f = m->find_format(wanted)) return f;
  }
  return nullptr;
}

std::vector<std::string> module_set::format_names() const {
  std::vector<std::string> names;
  for (const auto& m : modules) {
    for (const host::format_entry& f : m->formats()) names.push_back(f.name);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<std::string> module_directories() {
  if (const char* path = std::getenv("KELV_MODULE_PATH"); path && *path) return split_path(path);
  const std::string installed = installed_module_dir();
  return {installed.empty() ? host::build_module_dir() : installed};
}

bool load_modules(const std::vector<std::string>& files, module_set& set, std::string& error) {
  if (!files.empty()) {
    for (const std::string& file : files) {
      host::load_result r = host::load_module(file, set.host);
      if (!r.module) {
        error = file + " is not a module: " + r.error;
        return false;
      }
      set.modules.push_back(std::move(r.module));
    }
    return true;
  }
  for (const std::string& dir : module_directories()) {
    for (const std::string& file : modules_in(dir)) {
      host::load_result r = host::load_module(file, set.host);
      if (r.module) {
        set.modules.push_back(std::move(r.module));
      } else {
        set.skipped.push_back(file + ": " + r.error);
      }
    }
  }
  return true;
}

std::string resolve_module_argument(const std::string& argument) {
  std::error_code ec;
  if (argument.find('/') != std::string::npos || fs::exists(argument, ec)) return argument;
  for (const std::string& dir : module_directories()) {
    const fs::path candidate = fs::path(dir) / (argument + ".so");
    if (fs::exists(candidate, ec)) return candidate.string();
  }
  return argument;
}

}  // namespace fmthost
