// fmthost check on modules whose code loops, allocates, writes, crashes or
// kills: each such check fails with what happened and the others go on;
// the lines come as the results do; no child outlives the tool; and the
// bytes that are examined are the bytes that run.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/loader/module_loader.h"
#include "tests/run_program.h"

namespace {

namespace fs = std::filesystem;
using kelv_test::program_run;

// A short limit, so that the checks of modules that never return end soon;
// under a sanitizer, whose run-time takes a while to start every child,
// one that a check that does return never meets.
#ifdef KELV_SANITIZED
#define CHECK_SECONDS "5"
#else
#define CHECK_SECONDS "1"
#endif
constexpr const char* kTimeout = CHECK_SECONDS;
constexpr const char* kNotWithinTimeout = " did not return within " CHECK_SECONDS " s\n";

// Starts fmthost with args, without KELV_MODULE_PATH.
kelv_test::running_program start(const std::vector<std::string>& args, kelv_test::run_options options = {}) {
  options.env.emplace("KELV_MODULE_PATH", std::nullopt);
  std::vector<std::string> argv = {FMTHOST_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return kelv_test::start_program(argv, options);
}

program_run run(const std::vector<std::string>& args, kelv_test::run_options options = {}) {
  return kelv_test::finish_program(start(args, std::move(options)));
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

// The processes of the tree from pid down, pid included.
int tree_size(pid_t pid) {
  std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  int count = 1;
  for (pid_t child; list >> child;) count += tree_size(child);
  return count;
}

// Waits until the tree from pid holds at least count processes.
bool descendants_reach(pid_t pid, int count) {
  for (int tries = 0; tries < 2000; ++tries) {
    if (tree_size(pid) >= count) return true;
    usleep(5000);
  }
  return false;
}

std::string module_file(const char* name) { return host::build_module_dir() + "/" + name; }

std::string misbehaving(const std::string& variant) {
  return std::string(MISBEHAVING_MODULE_DIR) + "/kelvamit_" + variant + ".so";
}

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
  const program_run r = run({"check", "--timeout", kTimeout, c.file});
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
                     std::string("FAIL  mcn_main answers vi_mcn: mcn_main") + kNotWithinTimeout, kSkipAfterMain},
        runaway_case{"MainAllocates", UNBOUNDED_MAIN_ALLOCATES_PATH,
                     "FAIL  mcn_main answers vi_mcn: mcn_main ran out of its 256 MiB\n", kSkipAfterMain},
        runaway_case{"MainWritesAHugeFile", UNBOUNDED_MAIN_WRITES_PATH,
                     "FAIL  mcn_main answers vi_mcn: mcn_main wrote past its 16 MiB file size limit\n",
                     kSkipAfterMain},
        runaway_case{"MainKillsItsGroup", UNBOUNDED_MAIN_KILLS_PATH,
                     "FAIL  mcn_main answers vi_mcn: mcn_main was killed by signal 9 (Killed)\n", kSkipAfterMain},
        runaway_case{"MainTraps", TRAPPING_MODULE_PATH, kTrapped, kSkipAfterMain, kTrappedOrCaught},
        runaway_case{"EntryLoops", UNBOUNDED_ENTRY_LOOPS_PATH,
                     std::string("FAIL  registration request 1 (format list): registration request 1") +
                         kNotWithinTimeout +
                         "skip  registration request 2 (format functions): not run: needs \"registration request 1 "
                         "(format list)\", which failed\n"
                         "FAIL  other requests answer null: registration requests 0, 3 and -1" +
                         kNotWithinTimeout,
                     "skip  the formats' width limits and fields: not run: needs \"registration request 2 (format "
                     "functions)\", which failed\n"}),
    [](const auto& test) { return std::string(test.param.label); });

