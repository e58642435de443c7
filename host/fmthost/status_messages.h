// Status codes of a format call, told in words with the format's limits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kelv/kelv.h"

namespace fmthost {

// The status's name, e.g. "RC_WIDTH_HIGH", or its hexadecimal value.
std::string status_name(int32_t status);

// Why a call with this width (its text as the user gave it) and these
// decimals was refused, e.g. "width 40 is above the maximum 37 of
// DTWKDATX"; for any other status its name and what it means.
std::string status_message(int32_t status, const kelv_format_info& format, std::string_view width,
                           int32_t decimals);

// True for the statuses that refuse the call's width or decimals: the
// field was not written.
bool refuses_record(int32_t status);

}  // namespace fmthost
