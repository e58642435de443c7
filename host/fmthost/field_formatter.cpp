#include "host/fmthost/field_formatter.h"

namespace fmthost {

field_formatter::field_formatter(const chosen_format& format, int32_t width) : format_(format), width_(width) {
  // Width 0 would be the format's default to the library.
  if (width < format.info.min_width || width > format.info.max_width) return;
  if (kelv_formatter_open(format.host, format.info.name, width, KELV_UNIT_HOST_SECONDS, &bound_) != KELV_OK) return;
  field_.assign(static_cast<size_t>(width), ' ');
}

int32_t field_formatter::call(double value) {
  int32_t status = RC_OK;
  // A formatter is bound only at a width of the format's own.
  if (bound_ != nullptr && kelv_formatter_call(bound_, value, field_.data(), &status) == KELV_OK) return status;
  if (width_ < format_.info.min_width) return RC_WIDTH_LOW;
  if (width_ > format_.info.max_width) return RC_WIDTH_HIGH;
  return kLibraryRefused;
}

}  // namespace fmthost