TEST(CheckBounds, LeavesNoProcessOfAModuleBehind) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  // mcn_main starts a process that loops, then loops itself.
  const program_run r = run({"check", "--timeout", kTimeout, UNBOUNDED_MAIN_FORKS_PATH});
  EXPECT_TRUE(contains(r.out, std::string("FAIL  mcn_main answers vi_mcn: mcn_main") + kNotWithinTimeout)) << r.out;
  EXPECT_TRUE(no_descendant_left());
}

TEST(CheckBounds, WritesEachLineAsItsResultIsKnown) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  // A limit that the test never waits for: the lines before the hanging
  // check must come while it hangs.
  const kelv_test::running_program r = start({"check", "--timeout", "600", UNBOUNDED_MAIN_LOOPS_PATH});
  std::string out;
  EXPECT_TRUE(kelv_test::read_until(r.out, out, "pass  loads in the reference host\n")) << out;
  EXPECT_EQ(out.rfind("pass  ELF64 x86-64 shared object\n", 0), 0u) << "the file checks come first\n" << out;
  EXPECT_FALSE(contains(out, "mcn_main answers")) << out;
  EXPECT_EQ(waitpid(r.pid, nullptr, WNOHANG), 0) << "still in mcn_main";
  // However the tool ends, its child ends with it.
  kill(r.pid, SIGKILL);
  EXPECT_EQ(kelv_test::wait_status(r.pid), 128 + SIGKILL);
  close(r.out);
  close(r.err);
  EXPECT_TRUE(no_descendant_left());
}

TEST(CheckBounds, EndingTheToolEndsWhatTheModuleStarted) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
    // mcn_main starts a process that sleeps, then sleeps itself.
    const kelv_test::running_program r = start({"check", "--timeout", "600", misbehaving("sleeping_child")});
    // The tool, the check's starter, keeper and process, and the process
    // that the module started.
    EXPECT_TRUE(descendants_reach(r.pid, 5)) << strsignal(signal);
    kill(r.pid, signal);
    EXPECT_EQ(kelv_test::wait_status(r.pid), 128 + signal);
    close(r.out);
    close(r.err);
    EXPECT_TRUE(no_descendant_left()) << strsignal(signal);
  }
}

TEST(CheckBounds, NoLoadRunsOnlyTheFileChecks) {
  const program_run trapping = run({"check", "--no-load", TRAPPING_MODULE_PATH});
  EXPECT_EQ(trapping.status, 1) << "the file checks still fail";
  EXPECT_TRUE(contains(trapping.out, "FAIL  exports the frame's names and host stubs: ")) << trapping.out;
  for (const char* loaded : {"loads in the reference host", "mcn_main answers", "killed by signal", "skip  "}) {
    EXPECT_FALSE(contains(trapping.out, loaded)) << loaded << "\n" << trapping.out;
  }
  EXPECT_TRUE(contains(trapping.out, " checks passed (--no-load: the module's code was not run)\n")) << trapping.out;

  const program_run good = run({"check", "--no-load", module_file("kelvamit.so")});
  EXPECT_TRUE(contains(good.out, "pass  descriptor list (mcn_pcns): lists pcn_KELVAMIT\n")) << good.out;
  EXPECT_FALSE(contains(good.out, "loads in the reference host")) << good.out;
#ifndef KELV_SANITIZED
  EXPECT_EQ(good.status, 0) << good.out;
  EXPECT_TRUE(contains(good.out, ": 11 of 11 checks passed (--no-load")) << good.out;
#endif
}

// ---- modules that disturb the process or outlive their check --------------------

// Runs fmthost through sh with a shell line around it: "$0" is fmthost,
// "$@" its arguments.
program_run run_in_shell(const std::string& line, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/bin/sh", "-c", line, FMTHOST_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  kelv_test::run_options options;
  options.env.emplace("KELV_MODULE_PATH", std::nullopt);
  return kelv_test::finish_program(kelv_test::start_program(argv, options));
}

