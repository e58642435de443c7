// fmthost check on modules whose code loops, allocates, writes, crashes or
// kills: each such check fails with what happened and the others go on;
// the lines come as the results do; no child outlives the tool; and the
// bytes that are examined are the bytes that run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/module_loader.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A short limit, so that the checks of modules that never return end soon.
constexpr const char* kTimeout = "1";

struct running {
  pid_t pid;
  int out;  // the tool's standard output
  int err;  // its standard error
};

// Starts fmthost with args in directory cwd (this one when empty), with
// this process's environment plus extra ("NAME=value").
running start(const std::vector<std::string>& args, const fs::path& cwd = {},
              const std::vector<std::string>& extra = {}) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) std::abort();
  std::vector<std::string> env_texts;
  for (char** e = environ; *e; ++e) {
    const std::string text = *e;
    bool replaced = false;
    for (const std::string& x : extra) replaced |= text.rfind(x.substr(0, x.find('=') + 1), 0) == 0;
    if (!replaced && text.rfind("KELV_MODULE_PATH=", 0) != 0) env_texts.push_back(text);
  }
  env_texts.insert(env_texts.end(), extra.begin(), extra.end());
  std::vector<std::string> argv_texts = {FMTHOST_PATH};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (std::string& a : argv_texts) argv.push_back(a.data());
  for (std::string& e : env_texts) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDONLY);
    if ((!cwd.empty() && chdir(cwd.c_str()) != 0) || dup2(null_fd, 0) < 0 || dup2(out[1], 1) < 0 ||
        dup2(err[1], 2) < 0) {
      _exit(127);
    }
    execve(FMTHOST_PATH, argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  return {pid, out[0], err[0]};
}

// Reads from fd until text holds `until` or the pipe ends; false then.
bool read_until(int fd, std::string& text, const std::string& until) {
  char block[4096];
  while (text.find(until) == std::string::npos) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.append(block, static_cast<size_t>(n));
  }
  return true;
}

