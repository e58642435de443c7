// Opening a module file once: read, sealed, checked.
#include "host/module_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {
namespace {

// The seals of a module's copy: its bytes and size are fixed, and so are
// the seals themselves.
constexpr int kModuleSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

// What a file that is not a regular file is, for the message.
const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
  if (S_ISCHR(mode)) return "it is a character device, not a regular file";
  if (S_ISBLK(mode)) return "it is a block device, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  return "it is not a regular file";
}

// memfd_create takes names of at most 249 bytes; the name only labels the
// copy in /proc/PID/maps.
constexpr size_t kLongestCopyName = 200;

std::string copy_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return base.substr(0, kLongestCopyName);
}

}  // namespace

file_read_result read_regular_file(const std::string& path) {
  file_read_result r;
  // A look before the open, so that a device or a FIFO is never opened at
  // all; the descriptor's own fstat below is what counts.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    r.error = std::strerror(errno);
    r.cannot_open = true;
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.error = kind_of(st.st_mode);
    return r;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    r.error = std::strerror(errno);
    r.cannot_open = true;
    return r;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    r.error = kind_of(st.st_mode);
    ::close(fd);
    return r;
  }
  // Read to the end, whatever the size said, as the file may change
  // meanwhile; one byte past the largest size is enough to refuse it.
  constexpr size_t kReadLimit = kMaxModuleFileBytes + 1;
  std::vector<uint8_t>& bytes = r.bytes;
  const uint64_t said = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  bytes.resize(said < kReadLimit - 4096 ? said + 4096 : kReadLimit);
  size_t have = 0;
  for (;;) {
    if (have == bytes.size()) {
      if (bytes.size() == kReadLimit) break;
      bytes.resize(std::min(bytes.size() * 2, kReadLimit));
    }
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.error = std::string("cannot read it: ") + std::strerror(errno);
      break;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(have);
  if (!r.error.empty()) return r;
  if (have > kMaxModuleFileBytes) {
    r.error = "it is larger than " + std::to_string(kMaxModuleFileBytes >> 20) + " MiB";
  } else if (have == 0) {
    r.error = "the file is empty";
  }
  return r;
}

int make_sealed_copy(const std::string& name, const std::vector<uint8_t>& bytes) {
  const int fd = ::memfd_create(copy_name(name).c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (done != bytes.size() || ::fcntl(fd, F_ADD_SEALS, kModuleSeals) != 0) {
    const int saved = done != bytes.size() ? EIO : errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

module_file::~module_file() {
  if (fd_ >= 0) ::close(fd_);
}

module_file_result open_module_file(const std::string& path) {
  auto not_a_module = [&](const std::string& why) {
    return module_file_result{nullptr, path + " is not a module: " + why};
  };
  file_read_result read = read_regular_file(path);
  if (read.cannot_open) return {nullptr, "cannot open " + path + ": " + read.error};
  if (!read.error.empty()) return not_a_module(read.error);

  std::unique_ptr<module_file> file(new module_file());
  file->path_ = path;
  file->fd_ = make_sealed_copy(path, read.bytes);
  if (file->fd_ < 0) {
    return {nullptr, "cannot load module " + path + ": cannot make a sealed copy: " + std::strerror(errno)};
  }

  // The bytes now sealed are the bytes checked.
  elf_read_result elf = read_elf_image(std::move(read.bytes));
  if (!elf.image) return not_a_module(elf.error);
  if (!elf.image->is_x86_64()) {
    return not_a_module("not for x86-64 (ELF machine " + std::to_string(elf.image->machine()) + ")");
  }
  if (!elf.image->is_shared_object()) {
    return not_a_module("not a shared object (ELF type " + std::to_string(elf.image->file_type()) + ")");
  }
  file->elf_ = std::move(elf.image);
  return {std::move(file), {}};
}

}  // namespace host