struct misbehaving_case {
  const char* variant;
  std::vector<std::string> lines;  // each found in the report; a FAIL at the start of a line
  std::string summary;             // what follows "FILE: " on the last line
};
void PrintTo(const misbehaving_case& c, std::ostream* os) { *os << c.variant; }

class Misbehaving : public ::testing::TestWithParam<misbehaving_case> {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    umask(022);  // the umask fixture's change is told from this one
  }
};

const std::string kMainLeaves = "FAIL  mcn_main leaves the process as it found it: ";
const std::string kOneFailed = "18 of 19 checks passed";
#ifdef KELV_SANITIZED
// ThreadSanitizer starts a thread of its own with the module's first.
const std::string kStartedAThread = "started ";
#else
const std::string kStartedAThread = "started 1 thread that still exists\n";
#endif

TEST_P(Misbehaving, FailsNamingWhatItDidAndLeavesNothingRunning) {
  const misbehaving_case& c = GetParam();
  const std::string file = misbehaving(c.variant);
  const auto started = std::chrono::steady_clock::now();
  const program_run r = run({"check", "--timeout", kTimeout, file});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  for (const std::string& line : c.lines) {
    const std::string at = line.rfind("FAIL", 0) == 0 ? "\n" + line : line;  // a FAIL starts its line
    EXPECT_TRUE(contains("\n" + r.out, at)) << line << "\n" << r.out;
  }
  EXPECT_EQ(r.err, "");
#ifndef KELV_SANITIZED
  EXPECT_TRUE(contains(r.out, "\n" + file + ": " + c.summary + "\n")) << r.out;
  // One check at most waits for its limit; the rest take moments.
  EXPECT_LT(seconds, std::atof(kTimeout) + 2) << r.out;
#else
  EXPECT_TRUE(contains(r.out, "\n" + file + ": ")) << r.out;
  EXPECT_LT(seconds, 4 * std::atof(kTimeout)) << r.out;
#endif
  EXPECT_TRUE(no_descendant_left());
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, Misbehaving,
    ::testing::Values(
        misbehaving_case{"setsid_child", {kMainLeaves + "started 1 process that still exists\n"}, kOneFailed},
        misbehaving_case{"setsid_child_at_load",
                         {"FAIL  loading the file (its initialisers) leaves the process as it found it: started 1 "
                          "process that still exists\n"},
                         kOneFailed},
        misbehaving_case{"running_child", {kMainLeaves + "started 1 process that still exists\n"}, kOneFailed},
        misbehaving_case{"closes_standard_fds", {kMainLeaves + "closed fd 0, 1, 2\n"}, kOneFailed},
        // Its lines come through memory it shares with its keeper.
        misbehaving_case{"closes_every_fd", {kMainLeaves + "closed fd 0, 1, 2, 3, "}, kOneFailed},
        misbehaving_case{"ignores_signals_and_arms_alarm",
                         {kMainLeaves +
                          "SIGALRM set to ignored; SIGTERM set to ignored; armed the alarm timer (ITIMER_REAL)\n"},
                         kOneFailed},
        misbehaving_case{"blocks_a_signal", {kMainLeaves + "blocked SIGINT\n"}, kOneFailed},
        misbehaving_case{"arms_interval_timer", {kMainLeaves + "armed ITIMER_VIRTUAL\n"}, kOneFailed},
        misbehaving_case{"starts_a_thread", {kMainLeaves + kStartedAThread}, kOneFailed},
        misbehaving_case{"changes_directory", {kMainLeaves + "changed the working directory to /\n"}, kOneFailed},
        misbehaving_case{"changes_umask", {kMainLeaves + "changed the umask from 0022 to 0755\n"}, kOneFailed},
        misbehaving_case{"sets_environment", {kMainLeaves + "set environment variable KELV_FIXTURE_SETTING\n"},
                         kOneFailed},
        misbehaving_case{"sets_locale", {kMainLeaves + "LC_NUMERIC changed from C to C.UTF-8\n"}, kOneFailed},
        misbehaving_case{"sets_rounding", {kMainLeaves + "SSE rounding mode set to toward zero\n"}, kOneFailed},
        misbehaving_case{"flushes_to_zero",
                         {kMainLeaves + "flush-to-zero turned on; denormals-are-zero turned on\n"}, kOneFailed},
        misbehaving_case{"sets_x87_precision", {kMainLeaves + "x87 control word changed from 0x037f to 0x007f\n"},
                         kOneFailed},
        misbehaving_case{"writes_in_a_loop",
                         {std::string("FAIL  mcn_main answers vi_mcn: mcn_main") + kNotWithinTimeout,
                          "FAIL  mcn_main writes nothing: wrote ",
                          // The count varies; the stream and the first line, its
                          // control bytes shown as such, do not.
                          " bytes to its standard error: first line \"\\x1B[1ma module's message\"\n"},
                         "13 of 19 checks passed, 4 not run"},
        misbehaving_case{"prints_a_lot",
                         {"FAIL  mcn_main writes nothing: wrote 33554432 bytes to its standard output: first line \"" +
                          std::string(80, 'x') + "...\"\n"},
                         kOneFailed},
        // SIGKILL from inside never reaches a namespace's init.
        misbehaving_case{"kills_its_parent", {kMainLeaves + "started 1 process that still exists\n"}, kOneFailed},
        misbehaving_case{"signals_its_parent",
                         {kMainLeaves + "sent SIGTERM to its parent\n"},
                         kOneFailed}),
    [](const auto& test) { return std::string(test.param.variant); });

