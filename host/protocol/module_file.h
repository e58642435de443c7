// A module file opened once and checked before anything runs it.
//
// open_module_file(path) opens the file a single time, checks its bytes
// with the ELF reader (an ELF64 x86-64 shared object whose loadable
// segments all lie inside the file) and copies those bytes into a sealed
// memory file (no later write, shrink or grow is possible). load_module(file, ...)
// (host/loader/module_loader.h) then loads that sealed copy and nothing else, so a
// file that is changed, truncated or replaced after the check can neither
// slip through nor fault the loader.
//
// A caller that examines a file and then runs it (fmthost check) reads it
// once with read_regular_file, examines what read_elf_image makes of those
// bytes, seals that image with seal_module_file and hands the module_file
// to load_library or load_module, also in a child process after fork: the
// child inherits the sealed descriptor and loads the very same bytes.
//
// A path without a slash names a file of the current directory; the library
// search path (LD_LIBRARY_PATH and the like) is never consulted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/protocol/elf_image.h"

namespace host {

class module_file {
 public:
  ~module_file();  // closes the sealed copy
  module_file(const module_file&) = delete;
  module_file& operator=(const module_file&) = delete;

  // The file as the caller named it; every message names this.
  const std::string& path() const { return path_; }
  // The sealed memory file holding bytes(): read-only, its size fixed.
  int fd() const { return fd_; }
  const std::vector<uint8_t>& bytes() const { return elf_->bytes(); }
  // The checked ELF image of bytes().
  const elf_image& elf() const { return *elf_; }

 private:
  friend struct module_file_result seal_module_file(const std::string& path, std::unique_ptr<elf_image> image);
  module_file() = default;
  std::string path_;
  int fd_ = -1;
  std::unique_ptr<elf_image> elf_;
};

struct module_file_result {
  std::unique_ptr<module_file> file;  // null on failure
  std::string error;                  // one line naming the file and the reason
};

// Opens, reads, seals and checks path. Errors: "cannot open PATH: REASON"
// when it cannot be read (missing, no permission), else "PATH is not a
// module: REASON" (a directory, a FIFO, a device, empty, not ELF, cut
// short, not x86-64, not a shared object, ...), or "cannot load module
// PATH: cannot make a sealed copy: REASON".
module_file_result open_module_file(const std::string& path);

// Why image cannot be a module of this host, empty when it can: "not for
// x86-64 (ELF machine 183)", "not a shared object (ELF type 2)".
std::string module_image_problem(const elf_image& image);

// A sealed copy of image's bytes, read from path, with the image: refused
// as open_module_file refuses it when module_image_problem finds one, or
// when no sealed memory file can be made (there is no unsealed fallback).
module_file_result seal_module_file(const std::string& path, std::unique_ptr<elf_image> image);

// What read_regular_file found wrong.
enum class file_problem {
  none,
  cannot_open,  // missing, no permission: the file could not be opened
  not_a_file,   // a directory, a FIFO, a device, a socket, or unreadable
  empty,        // the bytes that were read can be no module
  too_large,
};

// The bytes of a regular file, read through one descriptor opened without
// blocking; anything but a regular file is refused before it is opened,
// so that opening a device or a FIFO never waits or has effects. error is
// empty on success and otherwise a reason that does not repeat the path.
struct file_read_result {
  std::vector<uint8_t> bytes;
  std::string error;
  file_problem problem = file_problem::none;
  // The file was read: whatever is wrong is wrong with its bytes.
  bool was_read() const { return problem == file_problem::none || problem == file_problem::empty ||
                                 problem == file_problem::too_large; }
};
file_read_result read_regular_file(const std::string& path);

// The one line telling why read failed: "cannot open PATH: REASON" or
// "PATH is not a module: REASON".
std::string read_failure_line(const std::string& path, const file_read_result& read);

// A new sealed memory file (named after path's last part) holding bytes:
// no write, shrink, grow or further seal is possible. -1, errno set, when
// it cannot be made.
int make_sealed_copy(const std::string& path, const std::vector<uint8_t>& bytes);

// The largest module file read, far above any real module.
inline constexpr uint64_t kMaxModuleFileBytes = uint64_t{64} << 20;

}  // namespace host
