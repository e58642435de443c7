/*
 * Sends each line of a check in one write to the channel, or keeps it in the spill area when that
 * write cannot be made whole. Process states are compared around each piece of module code:
 * phase() closes the piece before and starts the next, end() closes the last, and a piece's
 * changes go out ahead of the line that follows it.
 */
#include "host/fmthost/check/check_channel.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fmthost {
namespace {

// The longest field: a line of a few fields stays below PIPE_BUF.
constexpr size_t kLongestField = PIPE_BUF / 2 - 16;

}  // namespace

std::string one_field(std::string s) {
  // With a PIPE_BUF of 4096 a field keeps 2032 bytes, so a kind, two fields, two tabs and the
  // newline take at most 4068.
  if (s.size() > kLongestField) s.resize(kLongestField);
  for (char& c : s) {
    if (c == '\t' || c == '\n') c = ' ';
  }
  return s;
}

channel_writer::channel_writer(int fd, spill_area* spill) : fd_(fd), device_(0), inode_(0), spill_(spill) {
  struct stat s {};
  if (::fstat(fd, &s) == 0) {
    device_ = s.st_dev;
    inode_ = s.st_ino;
  }
}

// An open descriptor is not enough: module code may have reused its number, so device and inode
// must match those noted at construction.
bool channel_writer::still_the_channel() const {
  struct stat s {};
  return ::fstat(fd_, &s) == 0 && s.st_dev == device_ && s.st_ino == inode_;
}

void channel_writer::line(const char* text, size_t length) const {
  if (still_the_channel()) {
    ssize_t n;
    while ((n = ::write(fd_, text, length)) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(length)) return;
  }
  // A line that no longer fits is dropped whole, never cut.
  if (spill_ && spill_->used + length <= sizeof spill_->text) {
    std::memcpy(spill_->text + spill_->used, text, length);
    spill_->used += length;
  }
}

void child_channel::end_piece() const {
  process_state now = record_process_state();
  for (const int fd : host_fds_) {
    // Counted as present before the piece, so the host's own descriptors are not blamed on the
    // module.
    if (const auto opened = now.fds.find(fd); opened != now.fds.end()) before_.fds.insert(*opened);
  }
  host_fds_.clear();
  if (!piece_.empty()) {
    std::string changes;
    for (const std::string& c : process_changes(before_, now)) changes += (changes.empty() ? "" : "; ") + c;
    if (!changes.empty()) {
      out_.line(std::string(1, line_kind::kPiece) + "\t" + one_field(piece_ + " leaves the process as it found it") +
                "\t" + one_field(changes) + "\n");
    }
  }
  before_ = std::move(now);
}

void child_channel::phase(const std::string& what) const {
  end_piece();
  piece_ = what;
  out_.line(std::string(1, line_kind::kPhase) + "\t" + one_field(what) + "\n");
}

void child_channel::result(const check_result& r) const {
  out_.line(std::string(1, r.pass ? line_kind::kPass : line_kind::kFail) + "\t" + one_field(r.name) + "\t" +
            one_field(r.detail) + "\n");
}

void child_channel::note(const std::string& value) const {
  out_.line(std::string(1, line_kind::kNote) + "\t" + one_field(value) + "\n");
}

void child_channel::end() const {
  end_piece();
  out_.line(std::string(1, line_kind::kEnd) + "\n");
}

}  // namespace fmthost
