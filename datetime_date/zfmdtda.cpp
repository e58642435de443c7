// zfmdtda: the DTDATE format function.
#include "datetime_date/datetime_date.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include "core/date_layouts.h"
#include "core/day_month_year.h"
#include "core/format_check.h"
#include "core/range_guard.h"
#include "frame/host_services.h"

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

// zfmdtda for a record of width W and 0 decimals, which passes the check
// and lies within the layout's widths: the day-month-year layout itself,
// compiled for that width. A missing value and a day outside the range
// take the general road; nothing has been written yet, and a NaN is in no
// range.
template <int32_t W>
[[gnu::noinline]] int32_t short_form(fmtctx* ctx) {
  double* const value = ctx->value;
  const double seconds = *value;  // read once: its bits are kept, then it is divided
  uint64_t saved_bits;
  __builtin_memcpy(&saved_bits, &seconds, sizeof saved_bits);
  const double quotient = seconds / SECONDS_PER_DAY;
  if (!core::day_in_range(quotient)) return format_any_record(ctx);
  // The bits wait in the frame from here on: one store, and one load at the
  // end, rather than a register that every host call spills and reloads
  // (measured 3 instructions per value with g++, up to 2 with clang).
  asm("" : "+m"(saved_bits));
  const double day_number = core::floor_day_in_range(quotient);
  *value = day_number;
  ctx->outlen = W;
  const int32_t status = core::write_day_month_year<W>(ctx, W, day_number);
  __builtin_memcpy(ctx->value, &saved_bits, sizeof saved_bits);
  return status;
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
