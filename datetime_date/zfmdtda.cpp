// zfmdtda: the DTDATE format function.
#include "datetime_date/datetime_date.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include "core/date_layouts.h"
#include "core/day_month_year.h"
#include "core/format_check.h"
#include "core/fresh_address.h"
#include "core/range_guard.h"
#include "datetime_date/short_form_digits.h"
#include "frame/host_services.h"
#include "frame/name_table_walk.h"

// DTDATE's limits lie within zfmdate's, so a record that passes this check
// would pass zfmdate's too: the layout runs inline without it.
static_assert(datetime_date::DTDATE_LIMITS.min_width >= core::DAY_MONTH_YEAR_LIMITS.min_width &&
              datetime_date::DTDATE_LIMITS.max_width <= core::DAY_MONTH_YEAR_LIMITS.max_width &&
              datetime_date::DTDATE_LIMITS.max_decimals <= core::DAY_MONTH_YEAR_LIMITS.max_decimals);

namespace {

// zfmdtda for any record.
__attribute__((noinline)) int32_t format_any_record(fmtctx* ctx) {
  const int32_t rc = core::check_width_and_decimals_quickly(ctx, datetime_date::DTDATE_LIMITS);
  if (rc != RC_OK) return rc;

  uint64_t saved_bits;
  __builtin_memcpy(&saved_bits, ctx->value, sizeof saved_bits);
  double x;
  __builtin_memcpy(&x, &saved_bits, sizeof x);

  // A missing value goes to the host with the record as received.
  if (__builtin_isnan(x)) return zfmmiss(ctx);

  // Flooring, not truncation: the second before day 0 lies on day -1. The
  // day number lies in the guard's range exactly when the quotient does,
  // so a day in range floors cheaply and skips the layout's own guard.
  const double q = x / SECONDS_PER_DAY;
  int32_t status;
  if (core::day_in_range(q)) {
    const double day_number = core::floor_day_in_range(q);
    *ctx->value = day_number;
    ctx->outlen = ctx->width;
    status = core::lay_out_day_in_range(ctx, day_number);
  } else {
    *ctx->value = std::floor(q);
    status = core::lay_out_day_month_year(ctx);  // the guard writes the stars
  }
  __builtin_memcpy(ctx->value, &saved_bits, sizeof saved_bits);
  return status;
}

// What a call of the short form keeps across the host calls: one block on
// the stack, which the cold roads below take whole.
struct call_state {
  uint64_t saved_bits;  // the caller's value, bit for bit
  double day_number;    // also in the caller's double while the call runs
  core::host_date h;
};

// The rest of a call at width w whose host answers the short form below
// does not take: the layout's own code decides, then the value comes back.
// cells_filled: zjuldat gave a serial and zymdjul was called.
__attribute__((noinline, cold)) int32_t finish_any_answer(fmtctx* ctx, call_state* s, int32_t w,
                                                         bool cells_filled) {
  s->h.converted = cells_filled && core::host_named_date(s->h.year_cell, s->h.month_cell, s->h.day_cell);
  const int32_t status = core::write_day_month_year(ctx->out, w, s->h);
  __builtin_memcpy(ctx->value, &s->saved_bits, sizeof s->saved_bits);
  return status;
}

// The host's calls take the year cell's address and the two that follow.
static_assert(offsetof(core::host_date, month_cell) == offsetof(core::host_date, year_cell) + sizeof(double) &&
              offsetof(core::host_date, day_cell) == offsetof(core::host_date, month_cell) + sizeof(double));

// Years that show as digits alone in both year forms.
constexpr int64_t FIRST_FOUR_DIGIT_YEAR = 1000;
constexpr uint64_t FOUR_DIGIT_YEARS = 9000;

// What a short form writes after dd and MMM, by DTDATE width: the widths
// that zfmdate lays out without a year, with two digits or with four. A
// width left out is unknown, and its short form does not compile.
enum class year_digits { none, two, four, unknown };
constexpr year_digits year_digits_at(int32_t width) {
  const int32_t form = width % 2 == 0 ? width - 1 : width;  // an even width is the odd one behind a blank
  if (form == core::SHORT_YEAR_FORM) return year_digits::two;
  if (form == core::LONG_YEAR_FORM) return year_digits::four;
  if (form == core::SHORT_YEAR_FORM - core::SHORT_YEAR_DIGITS) return year_digits::none;
  return year_digits::unknown;
}

// zfmdtda for a record of width W and 0 decimals (which passes the check,
// and holds the layout's form without the unchecked-width stars), written
// out for the answers of a sane host: a day in range, a table, a month
// name of three characters or more, a day of month of 1 to 31 and a year
// of four digits (for widths 5 and 6 any year an integer holds). Any
// other answer goes to the layout's own code, after the same host calls.
template <int32_t W>
__attribute__((always_inline)) inline int32_t format_at_width(fmtctx* ctx) {
  constexpr year_digits YEAR = year_digits_at(W);
  static_assert(YEAR != year_digits::unknown,
                "a DTDATE width without a short form: give year_digits_at its year and format_at_width its digits");
  call_state s;
  double* const value = ctx->value;
  const double seconds = *value;  // read once: its bits are kept, then it is divided
  __builtin_memcpy(&s.saved_bits, &seconds, sizeof s.saved_bits);

  // A missing value and a day outside the range take the general road;
  // nothing has been written yet. A NaN is in no range.
  const double quotient = seconds / SECONDS_PER_DAY;
  if (!core::day_in_range(quotient)) return format_any_record(ctx);
  s.day_number = core::floor_day_in_range(quotient);
  *value = s.day_number;
  ctx->outlen = W;

  core::host_date& h = s.h;
  h.day_of_month = zday(s.day_number);
  double* cells = core::fresh_address(h.year_cell);
  const double serial = zjuldat(cells, cells + 1, cells + 2, s.day_number);
  if (__builtin_isnan(serial)) return finish_any_answer(ctx, &s, W, false);
  cells = core::fresh_address(h.year_cell);
  zymdjul(cells, cells + 1, cells + 2, serial);
  // From here on the cells are filled: every answer that the short form
  // does not write goes to the layout's own code.
  constexpr bool FILLED = true;

  // The name table is walked after the host's calls, so that no register
  // or frame word keeps it across them (2 instructions per value); the
  // layout's own code reads it only once the cells are filled.
  h.table = frame::walk_to_name_table();
  // core::host_named_date, split where it costs nothing: a NaN day cell
  // (or month cell) fails the first test, and a NaN year cell the year
  // test below, which every year the short form writes must pass anyway
  // (the whole predicate here measured 2 instructions per value more). The
  // month cell names its entry as on the layout's own road, and no table
  // names none.
  frame::name_entry name;
  if (__builtin_isunordered(h.month_cell, h.day_cell) || !core::month_entry_of(h.table, h.month_cell, &name)) {
    return finish_any_answer(ctx, &s, W, FILLED);
  }
  const int64_t day = core::truncate_to_int64(h.day_of_month);
  const int64_t year = core::truncate_to_int64(h.year_cell);
  bool year_fits;
  if constexpr (YEAR == year_digits::none) {
    year_fits = year != INT64_MIN;
  } else {
    year_fits = core::truncation_within(year, FIRST_FOUR_DIGIT_YEAR, FOUR_DIGIT_YEARS);
  }
  if (name == nullptr || name[0] < core::MONTH_ABBREVIATION_LENGTH || !core::usual_abbreviation(name)) {
    return finish_any_answer(ctx, &s, W, FILLED);
  }
  if (!core::truncation_within(day, core::FIRST_DAY_OF_MONTH, core::DAYS_OF_MONTH)) {
    return finish_any_answer(ctx, &s, W, FILLED);
  }
  if (!year_fits) return finish_any_answer(ctx, &s, W, FILLED);

  char* p = ctx->out;
  if constexpr (W % 2 == 0) *p++ = core::FIELD_BLANK;
  // The length byte and the name's first three characters in one move;
  // the day's second digit then takes the length byte's place.
  __builtin_memcpy(p + 1, name, 1 + core::MONTH_ABBREVIATION_LENGTH);
  using datetime_date::write_pair;
  const datetime_date::digit_tables* digits = &datetime_date::DIGITS;
  write_pair(p, digits->pairs + 2 * day);
  const auto y = static_cast<uint32_t>(year);  // 1000..9999 where a year is shown
  char* const year_at = p + core::DAY_DIGITS + core::MONTH_ABBREVIATION_LENGTH;
  if constexpr (YEAR == year_digits::two) {
    write_pair(year_at, datetime_date::last_two_digits_pair(digits, y));
  } else if constexpr (YEAR == year_digits::four) {
    write_pair(year_at, datetime_date::hundreds_pair(digits, y));
    write_pair(year_at + 2, datetime_date::last_two_digits_pair(digits, y));
  } else {
    static_assert(YEAR == year_digits::none);
  }
  __builtin_memcpy(ctx->value, &s.saved_bits, sizeof s.saved_bits);
  return RC_OK;
}

// Each registered width's short form, as a function of its own that
// zfmdtda reaches by a jump.
template <int32_t W>
[[gnu::noinline]] int32_t short_form(fmtctx* ctx) {
  return format_at_width<W>(ctx);
}

// A record of a registered width and 0 decimals has a width-and-decimals
// word of that width: the default width's form is tried first, the others
// are found in a table by the word's distance from the narrowest width.
constexpr frame::format_widths WIDTHS = datetime_date::DTDATE_WIDTHS;
constexpr uint64_t WIDTH_COUNT = static_cast<uint64_t>(WIDTHS.max_width - WIDTHS.min_width + 1);
using short_form_function = int32_t (*)(fmtctx*);
template <int32_t... I>
constexpr std::array<short_form_function, sizeof...(I)> short_forms(std::integer_sequence<int32_t, I...>) {
  return {&short_form<WIDTHS.min_width + I>...};
}
constexpr std::array<short_form_function, WIDTH_COUNT> SHORT_FORMS =
    short_forms(std::make_integer_sequence<int32_t, static_cast<int32_t>(WIDTH_COUNT)>{});

}  // namespace

// The day number reaches the layout through the caller's own double, which
// holds it while the layout runs and gets its exact bits back before the
// return. One value (and one record) must therefore not serve two calls at
// the same time, and nobody else may read the value while a call runs.
int32_t zfmdtda(fmtctx* ctx) {
  static_assert(offsetof(fmtctx, decimals) == offsetof(fmtctx, width) + sizeof(int32_t));
  uint64_t width_and_decimals;
  __builtin_memcpy(&width_and_decimals, &ctx->width, sizeof width_and_decimals);
  if (width_and_decimals == static_cast<uint64_t>(WIDTHS.default_width)) return short_form<WIDTHS.default_width>(ctx);
  const uint64_t form = width_and_decimals - static_cast<uint64_t>(WIDTHS.min_width);
  if (form < WIDTH_COUNT) return SHORT_FORMS[form](ctx);
  return format_any_record(ctx);
}
