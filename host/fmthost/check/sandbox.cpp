#include "host/fmthost/check/sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace fmthost {
namespace {

// Every descriptor of a check that the tool makes, each a pipe: [0] read, [1] write.
struct pipes {
  int channel[2] = {-1, -1};
  int output[2] = {-1, -1};
  int error[2] = {-1, -1};
  int lifeline[2] = {-1, -1};
};

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void close_tool_ends(pipes& p) {
  close_fd(p.channel[0]);
  close_fd(p.output[0]);
  close_fd(p.error[0]);
  close_fd(p.lifeline[1]);
}

void send(const channel_writer& out, char kind, std::initializer_list<std::string> fields) {
  std::string line(1, kind);
  for (const std::string& f : fields) {
    line += '\t';
    line += one_field(f);
  }
  line += '\n';
  out.line(line);
}

[[noreturn]] void setup_failed(const channel_writer& out, const std::string& what) {
  send(out, line_kind::kSetupFailed, {what + ": " + std::strerror(errno)});
  ::_exit(1);
}

// A namespace the kernel will not make here, as opposed to one it could
// not make this time.
bool namespaces_unavailable(int error) {
  return error == EPERM || error == EINVAL || error == ENOSPC || error == EUSERS || error == ENOSYS ||
         error == EACCES;
}

bool write_file(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && written;
}

// In a user namespace of its own the process keeps its own ids, so that
// files it creates belong to whom they would belong without it.
bool keep_own_ids(uid_t uid, gid_t gid) {
  return write_file("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") &&
         write_file("/proc/self/setgroups", "deny") &&
         write_file("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n");
}

// The lifeline's write end is the tool's alone: it reads as closed once
// the tool has closed it or died.
bool lifeline_closed(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

// Kills every process of the check but the keeper and waits for them all.
// In a namespace one kill reaches them all; with a process group, every
// descendant has come to the keeper, a subreaper, by the time the one
// before it is reaped.
void end_every_process(containment how) {
  if (how != containment::process_group) ::kill(-1, SIGKILL);
  for (;;) {
    if (how == containment::process_group) {
      const std::string path = "/proc/self/task/" + std::to_string(::getpid()) + "/children";
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        char list[4096];
        const ssize_t n = ::read(fd, list, sizeof list - 1);
        ::close(fd);
        list[n > 0 ? n : 0] = '\0';
        for (char* p = list; *p;) {
          char* end = nullptr;
          const long pid = std::strtol(p, &end, 10);
          if (end == p) break;
          if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
          p = end;
        }
      }
    }
    if (::waitpid(-1, nullptr, 0) < 0 && errno == ECHILD) return;
  }
}

// A /proc of the check's own namespace over the tool's, in the check's
// own mount namespace: module code sees no process but the check's.
// Where the kernel refuses the mount, the tool's pid is still out of the
// namespace's reach, only not hidden.
void show_only_the_namespace() {
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
    ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr);
  }
}

struct keeper_plan {
  containment how;
  pipes* p;
  const std::function<void(const channel_writer&)>* body;
};

[[noreturn]] void run_check_process(const keeper_plan& plan, const sigset_t& tool_mask, pid_t keeper,
                                    const channel_writer& out) {
  pipes& p = *plan.p;
  ::sigprocmask(SIG_SETMASK, &tool_mask, nullptr);
  close_fd(p.lifeline[0]);
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != keeper) setup_failed(out, "cannot tie the check to its keeper");
  if (::setpgid(0, 0) != 0) setup_failed(out, "cannot make a process group");
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) setup_failed(out, "cannot adopt what the module starts");
  const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_fd < 0 || ::dup2(null_fd, STDIN_FILENO) < 0 || ::dup2(p.output[1], STDOUT_FILENO) < 0 ||
      ::dup2(p.error[1], STDERR_FILENO) < 0) {
    setup_failed(out, "cannot redirect standard input and output");
  }
  ::close(null_fd);
  close_fd(p.output[1]);
  close_fd(p.error[1]);
  // Its pid as the tool sees it: /proc is the tool's.
  char self[32] = {};
  if (::readlink("/proc/self", self, sizeof self - 1) < 0) setup_failed(out, "cannot read /proc/self");
  send(out, line_kind::kCheckPid, {self});
  if (plan.how != containment::process_group) show_only_the_namespace();
  (*plan.body)(out);
  ::_exit(0);
}

