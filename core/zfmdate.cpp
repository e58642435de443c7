// zfmdate: the day-month-year layout, ddMMM up to dd-MMM-yyyy.
#include "core/date_layouts.h"
#include "core/range_guard.h"
#include "core/field_fill.h"
#include "core/format_check.h"
#include "frame/host_services.h"

namespace {

constexpr core::format_limits kLimits = {5, 11, 8};

// Month-year text in the scratch buffer: MMMyy for remaining widths below
// 9, MMMyyyy from 9 on; the buffer holds the longer one and a spare byte.
constexpr int32_t kShortMonthYear = 5;
constexpr int32_t kLongMonthYear = 7;
constexpr int32_t kLongFrom = 9;
constexpr int32_t kScratchSize = 8;
constexpr int32_t kDayDigits = 2;
constexpr int32_t kHyphenWidth = 11;  // dd-MMM-yyyy

// A day of month that two digits show: [1, 32) truncates to 1..31.
constexpr double kFirstDay = 1.0;
constexpr double kDayLimit = 32.0;

}  // namespace

int32_t zfmdate(fmtctx* ctx) {
  const int32_t rc = core::check_width_and_decimals(ctx, kLimits);
  if (rc != RC_OK) return rc;

  // The layout works on its own copy; the caller's value is only read.
  double value;
  __builtin_memcpy(&value, ctx->value, sizeof value);
  const int32_t w = ctx->width;
  char* const out = ctx->out;
  ctx->outlen = w;

  switch (core::guard_range(ctx, RANGE_KIND_DAYS)) {
    case RANGE_OUT: return RC_OUT_OF_RANGE;
    case RANGE_MISSING: return RC_OK;
    default: break;
  }

  // A wider width would take more than the scratch buffer holds.
  if (const int32_t unchecked = core::stars_for_unchecked_width(out, w, kLimits); unchecked != RC_OK) return unchecked;

  const double day_of_month = zday(value);

  // Widths 6, 8 and 10 are widths 5, 7 and 9 behind one blank.
  char* p = out;
  int32_t remaining = w;
  if ((w & 1) == 0) {
    *p++ = core::FIELD_BLANK;
    --remaining;
  }

  fmtctx month_year;
  __builtin_memset(&month_year, 0, sizeof month_year);
  month_year.width = month_year.width2 = remaining < kLongFrom ? kShortMonthYear : kLongMonthYear;
  month_year.decimals = ctx->decimals;
  month_year.value = &value;
  char scratch[kScratchSize];
  month_year.out = scratch;
  month_year.flags = 0;  // not checked again

  const int32_t month_year_rc = zfmmony(&month_year);

  // zfmmony fails only when the host could not give a date or a name; a
  // day of month outside 1..31 is the same kind of host failure. Either
  // way the date cannot be shown: the whole field becomes stars.
  if (month_year_rc != RC_OK || !(day_of_month >= kFirstDay && day_of_month < kDayLimit)) {
    core::fill_stars(out, w);
    return RC_OUT_OF_RANGE;
  }

  const int32_t day = static_cast<int32_t>(day_of_month);
  p[0] = static_cast<char>('0' + day / 10);
  p[1] = static_cast<char>('0' + day % 10);
  p += kDayDigits;

  if (remaining == kHyphenWidth) {
    p[0] = '-';
    __builtin_memcpy(p + 1, scratch, 3);
    p[4] = '-';
    __builtin_memcpy(p + 5, scratch + 3, 4);
  } else {
    // 3 (MMM of MMMyy), 5 (MMMyy) or 7 (MMMyyyy) characters.
    __builtin_memcpy(p, scratch, static_cast<unsigned>(remaining - kDayDigits));
  }
  return RC_OK;
}
