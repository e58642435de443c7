// The module file that check examines and runs: opened once, its bytes
// read from that one descriptor into a sealed copy, and that copy is what
// the loaded checks load, so that a file replaced or rewritten meanwhile
// cannot slip other bytes past the file checks.
#pragma once

#include <optional>
#include <string>

#include "host/elf_image.h"

namespace fmthost {

class checked_module_file {
 public:
  // The file at path (a bare name is the file in the current directory).
  // Empty, with the reason in error, when it cannot be opened or read or
  // is no regular file.
  static std::optional<checked_module_file> open(const std::string& path, std::string& error);

  checked_module_file(checked_module_file&& other) noexcept;
  checked_module_file& operator=(checked_module_file&&) = delete;
  ~checked_module_file();

  const std::string& path() const { return path_; }  // as the user named it
  const host::elf_read_result& elf() const { return elf_; }
  // What dlopen is given: the copy's descriptor in /proc/self/fd.
  std::string load_path() const;

 private:
  checked_module_file(std::string path, int fd, host::elf_read_result elf)
      : path_(std::move(path)), fd_(fd), elf_(std::move(elf)) {}
  std::string path_;
  int fd_;
  host::elf_read_result elf_;
};

}  // namespace fmthost
