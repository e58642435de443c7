// Runs a piece of fmthost check in a child process under limits, so that
// module code that loops, allocates without end, writes a huge file,
// crashes or ends the process fails that check instead of the tool.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/fmthost/check/check_list.h"

namespace fmthost {

// What the child may use of memory beyond what the tool itself already
// holds, and the largest file it may write.
inline constexpr uint64_t kChildMemoryBytes = uint64_t{256} << 20;
inline constexpr uint64_t kChildFileBytes = uint64_t{16} << 20;
// The wall-clock limit of one check unless --timeout says otherwise, and
// the largest --timeout taken.
inline constexpr double kDefaultCheckSeconds = 5;
inline constexpr double kLongestCheckSeconds = 3600;

// The child's side: each call writes one line to the parent at once, so
// that a child that dies loses nothing it said.
class child_channel {
 public:
  explicit child_channel(int fd) : fd_(fd) {}
  // Module code called `what` ("mcn_main") is about to run.
  void phase(const std::string& what) const;
  void result(const check_result& r) const;
  // A value for the parent, such as the name of a registered format.
  void note(const std::string& value) const;

 private:
  int fd_;
};

struct child_outcome {
  std::vector<check_result> results;
  std::vector<std::string> notes;
  // How the child failed to finish, naming what ran then: "mcn_main did
  // not return within 5 s", "mcn_main ran out of its 256 MiB", "mcn_main
  // was killed by signal 11 (Segmentation fault)". Empty when it finished.
  std::string failure;
};

// Runs body in a child in a process group of its own, with no new
// privileges, limits on CPU time, memory and file size, and a wall-clock
// limit of seconds; when that passes, or the child ends, the whole group
// is killed. The child's standard input is /dev/null and its standard
// output goes to standard error, so that nothing it prints mixes with the
// tool's report.
child_outcome run_bounded(const std::function<void(const child_channel&)>& body, double seconds);

// "5 s", "0.5 s".
std::string seconds_text(double seconds);

}  // namespace fmthost
