// The exit statuses of fmthost, one table for every command: the code
// returns these, and --help prints its table from kExitStatuses.
#pragma once

#include <string>

namespace fmthost {

// All went well.
inline constexpr int kExitOk = 0;
// Some values or checks failed, or a file of KELV_MODULE_PATH did not
// load; everything else was still done, unless --max-errors stopped it.
inline constexpr int kExitFailed = 1;
// The command could not run: a usage error, an unknown format, a refused
// width, a module that cannot be loaded, unreadable input or unwritable
// output.
inline constexpr int kExitUsage = 2;

struct exit_status_meaning {
  int status;
  const char* meaning;
};

inline constexpr exit_status_meaning kExitStatuses[] = {
    {kExitOk, "all went well"},
    {kExitFailed,
     "some values or checks failed, or a file of KELV_MODULE_PATH did not\n"
     "     load; all the rest was still done (unless --max-errors stopped it)"},
    {kExitUsage,
     "the command could not run: a usage error, an unknown format or name\n"
     "     set, a refused width, a module that cannot be loaded, unreadable\n"
     "     input or output that cannot be written"},
};

// "Exit status:" and one row a status, as --help shows it and
// docs/fmthost.md repeats it.
std::string exit_status_help();

}  // namespace fmthost
