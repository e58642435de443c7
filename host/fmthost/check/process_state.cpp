/*
 * Takes a snapshot of what a process can change about itself, such as descriptors, signals,
 * timers, environment, locale and floating-point control, and words the differences between two
 * snapshots. record_process_state only queries, through system calls and /proc, and
 * process_changes compares two results without touching the process. The signal mask, thread
 * locale and floating-point registers belong to the calling thread, so both snapshots have to come
 * from the same thread. In the compare functions b is the earlier state and a the later one.
 */
#include "host/fmthost/check/process_state.h"

#include "host/fmthost/check/check_channel.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <locale.h>

extern char** environ;

namespace fmthost {
namespace {

// The MXCSR bits a program sets: denormals-are-zero (6), the exception
// masks (7-12), the rounding mode (13-14) and flush-to-zero (15). Bits
// 0-5 are the sticky exception flags, which any calculation may raise.
constexpr uint32_t kMxcsrControl = 0xFFC0;
// Together these four give exactly kMxcsrControl: 0x0040 + 0x1F80 + 0x6000 + 0x8000 = 0xFFC0. A
// bit added to one side needs its counterpart on the other, or its change goes unreported.
constexpr uint32_t kMxcsrDenormalsAreZero = 1u << 6;
constexpr uint32_t kMxcsrMasks = 0x3Fu << 7;
constexpr uint32_t kMxcsrRounding = 3u << 13;
constexpr uint32_t kMxcsrFlushToZero = 1u << 15;
// The x87 control word's defined bits: exception masks, precision and
// rounding control.
constexpr uint16_t kX87Control = 0x0F3F;

// The row number is also the index into process_state's locale list, which is filled in this
// order.
constexpr struct {
  int category;
  const char* name;
} kLocaleCategories[] = {
    {LC_CTYPE, "LC_CTYPE"},     {LC_NUMERIC, "LC_NUMERIC"},   {LC_TIME, "LC_TIME"},
    {LC_COLLATE, "LC_COLLATE"}, {LC_MONETARY, "LC_MONETARY"}, {LC_MESSAGES, "LC_MESSAGES"},
};

// The row number is also the index into timers_armed, so that member needs room for every row
// here.
constexpr struct {
  int which;
  const char* name;
} kTimers[] = {{ITIMER_REAL, "the alarm timer (ITIMER_REAL)"},
               {ITIMER_VIRTUAL, "ITIMER_VIRTUAL"},
               {ITIMER_PROF, "ITIMER_PROF"}};

// readlink adds no terminating zero, so the text is built from the returned length. A target
// longer than the buffer is cut, and a link that cannot be read becomes "?".
std::string link_target(const std::string& path) {
  char target[4096];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  return n < 0 ? "?" : escaped(std::string(target, static_cast<size_t>(n)));
}

// Reads until end of file rather than asking for the size, which /proc reports as 0 for such
// files. A file that cannot be opened gives an empty text, the same as an empty file.
std::string read_small_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text;
  char block[4096];
  for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) text.append(block, static_cast<size_t>(n));
  ::close(fd);
  return text;
}

// The value of "Key:" in /proc/self/status, without the blanks.
std::string status_value(const std::string& status, const char* key) {
  // The newline in front ties the key to the start of a line: without it "Pid:" would also match
  // inside "PPid:". The first line of the file can therefore not be found. "Umask:\t0022" gives
  // "0022".
  const std::string wanted = std::string("\n") + key + ":";
  const size_t at = status.find(wanted);
  if (at == std::string::npos) return "";
  const size_t start = status.find_first_not_of(" \t", at + wanted.size());
  const size_t end = status.find('\n', start);
  return start == std::string::npos ? "" : status.substr(start, end - start);
}

// Passes each entry's name along with the descriptor of the listing itself, so that a walk over
// /proc/self/fd can leave that one out. Names starting with a dot are skipped, and a directory
// that cannot be opened yields no calls.
template <typename Each>
void for_each_entry(const char* dir_path, Each each) {
  DIR* dir = ::opendir(dir_path);
  if (!dir) return;
  const int own_fd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] != '.') each(e->d_name, own_fd);
  }
  ::closedir(dir);
}

