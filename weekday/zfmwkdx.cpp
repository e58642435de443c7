// zfmwkdx: weekday, day month year, right-justified in 3 to 37 characters.
#include "weekday/weekday_layouts.h"

#include "core/field_fill.h"
#include "core/field_text.h"
#include "core/format_check.h"

namespace {

constexpr core::format_limits kLimits = {3, 37, 36};

// The swap needs at least one year character inside the region; the last
// one stays in the field's last position.
constexpr int32_t MIN_YEAR_PART = 1;

}  // namespace

int32_t zfmwkdx(fmtctx* ctx) {
  int32_t rc = core::check_width_and_decimals(ctx, kLimits);
  if (rc != RC_OK) return rc;

  bool composed;
  rc = weekday::lay_out_weekday_date(ctx, &composed, true);
  // The weekday alone, the host's missing-value text, stars and a
  // composition already written swapped stay as written.
  if (rc != RC_OK || !composed) return rc;

  const int32_t w = ctx->width;
  char* const out = ctx->out;
  const int32_t comma = wzstpos(out, w, ',');
  if (comma < 0) return RC_OK;

  // The region runs from the byte after the first comma's blank to the
  // field's second-last byte.
  const int32_t p = comma + 2;
  const int32_t region_len = w - p - 1;
  if (region_len < 0 || !weekday::swap_day_and_month(out + p, region_len, MIN_YEAR_PART)) {
    // Host texts that the swap cannot rearrange: show nothing misleading.
    core::fill_stars(out, w);
    return RC_OUT_OF_RANGE;
  }

  // The swapped text is one byte shorter and starts one place further
  // right; the weekday piece with its comma and blank follows it.
  __builtin_memmove(out + 1, out, static_cast<unsigned>(p));
  out[0] = ' ';
  return RC_OK;
}
