// Opening a module file once: read, sealed, checked.
#include "host/protocol/module_file.h"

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
    r.problem = file_problem::cannot_open;
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.error = kind_of(st.st_mode);
    r.problem = file_problem::not_a_file;
    return r;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    r.error = std::strerror(errno);
    r.problem = file_problem::cannot_open;
    return r;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    r.error = kind_of(st.st_mode);
    r.problem = file_problem::not_a_file;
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
      r.problem = file_problem::not_a_file;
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
    r.problem = file_problem::too_large;
  } else if (have == 0) {
    r.error = "the file is empty";
    r.problem = file_problem::empty;
  }
  return r;
}

std::string read_failure_line(const std::string& path, const file_read_result& read) {
  if (read.problem == file_problem::cannot_open) return "cannot open " + path + ": " + read.error;
  return path + " is not a module: " + read.error;
}

int make_sealed_copy(const std::string& name, const std::vector<uint8_t>& bytes) {
  const int fd = ::memfd_create(copy_name(name).c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  size_t done = 0;
  int write_error = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      write_error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (write_error != 0 || ::fcntl(fd, F_ADD_SEALS, kModuleSeals) != 0) {
    const int saved = write_error != 0 ? write_error : errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

module_file::~module_file() {
  if (fd_ >= 0) ::close(fd_);
}

std::string module_image_problem(const elf_image& image) {
  if (!image.is_x86_64()) return "not for x86-64 (ELF machine " + std::to_string(image.machine()) + ")";
  if (!image.is_shared_object()) return "not a shared object (ELF type " + std::to_string(image.file_type()) + ")";
  return {};
}

module_file_result seal_module_file(const std::string& path, std::unique_ptr<elf_image> image) {
  if (const std::string problem = module_image_problem(*image); !problem.empty()) {
    return {nullptr, path + " is not a module: " + problem};
  }
  std::unique_ptr<module_file> file(new module_file());
  file->path_ = path;
  file->fd_ = make_sealed_copy(path, image->bytes());
  if (file->fd_ < 0) {
    return {nullptr, "cannot load module " + path + ": cannot make a sealed copy: " + std::strerror(errno)};
  }
  // The bytes now sealed are the bytes checked.
  file->elf_ = std::move(image);
  return {std::move(file), {}};
}

module_file_result open_module_file(const std::string& path) {
  file_read_result read = read_regular_file(path);
  if (read.problem != file_problem::none) return {nullptr, read_failure_line(path, read)};
  elf_read_result elf = read_elf_image(std::move(read.bytes));
  if (!elf.image) return {nullptr, path + " is not a module: " + elf.error};
  return seal_module_file(path, std::move(elf.image));
}

}  // namespace host