// The kernel keeps a list of children for each thread, so all threads are visited. A number is
// counted at its last digit, the one before a blank or the end: "12 34 " counts at the 2 and at
// the 4, giving 2.
int count_children() {
  int children = 0;
  for_each_entry("/proc/self/task", [&](const char* tid, int) {
    const std::string list = read_small_file(std::string("/proc/self/task/") + tid + "/children");
    for (size_t i = 0; i < list.size(); ++i) children += list[i] != ' ' && (i + 1 == list.size() || list[i + 1] == ' ');
  });
  return children;
}

// sigabbrev_np answers null for real-time signals, which are then named by their distance from
// SIGRTMIN. Numbers that the C library reserves below SIGRTMIN fall through to the plain form.
std::string signal_name(int s) {
  if (const char* abbrev = sigabbrev_np(s)) return std::string("SIG") + abbrev;
  if (s >= SIGRTMIN && s <= SIGRTMAX) return "SIGRTMIN+" + std::to_string(s - SIGRTMIN);
  return "signal " + std::to_string(s);
}

std::string handler_text(uintptr_t h) {
  if (h == reinterpret_cast<uintptr_t>(SIG_DFL)) return "default";
  if (h == reinterpret_cast<uintptr_t>(SIG_IGN)) return "ignored";
  return "a handler";
}

// digits is a minimum width filled with zeros: 0x37f with 4 digits gives "0x037f".
std::string hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*x", digits, value);
  return text;
}

// The order is the processor's encoding of the rounding field, 0 to 3. The mask keeps the index
// inside the table.
const char* rounding_name(uint32_t mode) {
  static constexpr const char* kNames[] = {"to nearest", "down", "up", "toward zero"};
  return kNames[mode & 3];
}

std::string numbers(const std::vector<int>& list) {
  std::string out;
  for (const int n : list) out += (out.empty() ? "" : ", ") + std::to_string(n);
  return out;
}

// Meant for counts that differ; the caller tests that first. From 1 to 3 threads gives "started 2
// threads that still exist", from 1 to 2 "started 1 thread that still exists". Only the net change
// is seen, so one started and one ended cancel out.
std::string count_change(int before, int after, const char* one, const char* many) {
  const int d = after - before;
  if (d > 0) return "started " + std::to_string(d) + " " + (d == 1 ? one : many) + " that still exist" + (d == 1 ? "s" : "");
  return "ended " + std::to_string(-d) + " " + (d == -1 ? one : many) + " it did not start";
}

// Descriptors are matched by number and then by link target. One that was closed and reopened on
// the same target looks unchanged, while one reopened on another target is reported as retargeted,
// not as closed and opened.
void compare_fds(const process_state& b, const process_state& a, std::vector<std::string>& out) {
  std::vector<int> closed;
  std::string opened, retargeted;
  for (const auto& [fd, target] : b.fds) {
    const auto now = a.fds.find(fd);
    if (now == a.fds.end()) {
      closed.push_back(fd);
    } else if (now->second != target) {
      retargeted += (retargeted.empty() ? "" : ", ") + std::to_string(fd) + " now refers to " + now->second;
    }
  }
  for (const auto& [fd, target] : a.fds) {
    if (!b.fds.count(fd)) opened += (opened.empty() ? "" : ", ") + std::to_string(fd) + " (" + target + ")";
  }
  if (!closed.empty()) out.push_back("closed fd " + numbers(closed));
  if (!opened.empty()) out.push_back("left fd " + opened + " open");
  if (!retargeted.empty()) out.push_back("fd " + retargeted);
}

void compare_signals(const process_state& b, const process_state& a, std::vector<std::string>& out) {
  // Starts at 1 because signal numbers do; slot 0 only keeps the index equal to the number.
  for (size_t s = 1; s < b.handlers.size() && s < a.handlers.size(); ++s) {
    if (b.handlers[s] != a.handlers[s]) {
      out.push_back(signal_name(static_cast<int>(s)) + " set to " + handler_text(a.handlers[s]));
    }
  }
  std::string blocked, unblocked;
  for (int s = 1; s < NSIG; ++s) {
    const bool was = sigismember(&b.mask, s) == 1, is = sigismember(&a.mask, s) == 1;
    if (was != is) (is ? blocked : unblocked) += (is ? blocked : unblocked).empty() ? signal_name(s) : ", " + signal_name(s);
  }
  // The pending mask holds signal n in bit n-1, so SIGTERM (15) is 0x4000. Only bits that were
  // clear before count. SIGCHLD is left out because the kernel itself sends it to a parent
  // whenever one of its children ends or stops.
  for (int sig = 1; sig <= 64; ++sig) {
    const uint64_t bit = uint64_t{1} << (sig - 1);
    if (sig != SIGCHLD && (a.parent_pending & bit) && !(b.parent_pending & bit)) {
      out.push_back("sent " + signal_name(sig) + " to its parent");
    }
  }
  if (!blocked.empty()) out.push_back("blocked " + blocked);
  if (!unblocked.empty()) out.push_back("unblocked " + unblocked);
}

