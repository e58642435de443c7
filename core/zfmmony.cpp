// zfmmony: the month-year layout, MMMyy, blank MMMyy or MMMyyyy.
#include "core/date_layouts.h"
#include "core/field_fill.h"
#include "core/format_check.h"
#include "core/month_entry.h"
#include "core/month_year_pieces.h"
#include "core/range_guard.h"
#include "frame/host_services.h"

namespace {

constexpr core::format_limits kLimits = {5, 7, 6};
constexpr int32_t kLongYearWidth = 7;  // MMMyyyy; 5 is MMMyy, 6 a blank and MMMyy
constexpr int32_t kBlankWidth = 6;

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

  // Year, month and day, one after the other, as every caller hands them to the host.
  double cells[3] = {};
  const int32_t converted = core::calendar_date(&cells[0], &cells[1], &cells[2], *ctx->value);
  const double year_cell = cells[0];
  const double month_cell = cells[1];

  // A host that fails inside the range, gives a month outside 1..12 or a
  // year no integer holds, or offers no table or no name, or a name that
  // does not show, gets stars: no entry outside the months is ever taken.
  int64_t year;
  const frame::name_entry name =
      converted == 1 && core::year_of_cell(year_cell, &year) ? core::month_entry(table, month_cell) : nullptr;
  if (name == nullptr || !core::abbreviation_shows(name)) {
    core::fill_stars(out, w);
    return RC_OUT_OF_RANGE;
  }

  char* p = out;
  if (w == kBlankWidth) *p++ = core::FIELD_BLANK;
  core::write_month_abbreviation(p, name);
  p += core::MONTH_ABBREVIATION_LENGTH;
  if (w == kLongYearWidth) {
    core::write_long_year(p, year);
  } else {
    core::write_short_year(p, year);
  }
  return RC_OK;
}
