// fmthost check MODULE: every check, each with pass or fail, written as
// soon as its result is known. The file checks read the file's bytes; the
// checks that run the module's code run each in a bounded child, on the
// very bytes that the file checks read.
#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "host/fmthost/check/bounded_child.h"
#include "host/fmthost/check/check_list.h"
#include "host/fmthost/commands.h"
#include "host/fmthost/check/loaded_checks.h"
#include "host/protocol/module_file.h"

namespace fmthost {
namespace {

// The report as it goes: each line written and flushed at once. A line
// that cannot be written ends the command at once, with the reason: what
// stdio still holds is dropped, so that nothing reports it again.
class report_lines {
 public:
  void write(const char* mark, const std::string& name, const std::string& detail) {
    put(std::string(mark) + "  " + name + (detail.empty() ? "" : ": ") + detail);
  }
  void put(const std::string& line) {
    if (broken_) return;
    std::fputs((line + "\n").c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      report(std::string("cannot write the output: ") + std::strerror(errno));
      __fpurge(stdout);
      std::clearerr(stdout);
      broken_ = true;
    }
  }
  bool broken() const { return broken_; }
  void result(const check_result& r) {
    ++total_;
    passed_ += r.pass;
    write(r.pass ? "pass" : "FAIL", r.name, r.detail);
  }
  void not_run(const std::string& name, const std::string& needed) {
    ++total_;
    ++not_run_;
    write("skip", name, "not run: needs \"" + needed + "\", which failed");
  }
  bool all_passed() const { return passed_ == total_; }
  void summary(const std::string& path, const char* note) {
    const std::string not_run = not_run_ ? ", " + std::to_string(not_run_) + " not run" : "";
    put(path + ": " + std::to_string(passed_) + " of " + std::to_string(total_) + " checks passed" + not_run + note);
  }

 private:
  bool broken_ = false;
  size_t total_ = 0, passed_ = 0, not_run_ = 0;
};

// A positive number of seconds, digits with at most one point.
std::optional<double> parse_seconds(const std::string& text) {
  size_t digits = 0, points = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || points > 1) return std::nullopt;
  return std::strtod(text.c_str(), nullptr);
}

// Runs the checks that run module code, each in its own bounded child,
// in order; a check whose prerequisite failed is not run and says so.
// Returns the tool's own failure that ended the checks, if any.
std::optional<std::string> run_loaded_checks(const host::module_file& file, double seconds, report_lines& report) {
  std::map<loaded_step, bool> passed;
  std::vector<std::string> format_names;
  std::set<std::string> pieces_reported;
  std::optional<std::string> tool_error;
  bool containment_told = false;
  auto run = [&](loaded_step step, size_t format_index, const std::string& name) {
    if (tool_error || report.broken()) return false;
    const child_outcome outcome = run_bounded(
        [&](const child_channel& channel) { run_loaded_check(step, format_index, name, file, channel); },
        seconds);
    if (!outcome.tool_error.empty()) {
      tool_error = outcome.tool_error;
      return false;
    }
    if (outcome.how == containment::process_group && !containment_told) {
      containment_told = true;
      fmthost::report("no PID namespace can be made here (" + outcome.why_not_contained +
                      "): each check is contained by a process group only");
    }
    bool ok = outcome.failure.empty() && !outcome.results.empty();
    for (const check_result& r : outcome.results) {
      report.result(r);
      ok &= r.pass;
    }
    if (!outcome.failure.empty()) {
      report.result({false, name, outcome.failure});
    } else if (outcome.results.empty()) {
      report.result({false, name, "the check sent no result"});
    }
    for (const check_result& r : outcome.piece_results) {
      if (pieces_reported.insert(r.name).second) report.result(r);
    }
    if (step == loaded_step::format_list && ok) format_names = outcome.notes;
    return ok;
  };
  // Each step with the step it needs.
  const struct {
    loaded_step step;
    std::optional<loaded_step> needs;
  } plan[] = {
      {loaded_step::load, std::nullopt},
      {loaded_step::control_entry, loaded_step::load},
      {loaded_step::format_list, loaded_step::control_entry},
      {loaded_step::format_functions, loaded_step::format_list},
      {loaded_step::other_requests, loaded_step::control_entry},
      {loaded_step::format, loaded_step::format_functions},
      {loaded_step::version, loaded_step::load},
  };
  for (const auto& p : plan) {
    if (tool_error || report.broken()) break;
    if (p.needs && !passed[*p.needs]) {
      passed[p.step] = false;
      const std::string needed = loaded_check_name(*p.needs);
      if (p.step != loaded_step::format) {
        report.not_run(loaded_check_name(p.step), needed);
      } else if (format_names.empty()) {
        report.not_run("the formats' width limits and fields", needed);
      } else {
        for (const std::string& f : format_names) report.not_run(loaded_check_name(p.step, f), needed);
      }
      continue;
    }
    if (p.step != loaded_step::format) {
      passed[p.step] = run(p.step, 0, loaded_check_name(p.step));
      continue;
    }
    bool all = true;
    for (size_t i = 0; i < format_names.size(); ++i) all &= run(p.step, i, loaded_check_name(p.step, format_names[i]));
    passed[p.step] = all;
  }
  return tool_error;
}

// Standard input and error open, on /dev/null where the tool was started
// without them, so that no file the check opens takes their numbers and
// is then replaced when a check's process sets its standard streams up.
// (Without standard output the report fails at its first line.)
void keep_standard_streams_open() {
  for (const int fd : {STDIN_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) >= 0) continue;
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0 && null_fd != fd) {
      ::dup2(null_fd, fd);
      ::close(null_fd);
    }
  }
}

}  // namespace

