// The day-month-year layout as inline code, so that DTDATE, which has
// checked the record already, lays out its date without a call; zfmdate
// checks the record and runs the very same code.
#pragma once

#include <cstdint>

#include "core/date_layouts.h"
#include "core/digit_pairs.h"
#include "core/field_fill.h"
#include "core/fmtctx.h"
#include "core/format_check.h"
#include "core/month_entry.h"
#include "core/month_year_pieces.h"
#include "core/range_guard.h"
#include "core/truncation.h"
#include "frame/host_services.h"

namespace core {

inline constexpr format_limits DAY_MONTH_YEAR_LIMITS = {5, 11, 8};

// Widths 6, 8 and 10 are widths 5, 7 and 9 behind one blank; of the
// remaining widths 5 shows ddMMM, 7 ddMMMyy, 9 ddMMMyyyy, 11 dd-MMM-yyyy.
inline constexpr int32_t SHORT_YEAR_FORM = 7;
inline constexpr int32_t LONG_YEAR_FORM = 9;
inline constexpr int32_t HYPHEN_FORM = 11;
inline constexpr int32_t DAY_DIGITS = 2;

// A day of month that two digits show: [1, 32) truncates to 1..31.
inline constexpr int64_t FIRST_DAY_OF_MONTH = 1;
inline constexpr uint64_t DAYS_OF_MONTH = 31;

// What the host answers for one day number, in the order it is asked:
// day of month, name table, then year, month and day cells.
struct host_date {
  double day_of_month;             // zday
  const frame::name_entry* table;  // the walk; null when it finds none
  bool converted;                  // zjuldat gave a serial and zymdjul named a date
  double year_cell, month_cell, day_cell;  // read only when converted
};

// Asks the host about a day number that the guard passed.
inline void ask_host(double day_number, host_date* h) {
  h->day_of_month = zday(day_number);
  h->table = frame::find_name_table();
  h->converted = host_date_cells(&h->year_cell, &h->month_cell, &h->day_cell, day_number);
}

// zfmdate's field at a width of 5 to 11 from the host's answers.
inline int32_t write_day_month_year(char* out, int32_t w, const host_date& h) {
  // A host that fails inside the range, gives a month outside 1..12, a
  // year no integer holds or a day of month outside 1..31, or offers no
  // table or no name, or a name that does not show, gets stars: no entry
  // outside the months is taken.
  int64_t year;
  const frame::name_entry name =
      h.converted && year_of_cell(h.year_cell, &year) ? month_entry(h.table, h.month_cell) : nullptr;
  const int64_t day = truncate_to_int64(h.day_of_month);
  if (name == nullptr || !abbreviation_shows(name) || !truncation_within(day, FIRST_DAY_OF_MONTH, DAYS_OF_MONTH)) {
    fill_stars(out, w);
    return RC_OUT_OF_RANGE;
  }

  char* p = out;
  int32_t form = w;
  if ((w & 1) == 0) {
    *p++ = FIELD_BLANK;
    --form;
  }
  write_digit_pair(p, static_cast<uint32_t>(day));  // 1..31 with a leading 0
  p += DAY_DIGITS;

  if (form == HYPHEN_FORM) {
    p[0] = '-';
    write_month_abbreviation(p + 1, name);
    p[4] = '-';
    write_long_year(p + 5, year);
    return RC_OK;
  }
  write_month_abbreviation(p, name);
  p += MONTH_ABBREVIATION_LENGTH;
  if (form == SHORT_YEAR_FORM) write_short_year(p, year);
  if (form == LONG_YEAR_FORM) write_long_year(p, year);
  return RC_OK;
}

// zfmdate after its guard, for a day number that the guard passed:
// outlen is set already, and the caller's value is only read.
inline int32_t lay_out_day_in_range(fmtctx* ctx, double day_number) {
  const int32_t w = ctx->width;
  char* const out = ctx->out;
  // A wider width would take more than the layout writes.
  if (const int32_t unchecked = stars_for_unchecked_width(out, w, DAY_MONTH_YEAR_LIMITS); unchecked != RC_OK) {
    return unchecked;
  }
  host_date h;
  ask_host(day_number, &h);
  return write_day_month_year(out, w, h);
}

// zfmdate after its check. The caller's value is only read.
inline int32_t lay_out_day_month_year(fmtctx* ctx) {
  double value;
  __builtin_memcpy(&value, ctx->value, sizeof value);
  ctx->outlen = ctx->width;
  switch (guard_range(ctx, RANGE_KIND_DAYS)) {
    case RANGE_OUT: return RC_OUT_OF_RANGE;
    case RANGE_MISSING: return RC_OK;
    default: return lay_out_day_in_range(ctx, value);
  }
}

}  // namespace core