struct run_result {
  int status;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

int wait_status(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

run_result run(const std::vector<std::string>& args, const fs::path& cwd = {},
               const std::vector<std::string>& extra = {}) {
  const running r = start(args, cwd, extra);
  run_result result{0, "", ""};
  pollfd fds[2] = {{r.out, POLLIN, 0}, {r.err, POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  for (int open_pipes = 2; open_pipes > 0;) {
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char block[4096];
      const ssize_t n = read(fds[i].fd, block, sizeof block);
      if (n > 0) {
        texts[i]->append(block, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  result.status = wait_status(r.pid);
  return result;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A scratch directory per test, removed at its end.
class CheckOnFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fmthost_check_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Kills every child of this process, orphans it reaps included.
void kill_children() {
  const std::string me = std::to_string(getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    std::string state, parent;
    rest >> state >> parent;
    if (parent == me) kill(std::stoi(entry.path().filename().string()), SIGKILL);
  }
}

// With this process the reaper of its orphaned descendants (set by the
// test), reaps them: true when none is left alive within a bound that only
// a process that never ends reaches. Kills what is left, so that a failing
// test leaves nothing running.
bool no_descendant_left() {
  for (int tries = 0; tries < 2000; ++tries) {
    const pid_t p = waitpid(-1, nullptr, WNOHANG);
    if (p < 0 && errno == ECHILD) return true;
    if (p == 0) usleep(10000);
  }
  kill_children();
  while (waitpid(-1, nullptr, 0) > 0) {
  }
  return false;
}

std::string module_file(const char* name) { return host::build_module_dir() + "/" + name; }

// ---- modules whose code never ends well ----------------------------------------

struct runaway_case {
  const char* label;
  const char* file;
  std::string failed;   // the line of the check that ran the runaway code
  std::string skipped;  // a check that needed it
  std::string failed_otherwise = failed;  // the line in some sanitizer builds
};
void PrintTo(const runaway_case& c, std::ostream* os) { *os << c.label; }

class Runaway : public ::testing::TestWithParam<runaway_case> {};

constexpr const char* kTrapped = "FAIL  mcn_main answers vi_mcn: mcn_main was killed by signal 4 (Illegal instruction)\n";
#ifdef KELV_SANITIZED
// Where UndefinedBehaviorSanitizer is built in, it catches the call through
// a pointer of another type first, reports it and ends the process.
constexpr const char* kTrappedOrCaught = "FAIL  mcn_main answers vi_mcn: mcn_main ended the process with status 1\n";
#else
constexpr const char* kTrappedOrCaught = kTrapped;
#endif

const std::string kSkipAfterMain =
    "skip  registration request 1 (format list): not run: needs \"mcn_main answers vi_mcn\", which failed\n";

TEST_P(Runaway, FailsItsCheckAndTheOthersGoOn) {
  const runaway_case& c = GetParam();
  const run_result r = run({"check", "--timeout", kTimeout, c.file});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, c.failed) || contains(r.out, c.failed_otherwise)) << r.out;
  EXPECT_TRUE(contains(r.out, c.skipped)) << r.out;
  // The check that needs only the loaded file still ran, and the summary came.
  EXPECT_TRUE(contains(r.out, "FAIL  version record layout: tkvercn1 not exported\n")) << r.out;
  EXPECT_TRUE(contains(r.out, std::string("\n") + c.file + ": ")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, Runaway,
    ::testing::Values(
        runaway_case{"MainLoops", UNBOUNDED_MAIN_LOOPS_PATH,
                     "FAIL  mcn_main answers vi_mcn: mcn_main did not return within 1 s\n", kSkipAfterMain},
        runaway_case{"MainAllocates", UNBOUNDED_MAIN_ALLOCATES_PATH,
                     "FAIL  mcn_main answers vi_mcn: mcn_main ran out of its 256 MiB\n", kSkipAfterMain},
        runaway_case{"MainWritesAHugeFile", UNBOUNDED_MAIN_WRITES_PATH,
                     "FAIL  mcn_main answers vi_mcn: mcn_main wrote past its 16 MiB file size limit\n",
                     kSkipAfterMain},
        runaway_case{"MainKillsItsGroup", UNBOUNDED_MAIN_KILLS_PATH,
                     "FAIL  mcn_main answers vi_mcn: mcn_main was killed by signal 9 (Killed)\n", kSkipAfterMain},
        runaway_case{"MainTraps", TRAPPING_MODULE_PATH, kTrapped, kSkipAfterMain, kTrappedOrCaught},
        runaway_case{"EntryLoops", UNBOUNDED_ENTRY_LOOPS_PATH,
                     "FAIL  registration request 1 (format list): registration request 1 did not return within 1 s\n"
                     "skip  registration request 2 (format functions): not run: needs \"registration request 1 "
                     "(format list)\", which failed\n"
                     "FAIL  other requests answer null: registration requests 0, 3 and -1 did not return within 1 s\n",
                     "skip  the formats' width limits and fields: not run: needs \"registration request 2 (format "
                     "functions)\", which failed\n"}),
    [](const auto& test) { return std::string(test.param.label); });

TEST(CheckBounds, LeavesNoProcessOfAModuleBehind) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  // mcn_main starts a process that loops, then loops itself.
  const run_result r = run({"check", "--timeout", kTimeout, UNBOUNDED_MAIN_FORKS_PATH});
  EXPECT_TRUE(contains(r.out, "FAIL  mcn_main answers vi_mcn: mcn_main did not return within 1 s\n")) << r.out;
  EXPECT_TRUE(no_descendant_left());
}

TEST(CheckBounds, WritesEachLineAsItsResultIsKnown) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  // A limit that the test never waits for: the lines before the hanging
  // check must come while it hangs.
  const running r = start({"check", "--timeout", "600", UNBOUNDED_MAIN_LOOPS_PATH});
  std::string out;
  EXPECT_TRUE(read_until(r.out, out, "pass  loads in the reference host\n")) << out;
  EXPECT_EQ(out.rfind("pass  ELF64 x86-64 shared object\n", 0), 0u) << "the file checks come first\n" << out;
  EXPECT_FALSE(contains(out, "mcn_main answers")) << out;
  EXPECT_EQ(waitpid(r.pid, nullptr, WNOHANG), 0) << "still in mcn_main";
  // However the tool ends, its child ends with it.
  kill(r.pid, SIGKILL);
  EXPECT_EQ(wait_status(r.pid), 128 + SIGKILL);
  close(r.out);
  close(r.err);
  EXPECT_TRUE(no_descendant_left());
}

TEST(CheckBounds, EndingTheToolEndsWhatTheModuleStarted) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (const int signal : {SIGTERM, SIGINT}) {
    const running r = start({"check", "--timeout", "600", UNBOUNDED_MAIN_FORKS_PATH});
    // What the module prints goes to the tool's standard error.
    std::string err;
    EXPECT_TRUE(read_until(r.err, err, "started a process\n")) << err;
    kill(r.pid, signal);
    EXPECT_EQ(wait_status(r.pid), 128 + signal);
    close(r.out);
    close(r.err);
    EXPECT_TRUE(no_descendant_left()) << strsignal(signal);
  }
}

TEST(CheckBounds, NoLoadRunsOnlyTheFileChecks) {
  const run_result trapping = run({"check", "--no-load", TRAPPING_MODULE_PATH});
  EXPECT_EQ(trapping.status, 1) << "the file checks still fail";
  EXPECT_TRUE(contains(trapping.out, "FAIL  exports the frame's names and host stubs: ")) << trapping.out;
  for (const char* loaded : {"loads in the reference host", "mcn_main answers", "killed by signal", "skip  "}) {
    EXPECT_FALSE(contains(trapping.out, loaded)) << loaded << "\n" << trapping.out;
  }
  EXPECT_TRUE(contains(trapping.out, " checks passed (--no-load: the module's code was not run)\n")) << trapping.out;

  const run_result good = run({"check", "--no-load", module_file("kelvamit.so")});
  EXPECT_TRUE(contains(good.out, "pass  descriptor list (mcn_pcns): lists pcn_KELVAMIT\n")) << good.out;
  EXPECT_FALSE(contains(good.out, "loads in the reference host")) << good.out;
#ifndef KELV_SANITIZED
  EXPECT_EQ(good.status, 0) << good.out;
  EXPECT_TRUE(contains(good.out, ": 11 of 11 checks passed (--no-load")) << good.out;
#endif
}

// ---- the command line ----------------------------------------------------------

TEST(CheckCommandLine, RefusesWhatItCannotRun) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"check", "--timeout", "0", "m.so"}, "fmthost: timeout \"0\" is not above 0 seconds\n"},
      {{"check", "--timeout", "0.000", "m.so"}, "fmthost: timeout \"0.000\" is not above 0 seconds\n"},
      {{"check", "--timeout", "-1", "m.so"}, "fmthost: timeout \"-1\" is not a number of seconds\n"},
      {{"check", "--timeout", "abc", "m.so"}, "fmthost: timeout \"abc\" is not a number of seconds\n"},
      {{"check", "--timeout", "1e3", "m.so"}, "fmthost: timeout \"1e3\" is not a number of seconds\n"},
      {{"check", "--timeout", "1.2.3", "m.so"}, "fmthost: timeout \"1.2.3\" is not a number of seconds\n"},
      {{"check", "--timeout=", "m.so"}, "fmthost: timeout \"\" is not a number of seconds\n"},
      {{"check", "--timeout", "3600.5", "m.so"}, "fmthost: timeout \"3600.5\" is above the maximum of 3600 s\n"},
      {{"check", "m.so", "--timeout"}, "fmthost: option --timeout needs a value (try: fmthost --help)\n"},
      {{"check", "--no-load=yes", "m.so"}, "fmthost: option --no-load takes no value (try: fmthost --help)\n"},
      {{"format", "--timeout", "1", "DTDATE", "0"}, "fmthost: format takes no --timeout\n"},
      {{"info", "--no-load", "m.so"}, "fmthost: info takes no --no-load\n"},
      {{"check", "/nonexistent/missing.so"},
       "fmthost: cannot check /nonexistent/missing.so: No such file or directory\n"},
      {{"check", "/"}, "fmthost: cannot check /: is a directory\n"},
      {{"check", "/dev/null"}, "fmthost: cannot check /dev/null: is a device\n"},
  };
  for (const auto& c : cases) {
    const run_result r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "") << c.message;
  }
}

