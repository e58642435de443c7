// The day-month-year layout as inline code, one version for every caller:
// zfmdate, which reads its width at run time, and DTDATE, which has checked
// the record already and lays out each registered width with the width
// known when it is compiled, so that the choices of the form fold away.
// Answers that no sane host gives, and pieces outside the usual lengths,
// go out of line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/date_layouts.h"
#include "core/digit_pairs.h"
#include "core/field_fill.h"
#include "core/fmtctx.h"
#include "core/format_check.h"
#include "core/fresh_address.h"
#include "core/month_entry.h"
#include "core/month_year_pieces.h"
#include "core/range_guard.h"
#include "core/truncation.h"
#include "frame/host_services.h"
#include "frame/name_table_walk.h"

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

// The host's cells, one after the other as its calls take them, and zday's
// day of month.
struct host_date {
  double year_cell, month_cell, day_cell;
  double day_of_month;
};
static_assert(offsetof(host_date, month_cell) == offsetof(host_date, year_cell) + sizeof(double) &&
              offsetof(host_date, day_cell) == offsetof(host_date, month_cell) + sizeof(double));

// Stars for a day that the host could not name, or named with a piece that
// cannot be shown; out of line, as a sane host never gets there.
[[gnu::cold, gnu::noinline]] inline int32_t show_unnamed_day(char* out, int32_t w) {
  fill_stars(out, w);
  return RC_OUT_OF_RANGE;
}

// The year of a field whose year cell the pairs do not write: `digits`
// year digits (none, 2 or 4) as wzclchr writes them, or stars for a cell
// that no 64-bit integer holds, a NaN among them. Out of line, so that the
// usual road keeps nothing across a call, and reads the year cell only to
// truncate it.
[[gnu::cold, gnu::noinline]] inline int32_t write_unusual_year(char* out, int32_t w, char* year_at,
                                                               const double* year_cell, int32_t digits) {
  int64_t year;
  if (!year_of_cell(*year_cell, &year)) return show_unnamed_day(out, w);
  if (digits == SHORT_YEAR_DIGITS) write_short_year(year_at, year);
  if (digits == LONG_YEAR_DIGITS) write_long_year(year_at, year);
  return RC_OK;
}

// The field of width w for a day number that the guard passed, from the
// host's answers: W is the width when the caller knows it when it is
// compiled, 0 when it reads it at run time (5 to 11 either way). The host
// is asked for the day of month, then for the date; the name table is
// walked after its calls and the field's address read from the record
// after them, so that nothing waits in a register or the frame across
// them (the walk's place measured 2 instructions per value in DTDATE), and
// the cells' address is worked out again after each call (see
// fresh_address; measured 9 instructions per value in DTDATE with g++, 6
// with clang).
// A host that fails inside the range, gives a month outside 1..12, a year
// no integer holds or a day of month outside 1..31, or offers no table, no
// name or a name that does not show, gets stars: no entry outside the
// months is taken. host_named_date is tested in two steps: a NaN month or
// day cell fails the first test below, and a NaN year cell the year's,
// which every year written must pass anyway (host_named_date itself in
// place of the first test measured 3 instructions per value more in
// DTDATE with g++, 5 with clang).
template <int32_t W = 0>
[[gnu::always_inline]] inline int32_t write_day_month_year(const fmtctx* ctx, int32_t width, double day_number) {
  const int32_t w = W != 0 ? W : width;
  host_date h;
  h.day_of_month = zday(day_number);
  double* cells = fresh_address(h.year_cell);
  const double serial = zjuldat(cells, cells + 1, cells + 2, day_number);
  if (__builtin_isnan(serial)) return show_unnamed_day(ctx->out, w);
  cells = fresh_address(h.year_cell);
  zymdjul(cells, cells + 1, cells + 2, serial);
  char* const out = ctx->out;

  frame::name_entry name;
  if (__builtin_isunordered(h.month_cell, h.day_cell) ||
      !month_entry_of(frame::walk_to_name_table(), h.month_cell, &name) || name == nullptr) {
    return show_unnamed_day(out, w);
  }
  const int64_t day = truncate_to_int64(h.day_of_month);
  if (!truncation_within(day, FIRST_DAY_OF_MONTH, DAYS_OF_MONTH)) return show_unnamed_day(out, w);

  char* p = out;
  const int32_t form = (w & 1) == 0 ? w - 1 : w;
  if ((w & 1) == 0) *p++ = FIELD_BLANK;
  // dd, and MMM behind it or behind a hyphen. A usual name moves as its
  // length byte and three characters, the length byte one place before
  // MMM, where the day's second digit or the hyphen then covers it.
  char* const month_at = p + DAY_DIGITS + (form == HYPHEN_FORM ? 1 : 0);
  if (name[0] >= MONTH_ABBREVIATION_LENGTH && usual_abbreviation(name)) [[likely]] {
    __builtin_memcpy(month_at - 1, name, 1 + MONTH_ABBREVIATION_LENGTH);
  } else {
    if (!abbreviation_shows(name)) return show_unnamed_day(out, w);
    write_month_abbreviation(month_at, name);
  }
  write_digit_pair(p, static_cast<uint32_t>(day));  // 1..31 with a leading 0
  char* const year_at = month_at + MONTH_ABBREVIATION_LENGTH + (form == HYPHEN_FORM ? 1 : 0);
  if (form == HYPHEN_FORM) {
    p[DAY_DIGITS] = '-';
    year_at[-1] = '-';
  }

  // The pairs write the usual years; any other goes out of line.
  const int64_t year = truncate_to_int64(h.year_cell);
  if (form == SHORT_YEAR_FORM) {
    if (!truncation_within(year, FIRST_REDUCED_YEAR, LAST_TWO_DIGITS_LIMIT - FIRST_REDUCED_YEAR)) {
      return write_unusual_year(out, w, year_at, &h.year_cell, SHORT_YEAR_DIGITS);
    }
    write_pair(year_at, last_two_digits_pair(static_cast<uint32_t>(year)));
  } else if (form == LONG_YEAR_FORM || form == HYPHEN_FORM) {
    if (!truncation_within(year, FIRST_FOUR_DIGIT_YEAR, FOUR_DIGIT_YEARS)) {
      return write_unusual_year(out, w, year_at, &h.year_cell, LONG_YEAR_DIGITS);
    }
    const auto y = static_cast<uint32_t>(year);
    write_pair(year_at, hundreds_pair(y));
    write_pair(year_at + 2, last_two_digits_pair(y));
  } else if (year == INT64_MIN) {
    return write_unusual_year(out, w, year_at, &h.year_cell, 0);
  }
  return RC_OK;
}

// zfmdate after its guard, for a day number that the guard passed: outlen
// is set already, and the caller's value is only read.
inline int32_t lay_out_day_in_range(fmtctx* ctx, double day_number) {
  // A wider width would take more than the layout writes.
  if (const int32_t unchecked = stars_for_unchecked_width(ctx->out, ctx->width, DAY_MONTH_YEAR_LIMITS);
      unchecked != RC_OK) {
    return unchecked;
  }
  return write_day_month_year(ctx, ctx->width, day_number);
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
