// fmthost check MODULE: every check, each with pass or fail. The checks
// that run the module's code run in a child process, so that a module
// that crashes or ends the process fails a check instead of the tool.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "host/fmthost/check_list.h"
#include "host/fmthost/commands.h"

namespace fmthost {
namespace {

// One result a line: P or F, a tab, the name, a tab, the detail.
std::string encode(const check_result& r) {
  auto clean = [](std::string s) {
    for (char& c : s) {
      if (c == '\t' || c == '\n') c = ' ';
    }
    return s;
  };
  return std::string(r.pass ? "P" : "F") + "\t" + clean(r.name) + "\t" + clean(r.detail) + "\n";
}

std::vector<check_result> decode(const std::string& stream) {
  std::vector<check_result> results;
  size_t start = 0;
  while (start < stream.size()) {
    const size_t end = stream.find('\n', start);
    if (end == std::string::npos) break;  // a line cut short by a crash
    const std::string line = stream.substr(start, end - start);
    start = end + 1;
    const size_t tab1 = line.find('\t');
    const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) continue;
    results.push_back({line[0] == 'P', line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1)});
  }
  return results;
}

void write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Runs check_loaded in a child and gathers its results; a child that does
// not end normally adds a failed check that says how it ended.
void check_in_child(const std::string& path, check_list& checks) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    checks.add("loaded checks run", false, std::string("cannot make a pipe: ") + std::strerror(errno));
    return;
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    checks.add("loaded checks run", false, std::string("cannot start a child: ") + std::strerror(errno));
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return;
  }
  if (child == 0) {
    ::close(pipe_fds[0]);
    check_list sent([fd = pipe_fds[1]](const check_result& r) { write_all(fd, encode(r)); });
    check_loaded(path, sent);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string stream;
  char block[4096];
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    stream.append(block, static_cast<size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const std::vector<check_result> results = decode(stream);
  checks.append(results);
  const std::string after = results.empty() ? "" : " after \"" + results.back().name + "\"";
  if (WIFSIGNALED(status)) {
    checks.add("module runs without crashing", false,
               std::string("killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                   strsignal(WTERMSIG(status)) + ")" + after);
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    checks.add("module runs without ending the process", false,
               "the process ended with status " + std::to_string(WEXITSTATUS(status)) + after);
  }
}

}  // namespace

int run_check(const command_line& cl) {
  if (int rc = reject_options(cl, "check", false, false, false); rc != kExitOk) return rc;
  if (cl.arguments.size() != 1) return report("check needs one MODULE (try: fmthost check --help)"), kExitUsage;
  const std::string path = resolve_module_argument(cl.arguments[0]);

  check_list checks;
  check_file(path, checks);
  const bool is_elf = !checks.results().empty() && checks.results().front().pass;
  if (is_elf) check_in_child(path, checks);

  size_t passed = 0;
  for (const check_result& r : checks.results()) {
    passed += r.pass;
    std::printf("%s  %s%s%s\n", r.pass ? "pass" : "FAIL", r.name.c_str(), r.detail.empty() ? "" : ": ",
                r.detail.c_str());
  }
  const size_t total = checks.results().size();
  std::printf("%s: %zu of %zu checks passed%s\n", path.c_str(), passed, total,
              is_elf ? "" : " (not an ELF shared object: nothing else was checked)");
  return passed == total ? kExitOk : kExitFailed;
}

}  // namespace fmthost
