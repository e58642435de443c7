// fmthost: formats values with the modules' formats through the reference
// host, and inspects and checks module files.
#include <cstdio>
#include <cstring>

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
    "  --names ID      the host's name set: en (default) or nl\n"
    "  -h, --help      this help, or a command's help: fmthost COMMAND --help\n"
    "  --version       the version of fmthost\n"
    "\n"
    "A VALUE is seconds from the host's day 0 (1960-01-01 00:00), e.g. 2088633600\n"
    "or -1.5; an ISO date 2026-03-09 or date-time 2026-03-09T14:30:00; or '.' for a\n"
    "missing value.\n"
    "\n"
    "Exit status: 0 all went well; 1 some value or check was bad (the others\n"
    "were still done); 2 the command could not run.\n";

constexpr char kFormatHelp[] =
    "Usage: fmthost format [-w WIDTH] [--names ID] [--module MODULE]... FORMAT [VALUE...]\n"
    "\n"
    "Writes each VALUE's field in FORMAT, exactly WIDTH characters, one a line.\n"
    "WIDTH defaults to the format's default width. Without VALUEs, reads one\n"
    "value a line from standard input. A bad value is reported on standard error\n"
    "with its line and text; the other values are still written, and the exit\n"
    "status is 1.\n"
    "\n"
    "  -w, --width WIDTH  field width; the format's own check decides what it accepts\n"
    "\n"
    "VALUE: seconds from 1960-01-01 00:00, an ISO date 2026-03-09, a date-time\n"
    "2026-03-09T14:30:00, or '.' for a missing value.\n"
    "\n"
    "Example: fmthost format DTWKDATX 2026-03-09\n";

constexpr char kWidthsHelp[] =
    "Usage: fmthost widths [-b] [--names ID] [--module MODULE]... FORMAT VALUE\n"
    "\n"
    "Writes VALUE's field in FORMAT at every width from the format's minimum to\n"
    "its maximum, one row each: the width, two blanks, the field.\n"
    "\n"
    "  -b, --show-blanks  show each blank of a field as \u2423\n"
    "\n"
    "Example: fmthost widths DTWKDATX 2026-03-09\n";

constexpr char kInfoHelp[] =
    "Usage: fmthost info MODULE\n"
    "\n"
    "Loads MODULE (a file, or a module name such as kelvanor) into the reference\n"
    "host and shows, decoded: the file's linking, the image information, the\n"
    "entry descriptor, the registered formats and the version record.\n";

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
    "Each check that runs module code runs in a child process of its own, with\n"
    "no new privileges, at most SECONDS (default 5) of time, 256 MiB of memory\n"
    "and files of 16 MiB; a module that exceeds a limit, crashes or ends the\n"
    "process fails that check, and the other checks still run. Each check's\n"
    "line is written as soon as its result is known: pass, FAIL, or skip for a\n"
    "check that needs one that failed.\n"
    "\n"
    "Exit status: 0 all checks passed; 1 some check failed or was not run; 2\n"
    "MODULE cannot be read (missing, a directory, ...) or the command is wrong.\n"
    "\n"
    "  --timeout SECONDS  time limit of each check that runs module code\n"
    "  --no-load          only the checks that read the file; no module code runs\n";

struct command {
  const char* name;
  int (*run)(const fmthost::command_line&);
  const char* help;
};

constexpr command kCommands[] = {
    {"format", fmthost::run_format, kFormatHelp},
    {"widths", fmthost::run_widths, kWidthsHelp},
    {"info", fmthost::run_info, kInfoHelp},
    {"check", fmthost::run_check, kCheckHelp},
};

}  // namespace

int main(int argc, char** argv) {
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
    if (cl.help) {
      std::fputs(kToolHelp, stdout);
      return fmthost::kExitOk;
    }
    fmthost::report("no command given (try: fmthost --help)");
    return fmthost::kExitUsage;
  }
  for (const command& c : kCommands) {
    if (cl.command != c.name) continue;
    if (cl.help) {
      std::fputs(c.help, stdout);
      return fmthost::kExitOk;
    }
    return c.run(cl);
  }
  fmthost::report("unknown command " + fmthost::quoted(cl.command) + "; commands: format, widths, info, check");
  return fmthost::kExitUsage;
}
