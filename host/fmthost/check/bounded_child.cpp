#include "host/fmthost/check/bounded_child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

namespace fmthost {
namespace {

using clock = std::chrono::steady_clock;

constexpr uint64_t kKiB = 1024;
// A child that dies with its data within this much of its limit ran out
// of memory: an allocator that fails asks for a block that no longer fits.
constexpr uint64_t kNearLimitKiB = kChildMemoryBytes / kKiB / 8;
// How often the parent looks at the child's data while it runs, for
// memory taken but never filled: a sanitizer's allocator ends the process
// on its own when memory runs out, without a signal the child could note.
constexpr int kSampleMilliseconds = 2;
// The most the parent reads from one child; the rest is dropped.
constexpr size_t kLongestStream = size_t{1} << 20;
// CPU time beyond the wall-clock limit: only a child that the parent
// could not time (a stopped parent) ever meets it.
constexpr rlim_t kExtraCpuSeconds = 1;
constexpr size_t kSignalStackBytes = 64 * 1024;

// Line kinds from the child: a phase, a result, a note, the limit, the
// memory note, the end, a setup failure.
constexpr char kPhase = 'S', kPass = 'P', kFail = 'F', kNote = 'N', kLimit = 'L', kMemoryFull = 'M',
               kEnd = 'E', kSetupFailed = 'X';

void write_line(int fd, const std::string& line) {
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::string one_field(std::string s) {
  for (char& c : s) {
    if (c == '\t' || c == '\n') c = ' ';
  }
  return s;
}

// A size of /proc/PID/status (or self) in KiB, such as "VmData", what
// RLIMIT_DATA bounds. Only open, read and close, so that a signal handler
// may call it.
uint64_t status_kib(const char* status_path, const char* key) {
  const int fd = ::open(status_path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[4096];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  const size_t key_length = std::strlen(key);
  for (ssize_t i = 1; i + static_cast<ssize_t>(key_length) < n; ++i) {
    if (text[i - 1] != '\n' || std::memcmp(text + i, key, key_length) != 0 || text[i + key_length] != ':') continue;
    uint64_t value = 0;
    for (const char* p = text + i + key_length + 1; *p; ++p) {
      if (*p >= '0' && *p <= '9') {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
      } else if (*p != ' ' && *p != '\t') {
        break;
      }
    }
    return value;
  }
  return 0;
}

// ---- the child ----------------------------------------------------------------

int g_channel_fd = -1;
uint64_t g_limit_kib = 0;

void note_full_memory() {
  if (g_limit_kib != 0 && status_kib("/proc/self/status", "VmData") + kNearLimitKiB >= g_limit_kib) {
    static constexpr char kLine[] = {kMemoryFull, '\n'};
    if (::write(g_channel_fd, kLine, sizeof kLine) < 0) return;
  }
}

void on_fatal_signal(int signal) {
  note_full_memory();
  // SA_RESETHAND has put back the default action: the signal ends the child.
  ::raise(signal);
}

[[noreturn]] void setup_failed(const char* what) {
  write_line(g_channel_fd, std::string(1, kSetupFailed) + "\tthe check could not be bounded: " + what + ": " +
                               std::strerror(errno) + "\n");
  ::_exit(1);
}

void set_limit(int resource, rlim_t soft, rlim_t hard, const char* what) {
  const rlimit limit{soft, hard};
  if (::setrlimit(resource, &limit) != 0) setup_failed(what);
}

void bound_this_process(pid_t parent, double seconds) {
  if (::setpgid(0, 0) != 0) setup_failed("cannot make a process group");
  // The child must not outlive the tool, however the tool ends.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) setup_failed("cannot tie the child to the tool");
  if (::getppid() != parent) ::_exit(1);
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) setup_failed("cannot drop new privileges");

  const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_fd < 0 || ::dup2(null_fd, STDIN_FILENO) < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    setup_failed("cannot redirect standard input and output");
  }
  ::close(null_fd);

  static char signal_stack[kSignalStackBytes];
  stack_t stack{};
  stack.ss_sp = signal_stack;
  stack.ss_size = sizeof signal_stack;
  if (::sigaltstack(&stack, nullptr) != 0) setup_failed("cannot set a signal stack");
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  for (const int s : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE}) ::sigaction(s, &action, nullptr);
  std::atexit(note_full_memory);  // a module that calls exit() once its memory is gone