void compare_timers(const process_state& b, const process_state& a, std::vector<std::string>& out) {
  for (size_t i = 0; i < std::size(kTimers); ++i) {
    // Only armed against disarmed is compared, so a timer that was running and was set to another
    // time is not reported.
    if (b.timers_armed[i] != a.timers_armed[i]) {
      out.push_back(std::string(a.timers_armed[i] ? "armed " : "disarmed ") + kTimers[i].name);
    }
  }
  if (a.posix_timers != b.posix_timers) {
    out.push_back(a.posix_timers > b.posix_timers ? "created " + std::to_string(a.posix_timers - b.posix_timers) + " POSIX timer(s)"
                                                  : "deleted " + std::to_string(b.posix_timers - a.posix_timers) + " POSIX timer(s)");
  }
}

void compare_floating_point(const process_state& b, const process_state& a, std::vector<std::string>& out) {
  // The exclusive or leaves the bits that differ, and the mask then drops the sticky exception
  // flags, which ordinary arithmetic may raise.
  const uint32_t changed = (b.mxcsr ^ a.mxcsr) & kMxcsrControl;
  if (changed & kMxcsrRounding) {
    // The shift brings the two-bit field down to 0 to 3: 0x6000 becomes 3, "toward zero".
    out.push_back(std::string("SSE rounding mode set to ") + rounding_name((a.mxcsr & kMxcsrRounding) >> 13));
  }
  if (changed & kMxcsrFlushToZero) out.push_back(a.mxcsr & kMxcsrFlushToZero ? "flush-to-zero turned on" : "flush-to-zero turned off");
  if (changed & kMxcsrDenormalsAreZero) {
    out.push_back(a.mxcsr & kMxcsrDenormalsAreZero ? "denormals-are-zero turned on" : "denormals-are-zero turned off");
  }
  if (changed & kMxcsrMasks) {
    // Shifted down to six bits for the report: the power-on value 0x1F80, with every exception
    // masked, shows as 0x3f.
    out.push_back("SSE exception masks changed from " + hex((b.mxcsr & kMxcsrMasks) >> 7, 2) + " to " +
                  hex((a.mxcsr & kMxcsrMasks) >> 7, 2));
  }
  // Only the defined bits decide whether there is a change, but the message shows both words
  // whole.
  if ((b.x87_control ^ a.x87_control) & kX87Control) {
    out.push_back("x87 control word changed from " + hex(b.x87_control, 4) + " to " + hex(a.x87_control, 4));
  }
}

void compare_environment(const process_state& b, const process_state& a, std::vector<std::string>& out) {
  auto as_map = [](const std::vector<std::string>& entries) {
    std::map<std::string, std::string> m;
    // "PATH=/bin" is stored under "PATH". An entry without "=" is stored under its whole text, as
    // substr takes everything when find gives npos. Of duplicate names the last entry stays. Maps
    // also make the order of the entries irrelevant.
    for (const std::string& e : entries) m[e.substr(0, e.find('='))] = e;
    return m;
  };
  const auto before = as_map(b.environment), after = as_map(a.environment);
  std::string set, removed;
  for (const auto& [name, entry] : after) {
    const auto was = before.find(name);
    // Added and altered variables are reported alike, by name only; the values stay out of the
    // message.
    if (was == before.end() || was->second != entry) set += (set.empty() ? "" : ", ") + escaped(name);
  }
  for (const auto& [name, entry] : before) {
    if (!after.count(name)) removed += (removed.empty() ? "" : ", ") + escaped(name);
  }
  if (!set.empty()) out.push_back("set environment variable " + set);
  if (!removed.empty()) out.push_back("removed environment variable " + removed);
}

}  // namespace

