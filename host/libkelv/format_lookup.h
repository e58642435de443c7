// A host's format by name, for the calls that take one.
#pragma once

#include "host/libkelv/library_host.h"

namespace libkelv {

// The format registered as name, matched without regard to case; null
// when no module registers it.
const format_row* find_row(const kelv_host& host, const char* name);

// KELV_ERR_FORMAT, with a message naming name and the host's formats.
kelv_status unknown_format(const kelv_host& host, const char* name);

}  // namespace libkelv
