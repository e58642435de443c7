/*
 * Messages go through "%s", so percent signs in them stay literal.
 */
#include "host/fmthost/diagnostics.h"

#include <cstdio>

namespace fmthost {

void report(const std::string& message) { std::fprintf(stderr, "fmthost: %s\n", message.c_str()); }

}  // namespace fmthost
