// What a piece of module code could change in the process that runs it
// and that a host relies on staying as it was: recorded before the piece
// runs and again after, and the two compared.
#pragma once

#include <csignal>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fmthost {

struct process_state {
  std::map<int, std::string> fds;  // open descriptor -> what it refers to
  std::vector<uintptr_t> handlers;  // per signal number: the handler, SIG_DFL or SIG_IGN
  sigset_t mask;
  bool timers_armed[3];  // ITIMER_REAL (alarm), ITIMER_VIRTUAL, ITIMER_PROF
  int posix_timers;
  int threads;
  int children;
  std::string cwd;
  std::string umask;
  std::vector<std::string> environment;
  std::vector<std::string> locale;  // per LC_* category
  uintptr_t thread_locale;
  uint32_t mxcsr;
  uint16_t x87_control;
  // Signals pending for the parent, which watches the check, blocks every
  // signal and takes only SIGCHLD: what module code sent it stays here.
  uint64_t parent_pending;
};

// The state of the calling process now. Reads /proc/self and asks the
// kernel; changes nothing.
process_state record_process_state();

// Each difference from before to after, named: "closed fd 0, 1, 2",
// "SIGTERM set to ignored", "armed the alarm timer". Empty when none.
std::vector<std::string> process_changes(const process_state& before, const process_state& after);

}  // namespace fmthost