TEST_F(CheckOnFiles, CheckRefusesAFifoWithoutWaitingForIt) {
  const fs::path fifo = dir_ / "module.so";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const run_result r = run({"check", fifo.string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "fmthost: cannot check " + fifo.string() + ": is a FIFO\n");
}

TEST(CheckCommandLine, HelpSaysThatCheckRunsTheModulesCode) {
  const run_result r = run({"check", "--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* part : {"Usage: fmthost check [--timeout SECONDS] [--no-load] MODULE\n",
                           "loads MODULE and runs its code", "--no-load"}) {
    EXPECT_TRUE(contains(r.out, part)) << part << "\n" << r.out;
  }
}

// ---- the bytes examined are the bytes run --------------------------------------

TEST_F(CheckOnFiles, ABareNameIsTheFileHereWhateverTheLibraryPath) {
  // Here a sound module; on the library search path, under the same
  // name, one that traps at once.
  fs::create_directory(dir_ / "here");
  fs::create_directory(dir_ / "elsewhere");
  fs::copy_file(module_file("kelvamit.so"), dir_ / "here" / "kelvamit.so");
  fs::copy_file(TRAPPING_MODULE_PATH, dir_ / "elsewhere" / "kelvamit.so");
  const run_result r = run({"check", "kelvamit.so"}, dir_ / "here", {"LD_LIBRARY_PATH=" + (dir_ / "elsewhere").string()});
  EXPECT_TRUE(contains(r.out, "pass  mcn_main answers vi_mcn: answer is vi_mcn\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "pass  format DTDATE: width limits and field")) << r.out;
  EXPECT_FALSE(contains(r.out, "killed by signal")) << r.out;
  EXPECT_TRUE(contains(r.out, "\nkelvamit.so: ")) << "named as the user named it\n" << r.out;
#ifndef KELV_SANITIZED
  EXPECT_EQ(r.status, 0) << r.out;
#endif
}

}  // namespace