TEST(CheckOutput, OneVerdictWhereverTheToolsStandardErrorGoes) {
  char pattern[] = "/tmp/fmthost_check_err.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string file = misbehaving("prints_a_lot");
  const program_run piped = run({"check", file});
  for (const std::string& line : {std::string("exec \"$0\" \"$@\" 2>/dev/null"),
                                  "exec \"$0\" \"$@\" 2>" + std::string(pattern) + "/err"}) {
    const program_run r = run_in_shell(line, {"check", file});
    EXPECT_EQ(r.status, piped.status) << line;
    EXPECT_EQ(r.out, piped.out) << line;
  }
  fs::remove_all(pattern);
}

// A test can take namespaces away honestly: in a user namespace of its own
// it may set the number of PID and user namespaces allowed below it to 0.
constexpr const char* kWithoutNamespaces =
    "unshare --user --map-root-user sh -c 'echo 0 >/proc/sys/user/max_pid_namespaces && "
    "echo 0 >/proc/sys/user/max_user_namespaces && exec \"$0\" \"$@\"' \"$0\" \"$@\"";

TEST(CheckContainment, WithoutNamespacesAProcessGroupAndItsKeeperContainTheCheck) {
  if (run_in_shell("unshare --user --map-root-user true", {}).status != 0) {
    GTEST_SKIP() << "no user namespace can be made here";
  }
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const std::string fallback =
      "fmthost: no PID namespace can be made here (No space left on device): each check is contained by a "
      "process group only\n";
  const program_run good = run_in_shell(kWithoutNamespaces, {"check", module_file("kelvamit.so")});
  EXPECT_EQ(good.err, fallback);
  EXPECT_TRUE(contains(good.out, "pass  version record layout\n")) << good.out;
#ifndef KELV_SANITIZED
  EXPECT_EQ(good.status, 0) << good.out;
#endif
  const struct {
    const char* variant;
    const char* line;
  } cases[] = {
      {"setsid_child", "FAIL  mcn_main leaves the process as it found it: started 1 process that still exists\n"},
      {"signals_its_parent", "FAIL  mcn_main leaves the process as it found it: sent SIGTERM to its parent\n"},
      // What it started outlives its keeper, not its starter.
      {"kills_its_parent", "FAIL  mcn_main answers vi_mcn: mcn_main killed the process that watches the check\n"},
  };
  for (const auto& [variant, line] : cases) {
    const program_run r = run_in_shell(kWithoutNamespaces, {"check", misbehaving(variant)});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.err, fallback);
    EXPECT_TRUE(contains(r.out, line)) << r.out;
    EXPECT_TRUE(contains(r.out, "checks passed")) << "the summary came\n" << r.out;
    EXPECT_TRUE(no_descendant_left()) << variant;
  }
}

