/*
 * Puts the status of a format call into words: status_name gives the bare code, status_message a
 * sentence with the format's name and, for widths, its limits. refuses_record picks out the
 * statuses that concern the width or decimals.
 */
#include "host/fmthost/status_messages.h"

#include <cstdio>

#include "host/fmthost/field_formatter.h"
#include "kelv/host_interface.h"

namespace fmthost {

std::string status_name(int32_t status) {
  switch (status) {
    case RC_OK: return "RC_OK";
    case RC_WIDTH_LOW: return "RC_WIDTH_LOW";
    case RC_WIDTH_HIGH: return "RC_WIDTH_HIGH";
    case RC_DEC_LOW: return "RC_DEC_LOW";
    case RC_DEC_HIGH: return "RC_DEC_HIGH";
    case RC_NUM_OVERFLOW: return "RC_NUM_OVERFLOW";
    case RC_OUT_OF_RANGE: return "RC_OUT_OF_RANGE";
    default: {
      char hex[16];
      // The unsigned cast shows a negative status as its 32-bit pattern: -1 becomes 0xFFFFFFFF.
      std::snprintf(hex, sizeof hex, "0x%08X", static_cast<uint32_t>(status));
      return hex;
    }
  }
}

bool refuses_record(int32_t status) {
  // RC_NUM_OVERFLOW and RC_OUT_OF_RANGE are left out because they concern the value, not the width
  // or decimals asked for.
  return status == RC_WIDTH_LOW || status == RC_WIDTH_HIGH || status == RC_DEC_LOW || status == RC_DEC_HIGH;
}

std::string status_message(int32_t status, const kelv_format_info& format, std::string_view width,
                           int32_t decimals) {
  const std::string name = format.name;
  const std::string w(width);
  const std::string d = std::to_string(decimals);
  switch (status) {
    case RC_OK: return "formatted";
    case RC_WIDTH_LOW:
      return "width " + w + " is below the minimum " + std::to_string(format.min_width) + " of " + name;
    case RC_WIDTH_HIGH:
      return "width " + w + " is above the maximum " + std::to_string(format.max_width) + " of " + name;
    case RC_DEC_LOW: return "decimals " + d + " are below 0 for " + name;
    case RC_DEC_HIGH: return "decimals " + d + " are more than " + name + " allows";
    case RC_NUM_OVERFLOW: return "a number does not fit the field of " + name;
    case RC_OUT_OF_RANGE: return "the day lies outside the range " + name + " can show";
    // kelv_errmsg() is asked when the message is built, not when the status came back. status_name
    // has no case for this status and would show it in hexadecimal.
    case kLibraryRefused: return "the library refused the call of " + name + ": " + kelv_errmsg();
    default: return "status " + status_name(status) + " from " + name;
  }
}

}  // namespace fmthost
