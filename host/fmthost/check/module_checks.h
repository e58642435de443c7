// The checks of fmthost check that run module code, each on a module
// brought up as far as it needs, adding its one result to checks.
#pragma once

#include "host/fmthost/check/check_list.h"
#include "host/fmthost/check/module_under_check.h"
#include "host/fmthost/joined_text.h"

namespace fmthost {

void check_request_1(module_under_check& m, check_list& checks);
void check_request_2(module_under_check& m, check_list& checks);
void check_other_requests(module_under_check& m, check_list& checks);
void check_format(const module_under_check& m, const host::format_entry& f, check_list& checks);
void check_version(const module_under_check& m, check_list& checks);

}  // namespace fmthost
