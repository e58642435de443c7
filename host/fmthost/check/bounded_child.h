// Runs a piece of fmthost check in a sandbox under limits, so that module
// code that loops, allocates without end, writes a huge file, crashes,
// ends the process, starts processes, prints or disturbs the process
// fails that check instead of the tool.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/fmthost/check/check_channel.h"
#include "host/fmthost/check/check_list.h"
#include "host/fmthost/check/child_limits.h"
#include "host/fmthost/check/sandbox.h"

namespace fmthost {

// The wall-clock limit of one check unless --timeout says otherwise, and
// the largest --timeout taken.
inline constexpr double kDefaultCheckSeconds = 5;
inline constexpr double kLongestCheckSeconds = 3600;
// How much of what module code writes to each stream is kept.
inline constexpr size_t kKeptOutputBytes = 4096;

struct child_outcome {
  std::vector<check_result> results;
  // Failures of one piece of module code ("mcn_main leaves the process as
  // it found it", "mcn_main writes nothing"): the same piece runs in many
  // checks, and its line is reported once.
  std::vector<check_result> piece_results;
  std::vector<std::string> notes;
  // How the child failed to finish, naming what ran then: "mcn_main did
  // not return within 5 s", "mcn_main ran out of its 256 MiB", "mcn_main
  // was killed by signal 11 (Segmentation fault)". Empty when it finished.
  std::string failure;
  // The tool's own failure, which kept the check from running: "cannot
  // make a pipe: Too many open files". Empty when it ran.
  std::string tool_error;
  containment how = containment::pid_namespace;
  std::string why_not_contained;  // with containment::process_group: why no namespace
};

// Runs body in a sandbox, with no new privileges, limits on CPU time,
// memory and file size, and a wall-clock limit of seconds; when that
// passes, or the check ends, every process of the check is killed. Its
// standard input is /dev/null; its standard output and error are kept, the
// first kKeptOutputBytes of each, and anything written there fails.
child_outcome run_bounded(const std::function<void(const child_channel&)>& body, double seconds);

// "5 s", "0.5 s".
std::string seconds_text(double seconds);

}  // namespace fmthost
