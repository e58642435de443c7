// fmthost: formats values with the modules' formats through the reference
// host, and inspects and checks module files.
#include <stdio_ext.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "host/fmthost/command_line.h"
#include "host/fmthost/commands.h"
#include "host/fmthost/help_texts.h"

#ifndef FMTHOST_VERSION
#error "FMTHOST_VERSION is set by the build"
#endif

namespace {

struct command {
  const char* name;
  int (*run)(const fmthost::command_line&);
  bool takes_values;  // its help shows the VALUE forms
};

constexpr command kCommands[] = {
    {"format", fmthost::run_format, true},   {"widths", fmthost::run_widths, true},
    {"formats", fmthost::run_formats, false}, {"info", fmthost::run_info, false},
    {"check", fmthost::run_check, false},
};

int show_help(const std::string& text, bool with_values) {
  std::fputs(text.c_str(), stdout);
  if (with_values) std::fputs(fmthost::kValueHelp, stdout);
  std::fputs(fmthost::exit_status_help().c_str(), stdout);
  return fmthost::kExitOk;
}

int run(int argc, char** argv) {
  fmthost::command_line cl;
  std::string error;
  if (!fmthost::parse_command_line(argc, argv, cl, error)) {
    fmthost::report(error + " (try: fmthost --help)");
    return fmthost::kExitUsage;
  }
  if (cl.version) {
    std::printf("fmthost %s\n", FMTHOST_VERSION);
    return fmthost::kExitOk;
  }
  if (cl.command.empty()) {
    if (cl.help) return show_help(fmthost::tool_help(), true);
    fmthost::report("no command given (try: fmthost --help)");
    return fmthost::kExitUsage;
  }
  for (const command& c : kCommands) {
    if (cl.command != c.name) continue;
    if (cl.help) return show_help(fmthost::command_help(c.name), c.takes_values);
    if (int rc = fmthost::reject_options(cl); rc != fmthost::kExitOk) return rc;
    return c.run(cl);
  }
  fmthost::report("unknown command " + fmthost::quoted(cl.command) + "; commands: format, widths, formats, info, check");
  return fmthost::kExitUsage;
}

// Standard output is checked once at the end, as a whole: a text that could
// not be written, wholly or in part, fails the command. A closed standard
// output that nothing was written to through stdio is no error (format
// writes its fields itself and reports its own write errors).
int with_output_written(int status) {
  const bool earlier_error = std::ferror(stdout) != 0;
  const bool pending = __fpending(stdout) != 0;
  errno = 0;
  const bool close_failed = std::fclose(stdout) != 0;
  const int error = errno;
  if (!earlier_error && (!close_failed || (error == EBADF && !pending))) return status;
  fmthost::report(std::string("cannot write the output") + (error ? ": " + std::string(std::strerror(error)) : ""));
  return status == fmthost::kExitOk || status == fmthost::kExitFailed ? fmthost::kExitUsage : status;
}

}  // namespace

int main(int argc, char** argv) {
  int status = fmthost::kExitUsage;
  // Nothing a user gives should end in an exception; if one comes all the
  // same, it ends the command with a message, not an abort.
  try {
    status = run(argc, argv);
  } catch (const std::bad_alloc&) {
    fmthost::report("out of memory");
  } catch (const std::exception& e) {
    fmthost::report(std::string("cannot go on: ") + e.what());
  }
  return with_output_written(status);
}
