// The checks of fmthost check that run the module's code. Each runs by
// itself in a bounded child: it loads the module afresh, brings it up as
// far as it needs (mcn_main, the registration requests), then checks.
#pragma once

#include <cstddef>
#include <string>

#include "host/protocol/module_file.h"
#include "host/fmthost/check/check_channel.h"

namespace fmthost {

enum class loaded_step {
  load,              // dlopen: the file's initialisers run
  control_entry,     // mcn_main
  format_list,       // registration request 1
  format_functions,  // registration request 2
  other_requests,    // requests 0, 3 and -1
  format,            // one format's width limits and field
  version,           // tkvercn1, which needs no mcn_main
};

// The check's name in the report; format_name only for loaded_step::format.
std::string loaded_check_name(loaded_step step, const std::string& format_name = "");

// In the child: brings the module up for step from file's sealed copy,
// the bytes that the file checks read, and sends the check's result, named name when the module does not come up so far, naming each
// piece of module code on the channel before it runs. When request 1
// passes, its check also notes each format's name, in order.
void run_loaded_check(loaded_step step, size_t format_index, const std::string& name, const host::module_file& file,
                      const child_channel& channel);

}  // namespace fmthost
