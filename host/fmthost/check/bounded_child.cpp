#include "host/fmthost/check/bounded_child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace fmthost {
namespace {

using clock = std::chrono::steady_clock;

// How often the parent looks at the child's data while it runs, for
// memory taken but never filled: a sanitizer's allocator ends the process
// on its own when memory runs out, without a signal the child could note.
constexpr int kSampleMilliseconds = 2;
// The most the parent keeps of the check's lines; the rest is dropped.
constexpr size_t kLongestStream = size_t{1} << 20;
// How long a check has to end by itself once its lifeline is closed,
// before its starter is killed.
constexpr auto kEndingGrace = std::chrono::seconds(2);
// The longest first line of module output that a report quotes.
constexpr size_t kQuotedLine = 80;

// What module code wrote to one stream.
struct captured {
  const char* name;  // "standard output"
  int fd;
  uint64_t bytes = 0;
  std::string kept;   // the first kKeptOutputBytes
  std::string piece;  // the module code that ran when the first byte came
};

// The check's lines as they come, with what the tool needs while it runs.
struct channel_stream {
  std::string text;
  size_t parsed = 0;
  std::string phase;
  pid_t check_pid = 0;

  void take_new_lines() {
    for (size_t end; (end = text.find('\n', parsed)) != std::string::npos; parsed = end + 1) {
      const char kind = text[parsed];
      const std::string rest = end > parsed + 2 ? text.substr(parsed + 2, end - parsed - 2) : "";
      if (kind == line_kind::kPhase) phase = rest;
      if (kind == line_kind::kCheckPid) check_pid = static_cast<pid_t>(std::atoi(rest.c_str()));
    }
  }
};

// Appends what the pipe holds now; false once it is at its end.
template <typename Take>
bool drain(int fd, Take take) {
  char block[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n > 0) {
      take(block, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

struct child_report {
  std::vector<check_result> results;
  std::vector<check_result> piece_results;
  std::vector<std::string> notes;
  std::string phase;
  std::string setup_failure;
  std::string why_not_contained;
  containment how = containment::pid_namespace;
  uint64_t limit_kib = 0;
  uint64_t start_rss_kib = 0;  // resident when the limits were set
  uint64_t peak_rss_kib = 0;
  int status = 0;
  bool status_known = false;
  bool memory_full = false;
  bool ended = false;
};

std::vector<std::string> fields(const std::string& rest) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t tab; (tab = rest.find('\t', start)) != std::string::npos; start = tab + 1) {
    out.push_back(rest.substr(start, tab - start));
  }
  out.push_back(rest.substr(start));
  return out;
}

child_report decode(const std::string& stream) {
  child_report r;
  size_t start = 0;
  for (size_t end; (end = stream.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = stream.substr(start, end - start);
    if (line.empty()) continue;
    const std::vector<std::string> f = fields(line.size() > 2 ? line.substr(2) : "");
    switch (line[0]) {
      case line_kind::kPhase: r.phase = f[0]; break;
      case line_kind::kNote: r.notes.push_back(f[0]); break;
      case line_kind::kLimit:
        r.limit_kib = std::strtoull(f[0].c_str(), nullptr, 10);
        if (f.size() > 1) r.start_rss_kib = std::strtoull(f[1].c_str(), nullptr, 10);
        break;
      case line_kind::kMemoryFull: r.memory_full = true; break;
      case line_kind::kEnd: r.ended = true; break;
      case line_kind::kSetupFailed: r.setup_failure = f[0]; break;
      case line_kind::kContainment:
        if (!f[0].empty()) r.how = static_cast<containment>(f[0][0]);
        if (f.size() > 1) r.why_not_contained = f[1];
        break;
      case line_kind::kCheckStatus:
        r.status = std::atoi(f[0].c_str());
        if (f.size() > 1) r.peak_rss_kib = std::strtoull(f[1].c_str(), nullptr, 10);
        r.status_known = true;
        break;
      case line_kind::kPass:
      case line_kind::kFail:
      case line_kind::kPiece:
        if (f.size() == 2) {
          (line[0] == line_kind::kPiece ? r.piece_results : r.results)
              .push_back({line[0] == line_kind::kPass, f[0], f[1]});
        }
        break;
      default: break;
    }
  }
  return r;
}

// The child came within kNearLimitKiB of its limit: noted by the child as
// it died (a fatal signal, exit()), in the parent's samples, or in the
// resident memory it filled (a sanitizer's allocator ends the process
// itself, too fast for a sample).
bool ran_out_of_memory(const child_report& r, uint64_t sampled_data_kib) {
  if (r.memory_full) return true;
  if (r.limit_kib == 0) return false;  // died before its limits were set
  const uint64_t allowance = kChildMemoryBytes / 1024;
  return sampled_data_kib + kNearLimitKiB >= r.limit_kib ||
         (r.peak_rss_kib > r.start_rss_kib && r.peak_rss_kib - r.start_rss_kib + kNearLimitKiB >= allowance);
}

std::string how_it_ended(const child_report& r, bool timed_out, uint64_t sampled_data_kib, double seconds) {
  const std::string what = r.phase.empty() ? "the check" : r.phase;
  if (timed_out) return what + " did not return within " + seconds_text(seconds);
  const int status = r.status;
  if (r.status_known && WIFEXITED(status) && WEXITSTATUS(status) == 0 && r.ended) return "";
  if (ran_out_of_memory(r, sampled_data_kib)) {
    return what + " ran out of its " + std::to_string(kChildMemoryBytes >> 20) + " MiB";
  }
  if (!r.status_known) return what + " killed the process that watches the check";
  if (WIFSIGNALED(status)) {
    const int s = WTERMSIG(status);
    if (s == SIGXFSZ) return what + " wrote past its " + std::to_string(kChildFileBytes >> 20) + " MiB file size limit";
    if (s == SIGXCPU) return what + " used up its CPU time";
    return what + " was killed by signal " + std::to_string(s) + " (" + strsignal(s) + ")";
  }
  return what + " ended the process with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// "first line "started a process"", printable bytes only.
std::string first_line(const std::string& kept) {
  return "first line " + quoted(std::string_view(kept).substr(0, kept.find('\n')), kQuotedLine);
}

}  // namespace

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

child_outcome run_bounded(const std::function<void(const child_channel&)>& body, double seconds) {
  sandbox_start started = start_sandbox([&](const channel_writer& out) {
    bound_this_process(out, seconds);
    const child_channel channel(out);
    // Nothing may unwind out of the child into the tool's own work.
    try {
      body(channel);
    } catch (const std::exception& e) {
      out.line(std::string(1, line_kind::kSetupFailed) + "\tthe check itself failed: " + one_field(e.what()) + "\n");
      ::_exit(1);
    } catch (...) {
      ::_exit(1);
    }
    channel.end();
  });
  child_outcome outcome;
  if (!started.error.empty()) {
    outcome.tool_error = started.error;
    return outcome;
  }
  sandbox& s = started.ends;
  captured streams[] = {{"standard output", s.output, 0, "", ""}, {"standard error", s.error, 0, "", ""}};
  for (const int fd : {s.channel, s.output, s.error}) ::fcntl(fd, F_SETFL, O_NONBLOCK);
  channel_stream lines;
  bool open[3] = {true, true, true};
  auto drain_all = [&] {
    // The channel first: the phase that module output belongs to has come
    // before the output.
    if (open[0]) {
      open[0] = drain(s.channel, [&](const char* b, size_t n) {
        if (lines.text.size() < kLongestStream) lines.text.append(b, n);
      });
      lines.take_new_lines();
    }
    for (size_t i = 0; i < 2; ++i) {
      if (!open[i + 1]) continue;
      captured& c = streams[i];
      open[i + 1] = drain(c.fd, [&](const char* b, size_t n) {
        if (c.bytes == 0) c.piece = lines.phase;
        c.bytes += n;
        if (c.kept.size() < kKeptOutputBytes) c.kept.append(b, std::min(n, kKeptOutputBytes - c.kept.size()));
      });
    }
  };

  const clock::time_point deadline =
      clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
  clock::time_point forced = clock::time_point::max();
  bool timed_out = false;
  uint64_t sampled_data_kib = 0;
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(s.starter), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == s.starter) {
      break;
    }
    if (lines.check_pid > 0) {
      const std::string status_path = "/proc/" + std::to_string(lines.check_pid) + "/status";
      sampled_data_kib = std::max(sampled_data_kib, status_kib(status_path.c_str(), "VmData"));
    }
    const clock::time_point now = clock::now();
    if (!timed_out && now >= deadline) {
      timed_out = true;
      end_sandbox(s);
      forced = now + kEndingGrace;
    }
    if (now >= forced) ::kill(s.starter, SIGKILL);
    pollfd p[] = {{s.channel, POLLIN, 0}, {s.output, POLLIN, 0}, {s.error, POLLIN, 0}};
    for (size_t i = 0; i < 3; ++i) p[i].fd = open[i] ? p[i].fd : -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    ::poll(p, 3, static_cast<int>(std::clamp<long long>(left, 1, kSampleMilliseconds)));
    drain_all();
  }
  int status = 0;
  while (::waitpid(s.starter, &status, 0) < 0 && errno == EINTR) {
  }
  drain_all();
  for (const int fd : {s.channel, s.output, s.error, s.lifeline}) {
    if (fd >= 0) ::close(fd);
  }

  child_report r = decode(lines.text);
  outcome.how = r.how;
  outcome.why_not_contained = r.why_not_contained;
  if (!r.setup_failure.empty()) {
    outcome.tool_error = r.setup_failure;
    return outcome;
  }
  outcome.results = std::move(r.results);
  outcome.piece_results = std::move(r.piece_results);
  outcome.notes = std::move(r.notes);
  outcome.failure = how_it_ended(r, timed_out, sampled_data_kib, seconds);
  for (const captured& c : streams) {
    if (c.bytes == 0) continue;
    const std::string piece = c.piece.empty() ? "the module" : c.piece;
    outcome.piece_results.push_back({false, piece + " writes nothing",
                                     "wrote " + std::to_string(c.bytes) + " bytes to its " + c.name + ": " +
                                         first_line(c.kept)});
  }
  return outcome;
}

}  // namespace fmthost
