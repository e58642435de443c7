// A loaded module seen through its file: run-time addresses turned into
// the file's own addresses and symbol names, and texts read from the
// file's bytes, so that a wrong address in a record never faults.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/protocol/elf_image.h"

namespace fmthost {

class module_view {
 public:
  // The loaded module that holds anchor, an address inside it, seen
  // through elf, its file's image; nullopt when the module's load address
  // cannot be found.
  static std::optional<module_view> holding(const void* anchor, const host::elf_image& elf);

  // The file address of a run-time address, if it lies inside the image.
  std::optional<uint64_t> file_address(const void* address) const;
  // "mcn_pcns", "mcn_pcns, other_name", "+0x1234" inside the image without
  // a name, or "0x7f... (outside the module)".
  std::string name_of(const void* address) const;
  // True when an exported function of the module starts at address.
  bool is_exported_function(const void* address) const;
  std::optional<std::string> text(const void* address, size_t max_length) const;
  const host::elf_image& elf() const { return *elf_; }

 private:
  module_view(const host::elf_image& elf, uintptr_t bias) : elf_(&elf), bias_(bias) {}
  const host::elf_image* elf_;
  uintptr_t bias_;
};

}  // namespace fmthost
