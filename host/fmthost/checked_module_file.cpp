/*
 * Opens a module path once, refuses what is not a regular file, and reads it to the end into
 * memory. Those same bytes go first into a sealed memfd and then to the ELF reader, so the parsed
 * image and the loadable descriptor agree. The resulting object owns the descriptor and closes it
 * on destruction.
 */
#include "host/fmthost/checked_module_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace fmthost {
namespace {

// Fixes size and contents; F_SEAL_SEAL also bars any later change to the seals.
constexpr unsigned kAllSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISFIFO(mode)) return "is a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
  if (S_ISSOCK(mode)) return "is a socket";
  return "is not a regular file";
}

// Reads until end of file rather than trusting st_size; on failure bytes may hold a partial read.
bool read_all(int fd, std::vector<uint8_t>& bytes, std::string& error) {
  uint8_t block[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return error = std::strerror(errno), false;
    if (n == 0) return true;
    bytes.insert(bytes.end(), block, block + n);
  }
}

bool write_all(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A sealed in-memory copy of bytes; -1 when the system offers none.
int sealed_copy(const std::vector<uint8_t>& bytes) {
  const int fd = ::memfd_create("module", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  // Seals go on last, since F_SEAL_WRITE would make the writes fail.
  if (!write_all(fd, bytes) || ::fcntl(fd, F_ADD_SEALS, kAllSeals) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::optional<checked_module_file> checked_module_file::open(const std::string& path, std::string& error) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return error = std::strerror(errno), std::nullopt;
  struct stat st;
  std::string why;
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = kind_of(st.st_mode);
  }
  if (!why.empty()) {
    ::close(fd);
    return error = why, std::nullopt;
  }
  std::vector<uint8_t> bytes;
  const bool read = read_all(fd, bytes, error);
  if (!read) {
    ::close(fd);
    return std::nullopt;
  }
  // The copy is loaded; failing one, the file's own descriptor, which
  // still names the file that was read, though not bytes that cannot change.
  int load_fd = sealed_copy(bytes);
  if (load_fd >= 0) {
    ::close(fd);
  } else {
    load_fd = fd;
  }
  // Moving bytes away is fine only here, after sealed_copy has read them.
  return checked_module_file(path, load_fd, host::read_elf_image(std::move(bytes)));
}

checked_module_file::checked_module_file(checked_module_file&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), elf_(std::move(other.elf_)) {
  // Leaves the source without a descriptor, so its destructor cannot close the one now owned here.
  other.fd_ = -1;
}

checked_module_file::~checked_module_file() {
  if (fd_ >= 0) ::close(fd_);
}

// Descriptor 5 gives "/proc/self/fd/5", which is usable only while this object lives.
std::string checked_module_file::load_path() const { return "/proc/self/fd/" + std::to_string(fd_); }

}  // namespace fmthost