  set_limit(RLIMIT_CORE, 0, 0, "cannot turn off core files");
  set_limit(RLIMIT_FSIZE, kChildFileBytes, kChildFileBytes, "cannot limit the file size");
  const rlim_t cpu = static_cast<rlim_t>(std::ceil(seconds)) + kExtraCpuSeconds;
  set_limit(RLIMIT_CPU, cpu, cpu + kExtraCpuSeconds, "cannot limit the CPU time");
  // RLIMIT_DATA, not RLIMIT_AS: a sanitizer's shadow memory is terabytes
  // of address space, far past any sane address-space limit. That shadow
  // counts as data too, already mapped, so the limit is what the process
  // holds now plus the module's allowance: the same allowance in every build.
  g_limit_kib = status_kib("/proc/self/status", "VmData") + kChildMemoryBytes / kKiB;
  set_limit(RLIMIT_DATA, g_limit_kib * kKiB, g_limit_kib * kKiB, "cannot limit the memory");
  write_line(g_channel_fd, std::string(1, kLimit) + "\t" + std::to_string(g_limit_kib) + "\t" +
                               std::to_string(status_kib("/proc/self/status", "VmRSS")) + "\n");
}

// ---- the parent ---------------------------------------------------------------

struct child_report {
  std::vector<check_result> results;
  std::vector<std::string> notes;
  std::string phase;
  std::string setup_failure;
  uint64_t limit_kib = 0;
  uint64_t start_rss_kib = 0;  // resident when the limits were set
  bool memory_full = false;
  bool ended = false;
};

child_report decode(const std::string& stream) {
  child_report r;
  size_t start = 0;
  for (size_t end; (end = stream.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = stream.substr(start, end - start);
    if (line.empty()) continue;
    const size_t tab = line.find('\t');
    const std::string rest = tab == std::string::npos ? "" : line.substr(tab + 1);
    switch (line[0]) {
      case kPhase: r.phase = rest; break;
      case kNote: r.notes.push_back(rest); break;
      case kLimit: {
        char* rss_text = nullptr;
        r.limit_kib = std::strtoull(rest.c_str(), &rss_text, 10);
        r.start_rss_kib = std::strtoull(rss_text, nullptr, 10);
        break;
      }
      case kMemoryFull: r.memory_full = true; break;
      case kEnd: r.ended = true; break;
      case kSetupFailed: r.setup_failure = rest; break;
      case kPass:
      case kFail:
        if (const size_t tab2 = rest.find('\t'); tab2 != std::string::npos) {
          r.results.push_back({line[0] == kPass, rest.substr(0, tab2), rest.substr(tab2 + 1)});
        }
        break;
      default: break;
    }
  }
  return r;
}

// Appends what the pipe holds now; false once it is at its end.
bool drain(int fd, std::string& stream) {
  char block[4096];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n > 0) {
      if (stream.size() < kLongestStream) stream.append(block, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// What the parent saw of the child's memory: the largest data it sampled
// while the child ran, and the kernel's peak of its resident memory.
struct memory_seen {
  uint64_t data_kib = 0;
  uint64_t peak_rss_kib = 0;
};

// The child came within kNearLimitKiB of its limit: noted by the child as
// it died (a fatal signal, exit()), in the parent's samples, or in the
// resident memory it filled (a sanitizer's allocator ends the process
// itself, too fast for a sample).
bool ran_out_of_memory(const child_report& r, const memory_seen& seen) {
  if (r.memory_full) return true;
  if (r.limit_kib == 0) return false;  // died before its limits were set
  const uint64_t allowance = kChildMemoryBytes / kKiB;
  return seen.data_kib + kNearLimitKiB >= r.limit_kib ||
         (seen.peak_rss_kib > r.start_rss_kib && seen.peak_rss_kib - r.start_rss_kib + kNearLimitKiB >= allowance);
}

std::string how_it_ended(int status, const child_report& r, bool timed_out, const memory_seen& seen,
                         double seconds) {
  const std::string what = r.phase.empty() ? "the check" : r.phase;
  if (timed_out) return what + " did not return within " + seconds_text(seconds);
  const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0 && r.ended;
  if (finished) return "";
  if (ran_out_of_memory(r, seen)) {
    return what + " ran out of its " + std::to_string(kChildMemoryBytes >> 20) + " MiB";
  }
  if (!r.setup_failure.empty()) return r.setup_failure;
  if (WIFSIGNALED(status)) {
    const int s = WTERMSIG(status);
    if (s == SIGXFSZ) return what + " wrote past its " + std::to_string(kChildFileBytes >> 20) + " MiB file size limit";
    if (s == SIGXCPU) return what + " used up its CPU time";
    return what + " was killed by signal " + std::to_string(s) + " (" + strsignal(s) + ")";
  }
  return what + " ended the process with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// ---- the tool ending while a child runs ------------------------------------------

// The process group of the child that runs now; 0 when none does.
volatile sig_atomic_t g_running_group = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void end_with_the_child(int signal) {
  if (g_running_group != 0) ::kill(-g_running_group, SIGKILL);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// While it lives, a signal that ends the tool first kills the child's
// whole group; the child alone would also end with the tool (its parent
// death signal), but not what it started.
class group_killed_on_exit {
 public:
  explicit group_killed_on_exit(pid_t group) {
    g_running_group = group;
    struct sigaction action {};
    action.sa_handler = end_with_the_child;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], &action, &saved_[i]);
      // A signal the tool ignores stays ignored.
      if (saved_[i].sa_handler == SIG_IGN) ::sigaction(kEndingSignals[i], &saved_[i], nullptr);
    }
  }
  ~group_killed_on_exit() {
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) ::sigaction(kEndingSignals[i], &saved_[i], nullptr);
    g_running_group = 0;
  }
  group_killed_on_exit(const group_killed_on_exit&) = delete;
  group_killed_on_exit& operator=(const group_killed_on_exit&) = delete;

 private:
  struct sigaction saved_[std::size(kEndingSignals)];
};

}  // namespace

void child_channel::phase(const std::string& what) const {
  write_line(fd_, std::string(1, kPhase) + "\t" + one_field(what) + "\n");
}

void child_channel::result(const check_result& r) const {
  write_line(fd_, std::string(1, r.pass ? kPass : kFail) + "\t" + one_field(r.name) + "\t" + one_field(r.detail) + "\n");
}

void child_channel::note(const std::string& value) const {
  write_line(fd_, std::string(1, kNote) + "\t" + one_field(value) + "\n");
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

child_outcome run_bounded(const std::function<void(const child_channel&)>& body, double seconds) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {{}, {}, std::string("cannot make a pipe: ") + std::strerror(errno)};
  std::fflush(nullptr);
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return {{}, {}, std::string("cannot start a child: ") + std::strerror(error)};
  }
  if (child == 0) {
    ::close(fds[0]);
    g_channel_fd = fds[1];
    bound_this_process(parent, seconds);
    const child_channel channel(fds[1]);
    // Nothing may unwind out of the child into the tool's own work.
    try {
      body(channel);
    } catch (const std::exception& e) {
      write_line(fds[1], std::string(1, kSetupFailed) + "\tthe check itself failed: " + one_field(e.what()) + "\n");
      ::_exit(1);
    } catch (...) {
      ::_exit(1);
    }
    write_line(fds[1], std::string(1, kEnd) + "\n");
    ::_exit(0);
  }
  ::setpgid(child, child);  // also here, so that the group exists before any kill
  const group_killed_on_exit ending(child);
  ::close(fds[1]);
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  const std::string status_path = "/proc/" + std::to_string(child) + "/status";

