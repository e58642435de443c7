// The processes in which one check runs module code, so that nothing the
// module starts outlives the check and nothing it does reaches the tool.
//
//   tool -> starter -> keeper -> the check's own process (module code)
//
// The starter makes a PID and a mount namespace (with a user namespace
// when it may not otherwise) and starts the keeper in it, as its init; the
// check's process mounts the namespace's own /proc. It cannot see or
// signal the tool, and when the keeper ends, the kernel ends everything in
// the namespace. The keeper dies with the starter, and the
// starter with the tool, through their parent-death signals, even when the
// tool is killed. Where no namespace can be made, the keeper is a
// subreaper in a session of its own that kills every descendant when the
// check ends or the tool's lifeline closes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "host/fmthost/check/check_channel.h"

namespace fmthost {

enum class containment : char { pid_namespace = 'p', user_and_pid_namespace = 'u', process_group = 'g' };

// The tool's ends of a check that runs.
struct sandbox {
  pid_t starter = -1;
  int channel = -1;   // the check's lines
  int output = -1;    // what module code writes to its standard output
  int error = -1;     // and to its standard error
  int lifeline = -1;  // closed by the tool to end the check; closes when the tool dies
};

struct sandbox_start {
  sandbox ends;
  std::string error;  // the tool's own failure: no pipe, no process; empty when started
};

// Starts body in the check's own process: standard input /dev/null,
// standard output and error the sandbox's pipes, the tool's signal mask,
// a process group of its own, a subreaper of what it starts. body gets
// the channel; the process ends when body returns.
sandbox_start start_sandbox(const std::function<void(const channel_writer&)>& body);

// Ends the check: the keeper, which the closed lifeline tells, kills every
// process of the check and ends, and the starter with it. Processes that
// the kernel reparents on a kill are left as zombies to whoever adopts
// them, so this is the way even for a namespace.
void end_sandbox(sandbox& s);

}  // namespace fmthost
