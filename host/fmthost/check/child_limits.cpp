#include "host/fmthost/check/child_limits.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fmthost {
namespace {

constexpr uint64_t kKiB = 1024;
// CPU time beyond the wall-clock limit: only a child that the parent
// could not time (a stopped parent) ever meets it.
constexpr rlim_t kExtraCpuSeconds = 1;
constexpr size_t kSignalStackBytes = 64 * 1024;

const channel_writer* g_out = nullptr;
uint64_t g_limit_kib = 0;

void note_full_memory() {
  if (g_out && g_limit_kib != 0 && status_kib("/proc/self/status", "VmData") + kNearLimitKiB >= g_limit_kib) {
    static constexpr char kLine[] = {line_kind::kMemoryFull, '\n'};
    g_out->line(kLine, sizeof kLine);
  }
}

void on_fatal_signal(int signal) {
  note_full_memory();
  // SA_RESETHAND has put back the default action: the signal ends the child.
  ::raise(signal);
}

[[noreturn]] void setup_failed(const char* what) {
  g_out->line(std::string(1, line_kind::kSetupFailed) + "\tthe check could not be bounded: " + what + ": " +
              std::strerror(errno) + "\n");
  ::_exit(1);
}

void set_limit(int resource, rlim_t soft, rlim_t hard, const char* what) {
  const rlimit limit{soft, hard};
  if (::setrlimit(resource, &limit) != 0) setup_failed(what);
}

}  // namespace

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

void bound_this_process(const channel_writer& out, double seconds) {
  g_out = &out;
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) setup_failed("cannot drop new privileges");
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
  out.line(std::string(1, line_kind::kLimit) + "\t" + std::to_string(g_limit_kib) + "\t" +
           std::to_string(status_kib("/proc/self/status", "VmRSS")) + "\n");
}

}  // namespace fmthost