  const clock::time_point deadline =
      clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
  std::string stream;
  bool pipe_open = true, timed_out = false;
  memory_seen seen;
  for (;;) {
    siginfo_t info{};
    const bool exited = ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                        info.si_pid == child;
    if (exited) break;
    seen.data_kib = std::max(seen.data_kib, status_kib(status_path.c_str(), "VmData"));
    const clock::duration left = deadline - clock::now();
    if (left <= clock::duration::zero()) {
      timed_out = true;
      break;
    }
    const auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1;
    pollfd p{fds[0], POLLIN, 0};
    ::poll(&p, pipe_open ? 1 : 0, static_cast<int>(std::min<long long>(left_ms, kSampleMilliseconds)));
    if (pipe_open) pipe_open = drain(fds[0], stream);
  }
  // The whole group: the child if it still runs and whatever it started.
  // The child is not yet reaped, so its id still names this group.
  ::kill(-child, SIGKILL);
  ::kill(child, SIGKILL);
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  seen.peak_rss_kib = static_cast<uint64_t>(usage.ru_maxrss);
  drain(fds[0], stream);
  ::close(fds[0]);

  child_report r = decode(stream);
  child_outcome outcome{std::move(r.results), std::move(r.notes), ""};
  outcome.failure = how_it_ended(status, r, timed_out, seen, seconds);
  return outcome;
}

}  // namespace fmthost
