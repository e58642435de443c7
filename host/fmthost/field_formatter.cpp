/*
 * Calls one format at a fixed width, reusing one buffer: each call may overwrite the field of the
 * call before.
 */
#include "host/fmthost/field_formatter.h"

#include <cstring>

namespace fmthost {

// A width out of range gets an empty buffer, which call() never hands to the format.
field_formatter::field_formatter(const host::format_entry& format, int32_t width)
    : format_(format), width_(width), field_(width >= 1 && width <= kMaxFieldWidth ? static_cast<size_t>(width) : 0, ' ') {}

int32_t field_formatter::call(double value) {
  if (width_ < 1) return RC_WIDTH_LOW;
  if (width_ > kMaxFieldWidth) return RC_WIDTH_HIGH;
  double cell = value;  // the format may write through value and restore it
  fmtctx ctx;
  std::memset(&ctx, 0, sizeof ctx);
  ctx.width = width_;
  ctx.decimals = 0;
  ctx.value = &cell;
  ctx.out = field_.data();
  ctx.width2 = width_;
  ctx.flags = FMT_VALIDATE;
  return format_.function(&ctx);
}

}  // namespace fmthost
