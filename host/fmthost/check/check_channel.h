// The lines that the processes of one check send to the tool: a kind
// character, then tab-separated fields, then a newline. Each line goes out
// in one write, so that a process that dies loses nothing it said and the
// lines of several writers never mix.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "host/fmthost/check/check_list.h"
#include "host/fmthost/check/process_state.h"
#include "host/fmthost/quoted_text.h"

namespace fmthost {

namespace line_kind {
constexpr char kPhase = 'S';         // module code called this is about to run
constexpr char kPass = 'P';          // a check's result
constexpr char kFail = 'F';
constexpr char kPiece = 'H';         // a piece of module code changed the process
constexpr char kNote = 'N';          // a value for the tool
constexpr char kLimit = 'L';         // the memory limit and the resident memory then, in KiB
constexpr char kMemoryFull = 'M';    // the check dies with its memory used up
constexpr char kEnd = 'E';           // the check finished
constexpr char kSetupFailed = 'X';   // the tool could not set the check up: its own failure
constexpr char kContainment = 'C';   // how the check is contained, and why not better
constexpr char kCheckPid = 'B';      // the pid of the process that runs module code, as the tool sees it
constexpr char kCheckStatus = 'W';   // the wait status and peak resident memory of that process
}  // namespace line_kind

// Where lines go when the channel's descriptor has been closed or reused
// by module code: memory shared with the process that watches the check,
// which passes them on once the check has ended.
struct spill_area {
  size_t used;
  char text[60 * 1024];
};

// Writes whole lines to the channel; async-signal-safe.
class channel_writer {
 public:
  channel_writer(int fd, spill_area* spill);
  void line(const char* text, size_t length) const;
  void line(const std::string& text) const { line(text.data(), text.size()); }
  int fd() const { return fd_; }

 private:
  bool still_the_channel() const;
  int fd_;
  dev_t device_;
  ino_t inode_;
  spill_area* spill_;
};

// The side of the process that runs module code. Each call of phase ends
// the piece of module code before it: what that piece changed in the
// process is sent as one line, "PIECE leaves the process as it found it".
class child_channel {
 public:
  explicit child_channel(const channel_writer& out) : out_(out) {}
  // Module code called `what` ("mcn_main") is about to run.
  void phase(const std::string& what) const;
  void result(const check_result& r) const;
  // A value for the parent, such as the name of a registered format.
  void note(const std::string& value) const;
  // The host, not the module, opened fd during the piece that runs now.
  void host_opened(int fd) const { host_fds_.push_back(fd); }
  // The check has finished: ends the last piece and says so.
  void end() const;

 private:
  void end_piece() const;
  const channel_writer& out_;
  // The piece that runs now and the process as it was before it; the
  // channel is handed to the checks as const, and watching is no part of
  // what they see of it.
  mutable std::string piece_;
  mutable process_state before_{};
  mutable std::vector<int> host_fds_;
};

// Tabs and newlines in a field become blanks; the field is cut to fit a
// line that one write to a pipe keeps whole.
std::string one_field(std::string s);

}  // namespace fmthost