int run_check(const command_line& cl) {
  keep_standard_streams_open();
  if (cl.arguments.size() != 1) return report("check needs one MODULE (try: fmthost check --help)"), kExitUsage;
  double seconds = kDefaultCheckSeconds;
  if (cl.timeout) {
    const std::optional<double> parsed = parse_seconds(*cl.timeout);
    if (!parsed) return report("timeout " + quoted(*cl.timeout) + " is not a number of seconds"), kExitUsage;
    if (*parsed <= 0) return report("timeout " + quoted(*cl.timeout) + " is not above 0 seconds"), kExitUsage;
    if (*parsed > kLongestCheckSeconds) {
      return report("timeout " + quoted(*cl.timeout) + " is above the maximum of " +
                    seconds_text(kLongestCheckSeconds)),
             kExitUsage;
    }
    seconds = *parsed;
  }
  std::string not_found;
  const std::optional<std::string> found = find_module(cl.arguments[0], not_found);
  if (!found) return report(not_found), kExitUsage;
  const std::string& path = *found;
  // A file that cannot be read is refused; bytes that are no module fail
  // the first check.
  host::file_read_result read = host::read_regular_file(path);
  if (!read.was_read()) return report(host::read_failure_line(path, read)), kExitUsage;
  host::elf_read_result elf{nullptr, read.error};
  if (read.problem == host::file_problem::none) elf = host::read_elf_image(std::move(read.bytes));
  // What runs is a sealed copy of the very image that the file checks read.
  std::unique_ptr<host::module_file> file;
  if (elf.image && host::module_image_problem(*elf.image).empty() && !cl.no_load) {
    host::module_file_result sealed = host::seal_module_file(path, std::move(elf.image));
    if (!sealed.file) return report(sealed.error), kExitUsage;
    file = std::move(sealed.file);
  }

  report_lines lines;
  check_list checks([&lines](const check_result& r) { lines.result(r); });
  check_file(file ? &file->elf() : elf.image.get(), elf.error, checks);
  const bool is_elf = checks.results().front().pass;
  if (file && !lines.broken()) {
    if (const std::optional<std::string> error = run_loaded_checks(*file, seconds, lines)) {
      return report(*error), kExitUsage;
    }
  }
  if (lines.broken()) return kExitUsage;
  lines.summary(path, !is_elf      ? " (not an ELF shared object: nothing else was checked)"
                      : cl.no_load ? " (--no-load: the module's code was not run)"
                                   : "");
  if (lines.broken()) return kExitUsage;
  return lines.all_passed() ? kExitOk : kExitFailed;
}

}  // namespace fmthost