// Unprivileged, the sandbox comes with a user namespace that keeps the
// tool's ids: a file the module creates is the user's own, and a module
// that writes one without end meets the file size limit as it would.
TEST(CheckContainment, UnprivilegedTheSandboxHasAUserNamespaceOfItsOwn) {
  constexpr const char* kAsNobody = "exec setpriv --reuid=4321 --regid=4321 --clear-groups \"$0\" \"$@\"";
  // The file checks alone tell whether that user can read the tool and the files.
  if (getuid() != 0 || run_in_shell(kAsNobody, {"check", "--no-load", module_file("kelvamit.so")}).status == 2 ||
      run_in_shell(kAsNobody, {"check", "--no-load", misbehaving("setsid_child")}).status == 2) {
    GTEST_SKIP() << "needs root, to run the tool as another user who can reach the build";
  }
  const program_run probe = run_in_shell(kAsNobody, {"check", module_file("kelvamit.so")});
  if (contains(probe.err, "no PID namespace can be made here")) GTEST_SKIP() << probe.err;
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  EXPECT_EQ(probe.err, "");
  EXPECT_TRUE(contains(probe.out, "pass  version record layout\n")) << probe.out;
  const struct {
    std::string file;
    std::string line;
  } cases[] = {
      {misbehaving("setsid_child"),
       "FAIL  mcn_main leaves the process as it found it: started 1 process that still exists\n"},
      {UNBOUNDED_MAIN_WRITES_PATH, "FAIL  mcn_main answers vi_mcn: mcn_main wrote past its 16 MiB file size limit\n"},
  };
  for (const auto& c : cases) {
    const program_run r = run_in_shell(kAsNobody, {"check", "--timeout", kTimeout, c.file});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains(r.out, c.line)) << r.out;
    EXPECT_TRUE(no_descendant_left()) << c.file;
  }
}

// The tool's own failures end the command with status 2 and the reason,
// not a FAIL of the module.
TEST(CheckContainment, TheToolsOwnFailuresAreNotTheModules) {
  // Too few descriptors for the pipes of a check, but enough for the file checks.
  const program_run few_fds = run_in_shell("ulimit -n 5 && exec \"$0\" \"$@\"", {"check", module_file("kelvamit.so")});
  EXPECT_EQ(few_fds.status, 2) << few_fds.out;
  EXPECT_EQ(few_fds.err, "fmthost: cannot make a pipe: Too many open files\n");
  EXPECT_TRUE(contains(few_fds.out, "pass  ELF64 x86-64 shared object\n")) << few_fds.out;
  EXPECT_FALSE(contains(few_fds.out, "loads in the reference host")) << few_fds.out;

  // Without standard input the sealed copy could take descriptor 0, which
  // the check's process points at /dev/null.
  const program_run no_input = run_in_shell("exec \"$0\" \"$@\" <&-", {"check", module_file("kelvamit.so")});
  EXPECT_TRUE(contains(no_input.out, "pass  loads in the reference host\n")) << no_input.out;
  EXPECT_TRUE(contains(no_input.out, "pass  version record layout\n")) << no_input.out;

  // Output that cannot be written ends check at its first line, long
  // before a module that sleeps would meet its limit.
  const auto started = std::chrono::steady_clock::now();
  const program_run full = run_in_shell("exec \"$0\" \"$@\" >/dev/full",
                                        {"check", "--timeout", "600", misbehaving("sleeping_child")});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "fmthost: cannot write the output: No space left on device\n");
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
      // Refused in the words of the loader's messages for the same reason.
      {{"check", "/nonexistent/missing.so"},
       "fmthost: cannot open /nonexistent/missing.so: No such file or directory\n"},
      {{"check", "/"}, "fmthost: / is not a module: it is a directory\n"},
      {{"check", "/dev/null"}, "fmthost: /dev/null is not a module: it is a character device, not a regular file\n"},
  };
  for (const auto& c : cases) {
    const program_run r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "") << c.message;
  }
}

