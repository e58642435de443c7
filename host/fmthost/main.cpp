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

#ifndef FMTHOST_VERSION
#error "FMTHOST_VERSION is set by the build"
#endif

namespace {

constexpr char kToolHelp[] =
    "Usage: fmthost [OPTIONS] COMMAND [ARGUMENTS]\n"
    "\n"
    "Formats values with the formats the modules register, as a host does,\n"
    "and inspects or checks module files.\n"
    "\n"
    "Commands:\n"
    "  format [-w WIDTH] FORMAT [VALUE...]  one field a line; without VALUEs, one value\n"
    "                                       a line from standard input\n"
    "  widths [-b] FORMAT VALUE             the field at every width of the format\n"
    "  info MODULE                          the module's records, decoded\n"
    "  check [--no-load] MODULE             checks a module file before a host loads it;\n"
    "                                       loads it and runs its code unless --no-load\n"
    "\n"
    "Options:\n"
    "  --module MODULE load this module (repeatable): a name such as kelvanor, or\n"
    "                  a file (a name without a slash is a file of the current\n"
    "                  directory when there is one); else every *.so in the\n"
    "                  KELV_MODULE_PATH directories (colon-separated); else the\n"
    "                  modules beside fmthost: ../lib/kelv from its directory when\n"
    "                  installed, the build's modules in a build tree. A *.so of\n"
    "                  those directories that does not load is reported and\n"
    "                  skipped, and the exit status is 1\n"
    "  --names ID      the host's month and weekday names: en (default), nl,\n"
    "                  an installed locale such as de_DE.UTF-8 (locale -a lists\n"
    "                  them), or locale for that of LC_TIME. A locale's names are\n"
    "                  put into a single-byte character set that holds them, its\n"
    "                  own or one of ISO-8859-1 to -16, KOI8-R and CP1251, so that\n"
    "                  the formats count them right; each field is then written\n"
    "                  in the character set of LC_CTYPE, with ? for a character\n"
    "                  that set lacks\n"
    "  --unix          plain numbers are Unix seconds (format, widths)\n"
    "  -h, --help      this help, or a command's help: fmthost COMMAND --help\n"
    "  --version       the version of fmthost\n"
    "\n";

// The VALUE forms and the limits of the formats, in the tool's help and
// in the help of the commands that take values.
constexpr char kValueHelp[] =
    "A VALUE is one of:\n"
    "  seconds    from the host's day 0, 1960-01-01 00:00 UTC: 2088633600,\n"
    "             +86400, -1.5, 1e9; a fraction counts. With --unix, Unix\n"
    "             seconds from 1970-01-01 00:00 UTC instead (host seconds are\n"
    "             Unix seconds + 315619200, the 3653 days between).\n"
    "  @seconds   Unix seconds, with or without --unix: @1773066600,\n"
    "             @-86400.5\n"
    "  now        the moment the value is read\n"
    "  date       an ISO date, midnight of that day: 2026-03-09; the year has\n"
    "             four or five digits: 10000-01-01\n"
    "  date-time  2026-03-09T14:30:00 or 2026-03-09 14:30:00, optionally with a\n"
    "             fraction of a second (2026-03-09T14:30:00.25) and then Z for\n"
    "             UTC or an offset ahead of UTC: 2026-03-09T15:30:00+01:00 and\n"
    "             2026-03-09T09:30:00-05:00 are 2026-03-09T14:30:00Z. Without\n"
    "             either, the time is UTC.\n"
    "  .          a missing value: the field shows the host's missing-value text\n"
    "inf, -inf and nan (in any case) are not values: they are refused as not\n"
    "finite.\n"
    "\n"
    "The formats show the days from 1582-01-01 to 20000-12-31 (seconds\n"
    "-11928470400 to 569318630399). A field of stars (*******, as wide as the\n"
    "field) shows a value outside those days; it is no error. The host's\n"
    "calendar is Gregorian, except that years divisible by 4000 are not leap\n"
    "years: 4000-02-29 does not exist, and 9999-12-31 is a Wednesday.\n"
    "\n";

constexpr char kFormatHelp[] =
    "Usage: fmthost format [-w WIDTH] [--drop-bad-lines] [--names ID] [--module MODULE]...\n"
    "                      FORMAT [VALUE...]\n"
    "\n"
    "Writes each VALUE's field in FORMAT, exactly WIDTH characters, one a line.\n"
    "WIDTH defaults to the format's default width. Without VALUEs, reads one\n"
    "value a line from standard input; what is formatted is written out each\n"
    "time fmthost waits for more input, so that typed lines or\n"
    "'tail -f LOG | fmthost format FORMAT' show each field as its line comes.\n"
    "\n"
    "Every VALUE gives one output line, so that output line n belongs to\n"
    "input line n. A bad value gives a line of WIDTH question marks ('?')\n"
    "in place of its field, its line number, text and the reason go to\n"
    "standard error, and the exit status is 1; the other values are still\n"
    "written. A width the format refuses stops the command (status 2).\n"
    "\n"
    "  -w, --width WIDTH  field width; the format's own check decides what it accepts\n"
    "  --drop-bad-lines   write no line at all for a bad value\n"
    "\n"
    "Example: fmthost format DTWKDATX 2026-03-09\n"
    "\n";

constexpr char kWidthsHelp[] =
    "Usage: fmthost widths [-b] [--names ID] [--module MODULE]... FORMAT VALUE\n"
    "\n"
    "Writes VALUE's field in FORMAT at every width from the format's minimum to\n"
    "its maximum, one row each: the width, two blanks, the field.\n"
    "\n"
    "  -b, --show-blanks  show each blank of a field as \u2423\n"
    "\n"
    "Example: fmthost widths DTWKDATX 2026-03-09\n"
    "\n";

constexpr char kInfoHelp[] =
    "Usage: fmthost info MODULE\n"
    "\n"
    "Loads MODULE (a file, or a module name such as kelvanor) into the reference\n"
    "host and shows, decoded: the file's linking, the image information, the\n"
    "entry descriptor, the registered formats and the version record.\n"
    "\n";

constexpr char kCheckHelp[] =
    "Usage: fmthost check [--timeout SECONDS] [--no-load] MODULE\n"
    "\n"
    "Checks MODULE (a file, or a module name such as kelvanor) against the host\n"
    "interface. First the file alone: the ELF entry address, symbolic binding,\n"
    "full RELRO, the stack, the exported names a host needs, the image\n"
    "information, descriptor list and entry descriptor.\n"
    "\n"
    "Then, unless --no-load is given, check loads MODULE and runs its code, as a\n"
    "host would: its initialisers, the control entry, both registration requests,\n"
    "each format's width check and the version record. Like ldd, it thus runs\n"
    "code from the file it is asked to judge: use --no-load on a file you would\n"
    "not run.\n"
    "\n"
    "Each check that runs module code runs in a sandbox of its own: a process\n"
    "under the init of a PID namespace of its own (with a user namespace when\n"
    "the tool is unprivileged; where no namespace can be made, a process group,\n"
    "said in one line), with no new privileges, at most SECONDS (default 5) of\n"
    "time, 256 MiB of memory and files of 16 MiB. Nothing the module starts\n"
    "outlives the check, even when the tool is killed, and the module can\n"
    "neither see nor signal the tool. A module that exceeds a limit, crashes or\n"
    "ends the process fails that check, and the other checks still run.\n"
    "\n"
    "A module owns no messages: whatever it writes to standard output or error\n"
    "is captured (the first 4 KiB kept) and fails. Around each piece of module\n"
    "code the check compares the process before and after: open descriptors,\n"
    "signal dispositions and mask, alarm and interval timers, threads and child\n"
    "processes, working directory, umask, environment, LC_* locale, and the SSE\n"
    "and x87 floating-point controls; each change is named in a FAIL line.\n"
    "Each check's line is written as soon as its result is known: pass, FAIL,\n"
    "or skip for a check that needs one that failed. A sandbox that cannot be\n"
    "made or output that cannot be written ends check with status 2.\n"
    "\n"
    "  --timeout SECONDS  time limit of each check that runs module code\n"
    "  --no-load          only the checks that read the file; no module code runs\n"
    "\n";

struct command {
  const char* name;
  int (*run)(const fmthost::command_line&);
  const char* help;
  bool takes_values;  // its help shows the VALUE forms
};

constexpr command kCommands[] = {
    {"format", fmthost::run_format, kFormatHelp, true},
    {"widths", fmthost::run_widths, kWidthsHelp, true},
    {"info", fmthost::run_info, kInfoHelp, false},
    {"check", fmthost::run_check, kCheckHelp, false},
};

int show_help(const char* text, bool with_values) {
  std::fputs(text, stdout);
  if (with_values) std::fputs(kValueHelp, stdout);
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
    if (cl.help) return show_help(kToolHelp, true);
    fmthost::report("no command given (try: fmthost --help)");
    return fmthost::kExitUsage;
  }
  for (const command& c : kCommands) {
    if (cl.command != c.name) continue;
    if (cl.help) return show_help(c.help, c.takes_values);
    return c.run(cl);
  }
  fmthost::report("unknown command " + fmthost::quoted(cl.command) + "; commands: format, widths, info, check");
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
