/*
 * Turns run-time addresses into file addresses by taking off the module's load bias, and looks
 * those up in the file's image. holding() gets the bias from the dynamic linker; the other lookups
 * go through file_address(), which gives nullopt for an address outside the image. The view keeps
 * only a pointer to the image, so the image must outlive it.
 */
#include "host/fmthost/module_view.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>

namespace fmthost {

std::optional<module_view> module_view::holding(const void* anchor, const host::elf_image& elf) {
  if (!anchor) return std::nullopt;
  Dl_info info;
  link_map* map = nullptr;
  if (dladdr1(anchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !map) return std::nullopt;
  return module_view(elf, static_cast<uintptr_t>(map->l_addr));
}

std::optional<uint64_t> module_view::file_address(const void* address) const {
  const uintptr_t a = reinterpret_cast<uintptr_t>(address);
  // Below the bias the subtraction would wrap round to a huge number. With bias 0x10000, address
  // 0x11234 becomes 0x1234, and the one-byte read then tells whether the image holds it.
  if (a < bias_) return std::nullopt;
  const uint64_t file = a - bias_;
  uint8_t byte;
  if (!elf_->read(file, &byte, 1)) return std::nullopt;
  return file;
}

std::string module_view::name_of(const void* address) const {
  const std::optional<uint64_t> file = file_address(address);
  char hex[40];
  if (!file) {
    std::snprintf(hex, sizeof hex, "%p (outside the module)", address);
    return hex;
  }
  std::string names;
  for (const std::string& n : elf_->names_at(*file)) {
    if (!names.empty()) names += ", ";
    names += n;
  }
  if (!names.empty()) return names;
  std::snprintf(hex, sizeof hex, "+0x%llx", static_cast<unsigned long long>(*file));
  return hex;
}

bool module_view::is_exported_function(const void* address) const {
  const std::optional<uint64_t> file = file_address(address);
  if (!file) return false;
  for (const host::elf_symbol& s : elf_->exported_symbols()) {
    if (s.value == *file && s.type == host::elf_image::kSymbolFunction) return true;
  }
  return false;
}

std::optional<std::string> module_view::text(const void* address, size_t max_length) const {
  const std::optional<uint64_t> file = file_address(address);
  if (!file) return std::nullopt;
  return elf_->text_at(*file, max_length);
}

}  // namespace fmthost