TEST_F(CheckOnFiles, CheckRefusesAFifoWithoutWaitingForIt) {
  const fs::path fifo = dir_ / "module.so";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const program_run r = run({"check", fifo.string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "fmthost: " + fifo.string() + " is not a module: it is a FIFO, not a regular file\n");
}

// Without a sealed copy nothing is loaded, and the tool says why; here a
// file size limit below the module's size keeps the copy from being made.
TEST(CheckCommandLine, NoSealedCopyIsAnErrorNotAFallback) {
  const std::string path = module_file("kelvamit.so");
  kelv_test::run_options options;
  options.file_bytes = 4096;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"check", path},
                                               std::vector<std::string>{"info", path},
                                               std::vector<std::string>{"--module", path, "format", "DTDATE", "0"}}) {
    const program_run r = run(args, options);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.err, "fmthost: cannot load module " + path + ": cannot make a sealed copy: File too large\n");
    EXPECT_EQ(r.out, "") << args[0];
  }
}

// Bytes that are no module are checked, not refused: the first check
// fails in the loader's words, and nothing runs.
TEST_F(CheckOnFiles, BytesThatAreNoModuleFailTheFirstCheck) {
  std::ifstream in(module_file("kelvamit.so"), std::ios::binary);
  std::string for_aarch64((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const uint16_t aarch64 = EM_AARCH64;
  for_aarch64.replace(offsetof(Elf64_Ehdr, e_machine), sizeof aarch64, reinterpret_cast<const char*>(&aarch64),
                      sizeof aarch64);
  const struct {
    const char* file;
    std::string bytes;
    const char* line;
  } cases[] = {
      {"empty.so", "", "FAIL  ELF64 x86-64 shared object: the file is empty\n"},
      {"aarch64.so", for_aarch64, "FAIL  ELF64 x86-64 shared object: not for x86-64 (ELF machine 183)\n"},
  };
  for (const auto& c : cases) {
    const fs::path path = dir_ / c.file;
    std::ofstream(path, std::ios::binary) << c.bytes;
    const program_run r = run({"check", path.string()});
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_EQ(r.out, c.line + path.string() +
                         ": 0 of 1 checks passed (not an ELF shared object: nothing else was checked)\n");
    EXPECT_EQ(r.err, "") << c.file;
  }
}

TEST(CheckCommandLine, HelpSaysThatCheckRunsTheModulesCode) {
  const program_run r = run({"check", "--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* part : {"Usage: fmthost check [--timeout SECONDS] [--no-load] MODULE\n",
                           "loads MODULE and runs its code", "--no-load", "PID namespace", "SSE\nand x87"}) {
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
  kelv_test::run_options options;
  options.cwd = dir_ / "here";
  options.env["LD_LIBRARY_PATH"] = (dir_ / "elsewhere").string();
  const program_run r = run({"check", "kelvamit.so"}, options);
  EXPECT_TRUE(contains(r.out, "pass  mcn_main answers vi_mcn: answer is vi_mcn\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "pass  format DTDATE: width limits and field")) << r.out;
  EXPECT_FALSE(contains(r.out, "killed by signal")) << r.out;
  EXPECT_TRUE(contains(r.out, "\nkelvamit.so: ")) << "named as the user named it\n" << r.out;
#ifndef KELV_SANITIZED
  EXPECT_EQ(r.status, 0) << r.out;
#endif
}

}  // namespace
