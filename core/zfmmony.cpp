// zfmmony: the month-year layout, MMMyy, blank MMMyy or MMMyyyy.
#include "core/date_layouts.h"
#include "core/range_guard.h"
#include "core/field_fill.h"
#include "core/field_text.h"
#include "core/format_check.h"
#include "core/month_entry.h"
#include "frame/host_services.h"

namespace {

constexpr core::format_limits kLimits = {5, 7, 6};
constexpr int32_t kShortYearWidth = 5;  // MMMyy; width 6 is a blank and MMMyy
constexpr int32_t kBlankWidth = 6;
constexpr int32_t kAbbreviationLength = 3;
constexpr int64_t kShortYearModulus = 100;

// Years that truncate to a 64-bit integer: [-2^63, 2^63).
constexpr double kYearLow = -9223372036854775808.0;
constexpr double kYearLimit = 9223372036854775808.0;

}  // namespace

int32_t zfmmony(fmtctx* ctx) {
  // The name table is located first, ahead of the check.
  const frame::name_entry* table = frame::find_name_table();

  const int32_t rc = core::check_width_and_decimals(ctx, kLimits);
  if (rc != RC_OK) return rc;

  switch (core::guard_range(ctx, RANGE_KIND_DAYS)) {
    case RANGE_OUT: return RC_OUT_OF_RANGE;
    case RANGE_MISSING: return RC_OK;
    default: break;
  }

  const int32_t w = ctx->width;
  char* out = ctx->out;
  ctx->outlen = w;

  if (const int32_t unchecked = core::stars_for_unchecked_width(out, w, kLimits); unchecked != RC_OK) return unchecked;

  double year_cell = 0.0, month_cell = 0.0, day_cell = 0.0;
  const int32_t converted = core::calendar_date(&year_cell, &month_cell, &day_cell, *ctx->value);

  // A host that fails inside the range, gives a month outside 1..12 or a
  // year no integer holds, or offers no table or no name, gets stars: no
  // entry outside the months is ever taken.
  const uint8_t* name = nullptr;
  if (converted == 1 && year_cell >= kYearLow && year_cell < kYearLimit) name = core::month_entry(table, month_cell);
  if (name == nullptr) {
    core::fill_stars(out, w);
    return RC_OUT_OF_RANGE;
  }
  int64_t year = static_cast<int64_t>(year_cell);

  char* p = out;
  if (w == kBlankWidth) *p++ = core::FIELD_BLANK;

  // MMM: the name's first three characters as stored; a shorter name is
  // padded with blanks rather than read past its end.
  if (name[0] >= kAbbreviationLength) {
    __builtin_memcpy(p, name + 1, kAbbreviationLength);
  } else {
    p[0] = p[1] = p[2] = core::FIELD_BLANK;
    __builtin_memcpy(p, name + 1, name[0]);
  }
  p += kAbbreviationLength;

  if (w == kShortYearWidth || w == kBlankWidth) {
    // A year of exactly 100 is not reduced, and shows as stars.
    if (year > kShortYearModulus) year %= kShortYearModulus;
    (void)wzclchr(year, p, 2);
  } else {
    (void)wzclchr(year, p, 4);
  }
  if (*p == core::FIELD_BLANK) *p = '0';
  return RC_OK;
}
