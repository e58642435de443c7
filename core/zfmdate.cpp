// zfmdate: the day-month-year layout, ddMMM up to dd-MMM-yyyy.
#include "core/date_layouts.h"
#include "core/day_month_year.h"
#include "core/format_check.h"

int32_t zfmdate(fmtctx* ctx) {
  const int32_t rc = core::check_width_and_decimals(ctx, core::DAY_MONTH_YEAR_LIMITS);
  if (rc != RC_OK) return rc;
  return core::lay_out_day_month_year(ctx);
}
