// Runs a program as a user would: its own working directory and
// environment, standard input from a text, standard output and error
// captured through pipes, which can also be read while it runs. A run that
// outlives its time is ended by SIGALRM, so a program that blocks shows as
// a signal instead of hanging the test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace kelv_test {

struct program_run {
  int status;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

struct run_options {
  std::filesystem::path cwd;  // empty: this process's
  // Variables to set (a value) or to remove (nullopt); the rest of this
  // process's environment is passed on.
  std::map<std::string, std::optional<std::string>> env;
  std::string input;
  // Standard input read from this file instead of input, when not empty.
  std::filesystem::path input_path;
  // Standard input a pipe that the test writes (running_program::in).
  bool input_pipe = false;
  // Standard output written to this file instead of a pipe, when not
  // empty; or no standard output at all.
  std::filesystem::path output_path;
  bool output_closed = false;
  unsigned seconds = 30;
  // The largest file the program may write, with SIGXFSZ ignored, so that
  // a write past it fails with EFBIG instead of ending the program.
  std::optional<rlim_t> file_bytes;
  // The most descriptors the program may have open.
  std::optional<rlim_t> open_files;
};

// A program started and not yet waited for: out and err are the read ends
// of its standard output (which stays empty when the output goes to a
// file) and error; in is the write end of its standard input with
// input_pipe, else -1.
struct running_program {
  pid_t pid;
  int out;
  int err;
  int in = -1;
};

// The exit status of pid, or 128 + the signal that ended it.
inline int wait_status(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Starts argv[0] (a path) with argv. Aborts the test program when no pipe
// or memory file can be had, which no test could survive.
inline running_program start_program(const std::vector<std::string>& argv, const run_options& options) {
  int out[2], err[2], in_pipe[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) std::abort();
  if (options.input_pipe && pipe2(in_pipe, O_CLOEXEC) != 0) std::abort();
  // The input is a file, so that the program may read it at its own pace.
  int in = in_pipe[0];
  if (!options.input_pipe && options.input_path.empty()) {
    in = memfd_create("input", MFD_CLOEXEC);
    if (in < 0 || write(in, options.input.data(), options.input.size()) != static_cast<ssize_t>(options.input.size()) ||
        lseek(in, 0, SEEK_SET) != 0) {
      std::abort();
    }
  }

  std::vector<std::string> env_texts;
  for (char** e = environ; *e; ++e) {
    const std::string text(*e);
    if (!options.env.count(text.substr(0, text.find('=')))) env_texts.push_back(text);
  }
  for (const auto& [name, value] : options.env) {
    if (value) env_texts.push_back(name + "=" + *value);
  }
  std::vector<char*> envp, args;
  for (std::string& e : env_texts) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_texts = argv;
  for (std::string& a : argv_texts) args.push_back(a.data());
  args.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    if (!options.input_path.empty()) in = open(options.input_path.c_str(), O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(err[1], 2) < 0) _exit(126);
    if (options.output_closed) {
      close(1);
    } else if (!options.output_path.empty()) {
      const int file = open(options.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (file < 0 || dup2(file, 1) < 0) _exit(126);
    } else if (dup2(out[1], 1) < 0) {
      _exit(126);
    }
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    if (options.file_bytes) {
      const rlimit limit{*options.file_bytes, *options.file_bytes};
      if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (options.open_files) {
      const rlimit limit{*options.open_files, *options.open_files};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
    }
    alarm(options.seconds);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  if (in >= 0) close(in);
  close(out[1]);
  close(err[1]);
  return {pid, out[0], err[0], in_pipe[1]};
}

// Reads from fd until text holds `until` or the pipe ends; false then.
inline bool read_until(int fd, std::string& text, const std::string& until) {
  char block[4096];
  while (text.find(until) == std::string::npos) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.append(block, static_cast<size_t>(n));
  }
  return true;
}

// Reads both streams to their ends, closes them and waits for the program.
inline program_run finish_program(const running_program& r) {
  if (r.in >= 0) close(r.in);
  program_run result{0, "", ""};
  pollfd fds[2] = {{r.out, POLLIN, 0}, {r.err, POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  for (int open_pipes = 2; open_pipes > 0;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char block[4096];
      const ssize_t n = read(fds[i].fd, block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        texts[i]->append(block, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  result.status = wait_status(r.pid);
  return result;
}

inline program_run run_program(const std::vector<std::string>& argv, const run_options& options) {
  return finish_program(start_program(argv, options));
}

}  // namespace kelv_test