[[noreturn]] void run_keeper(const keeper_plan& plan) {
  pipes& p = *plan.p;
  const channel_writer early(p.channel[1], nullptr);
  if (plan.how != containment::process_group && ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
    setup_failed(early, "cannot tie the check's namespace to the tool");
  }
  if (lifeline_closed(p.lifeline[0])) ::_exit(1);  // the tool is already gone
  if (plan.how == containment::process_group && ::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    setup_failed(early, "cannot adopt what the module starts");
  }
  ::setsid();
  void* shared = ::mmap(nullptr, sizeof(spill_area), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) setup_failed(early, "cannot share memory with the check");
  auto* spill = static_cast<spill_area*>(shared);
  spill->used = 0;
  const channel_writer out(p.channel[1], spill);

  // Every signal is blocked, so that none ends the keeper: one that module
  // code sends stays pending, where the check's process finds it. Only
  // SIGCHLD is taken, through a descriptor.
  sigset_t all, tool_mask, child_ended;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &tool_mask);
  sigemptyset(&child_ended);
  sigaddset(&child_ended, SIGCHLD);
  const int signals = ::signalfd(-1, &child_ended, SFD_CLOEXEC);
  if (signals < 0) setup_failed(out, "cannot take signals through a descriptor");
  const pid_t keeper = ::getpid();
  const pid_t check = ::fork();
  if (check < 0) setup_failed(out, "cannot start a child");
  if (check == 0) {
    ::close(signals);
    run_check_process(plan, tool_mask, keeper, out);
  }
  close_fd(p.output[1]);
  close_fd(p.error[1]);

  int status = 0;
  rusage usage{};
  bool check_ended = false;
  while (!check_ended) {
    pollfd watched[] = {{signals, POLLIN, 0}, {p.lifeline[0], POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) continue;
    if (watched[1].revents != 0) break;  // the tool ended the check, or died
    signalfd_siginfo info{};
    if (::read(signals, &info, sizeof info) != sizeof info) continue;
    if (info.ssi_signo == SIGCHLD) {
      int s = 0;
      rusage u{};
      for (pid_t ended; (ended = ::wait4(-1, &s, WNOHANG, &u)) > 0;) {
        if (ended == check) {
          status = s;
          usage = u;
          check_ended = true;
        }
      }
    }
  }
  if (spill->used > 0 && ::write(p.channel[1], spill->text, spill->used) < 0) ::_exit(1);
  if (check_ended) {
    send(out, line_kind::kCheckStatus, {std::to_string(status), std::to_string(usage.ru_maxrss)});
  }
  end_every_process(plan.how);
  ::_exit(0);
}

// Makes the namespaces and starts the keeper in them; ends with it.
[[noreturn]] void run_starter(pipes& p, pid_t tool, const std::function<void(const channel_writer&)>& body) {
  const channel_writer out(p.channel[1], nullptr);
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) setup_failed(out, "cannot tie the check to the tool");
  if (::getppid() != tool) ::_exit(1);
  close_tool_ends(p);
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  containment how = containment::pid_namespace;
  int error = ::unshare(CLONE_NEWPID | CLONE_NEWNS) == 0 ? 0 : errno;
  if (error == EPERM) {  // not allowed without privileges: they come with a user namespace
    how = containment::user_and_pid_namespace;
    error = ::unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS) == 0 ? 0 : errno;
    if (error == 0 && !keep_own_ids(uid, gid)) setup_failed(out, "cannot map the user namespace's ids");
  }
  std::string why_not;
  if (error != 0) {
    errno = error;
    if (!namespaces_unavailable(error)) setup_failed(out, "cannot make a PID namespace");
    how = containment::process_group;
    why_not = std::strerror(error);
  }
  send(out, line_kind::kContainment, {std::string(1, static_cast<char>(how)), why_not});
  const keeper_plan plan{how, &p, &body};
  const pid_t keeper = ::fork();
  if (keeper < 0) setup_failed(out, "cannot start a child");
  if (keeper == 0) run_keeper(plan);
  close_fd(p.output[1]);
  close_fd(p.error[1]);
  close_fd(p.lifeline[0]);
  int status = 0;
  while (::waitpid(keeper, &status, 0) < 0 && errno == EINTR) {
  }
  ::_exit(0);
}

}  // namespace

sandbox_start start_sandbox(const std::function<void(const channel_writer&)>& body) {
  pipes p;
  for (int* ends : {p.channel, p.output, p.error, p.lifeline}) {
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      const int error = errno;
      for (int* made : {p.channel, p.output, p.error, p.lifeline}) {
        close_fd(made[0]);
        close_fd(made[1]);
      }
      return {{}, std::string("cannot make a pipe: ") + std::strerror(error)};
    }
  }
  std::fflush(nullptr);
  const pid_t tool = ::getpid();
  const pid_t starter = ::fork();
  if (starter < 0) {
    const int error = errno;
    for (int* made : {p.channel, p.output, p.error, p.lifeline}) {
      close_fd(made[0]);
      close_fd(made[1]);
    }
    return {{}, std::string("cannot start a child: ") + std::strerror(error)};
  }
  if (starter == 0) run_starter(p, tool, body);
  close_fd(p.channel[1]);
  close_fd(p.output[1]);
  close_fd(p.error[1]);
  close_fd(p.lifeline[0]);
  return {{starter, p.channel[0], p.output[0], p.error[0], p.lifeline[1]}, ""};
}

void end_sandbox(sandbox& s) { close_fd(s.lifeline); }

}  // namespace fmthost
