// Runs a program as a user would: its own working directory and
// environment, standard input from a text, standard output and error
// captured. A run that outlives its time is ended by SIGALRM, so a program
// that blocks shows as a signal instead of hanging the test.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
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
  unsigned seconds = 30;
};

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs argv[0] (a path) with argv; scratch is a directory for the
// captured streams.
inline program_run run_program(const std::vector<std::string>& argv, const run_options& options,
                               const std::filesystem::path& scratch) {
  static int counter = 0;
  const std::string tag = std::to_string(++counter);
  const std::filesystem::path in = scratch / ("in" + tag), out = scratch / ("out" + tag), err = scratch / ("err" + tag);
  std::ofstream(in, std::ios::binary) << options.input;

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
  if (pid == 0) {
    const int fds[3] = {open(in.c_str(), O_RDONLY), open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                        open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
    for (int i = 0; i < 3; ++i) {
      if (fds[i] < 0 || dup2(fds[i], i) < 0) _exit(126);
    }
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    alarm(options.seconds);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) return {-1, "", "cannot fork"};
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  const int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return {status, read_text(out), read_text(err)};
}

}  // namespace kelv_test