process_state record_process_state() {
  process_state s{};
  for_each_entry("/proc/self/fd", [&](const char* name, int own_fd) {
    const int fd = std::atoi(name);
    // The descriptor that lists the directory exists only during this walk. Recorded, it could
    // show up as a difference that the module did not cause.
    if (fd != own_fd) s.fds[fd] = link_target(std::string("/proc/self/fd/") + name);
  });
  s.handlers.assign(NSIG, 0);
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction action {};
    // A null new action makes sigaction a pure query. A signal the call refuses keeps the 0 from
    // assign in both snapshots, so it never counts as changed.
    if (::sigaction(sig, nullptr, &action) == 0) s.handlers[static_cast<size_t>(sig)] = reinterpret_cast<uintptr_t>(action.sa_handler);
  }
  ::sigprocmask(SIG_BLOCK, nullptr, &s.mask);
  for (size_t i = 0; i < std::size(kTimers); ++i) {
    itimerval timer{};
    // A remaining time of zero is how getitimer shows a disarmed timer; a failed call counts as
    // disarmed too.
    s.timers_armed[i] = ::getitimer(kTimers[i].which, &timer) == 0 &&
                        (timer.it_value.tv_sec != 0 || timer.it_value.tv_usec != 0);
  }
  const std::string timers = read_small_file("/proc/self/timers");
  for (size_t at = 0; (at = timers.find("ID:", at)) != std::string::npos; at += 3) ++s.posix_timers;
  const std::string status = read_small_file("/proc/self/status");
  s.threads = std::atoi(status_value(status, "Threads").c_str());
  s.umask = status_value(status, "Umask");
  s.children = count_children();
  const std::string parent = status_value(status, "PPid");
  // ShdPnd is a hexadecimal mask, hence base 16, of signals sent to the parent as a whole and not
  // yet delivered. If the parent's status cannot be read, the empty text converts to 0, meaning
  // nothing pending.
  s.parent_pending = std::strtoull(status_value(read_small_file("/proc/" + parent + "/status"), "ShdPnd").c_str(), nullptr, 16);
  s.cwd = link_target("/proc/self/cwd");
  // environ itself may be null, as after clearenv(), so it is tested before its first entry.
  for (char** e = environ; e && *e; ++e) s.environment.emplace_back(*e);
  for (const auto& c : kLocaleCategories) {
    // A null locale only asks for the current name. It is copied at once, because a later
    // setlocale call may overwrite the returned string.
    const char* name = std::setlocale(c.category, nullptr);
    s.locale.emplace_back(name ? escaped(name) : "?");
  }
  // A zero argument queries the thread's locale without setting one. The handle is compared as a
  // number only and never used as a locale.
  s.thread_locale = reinterpret_cast<uintptr_t>(::uselocale(static_cast<locale_t>(0)));
  __asm__ volatile("stmxcsr %0" : "=m"(s.mxcsr));
  __asm__ volatile("fnstcw %0" : "=m"(s.x87_control));
  return s;
}

// An empty result means that no recorded difference was found. The messages come in a fixed order,
// so equal changes give equal reports.
std::vector<std::string> process_changes(const process_state& b, const process_state& a) {
  std::vector<std::string> out;
  compare_fds(b, a, out);
  compare_signals(b, a, out);
  compare_timers(b, a, out);
  if (a.threads != b.threads) out.push_back(count_change(b.threads, a.threads, "thread", "threads"));
  if (a.children != b.children) out.push_back(count_change(b.children, a.children, "process", "processes"));
  if (a.cwd != b.cwd) out.push_back("changed the working directory to " + a.cwd);
  if (a.umask != b.umask) out.push_back("changed the umask from " + b.umask + " to " + a.umask);
  // The lists also differ when only their order changed; compare_environment then finds nothing to
  // add.
  if (a.environment != b.environment) compare_environment(b, a, out);
  for (size_t i = 0; i < std::size(kLocaleCategories) && i < a.locale.size() && i < b.locale.size(); ++i) {
    if (a.locale[i] != b.locale[i]) {
      out.push_back(std::string(kLocaleCategories[i].name) + " changed from " + b.locale[i] + " to " + a.locale[i]);
    }
  }
  if (a.thread_locale != b.thread_locale) out.push_back("changed the thread's locale");
  compare_floating_point(b, a, out);
  return out;
}

}  // namespace fmthost
