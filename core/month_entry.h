// The host's month cell to its name-table entry, for the month-year and
// day-month-year layouts.
#pragma once

#include <cstdint>

#include "core/truncation.h"
#include "frame/host_records.h"
#include "frame/host_services.h"

namespace core {

// Month m (1 to 12) is entry NAME_MONTH_BASE + m, reached as
// 90 + trunc(cell + 11.0); only the truncated sums 12 to 23 name a month.
inline constexpr double MONTH_OFFSET = 11.0;
inline constexpr int32_t MONTH_ENTRY_BASE = NAME_MONTH_BASE - static_cast<int32_t>(MONTH_OFFSET);
inline constexpr double FIRST_MONTH_CELL = 1.0;
inline constexpr auto FIRST_MONTH_SUM = static_cast<int64_t>(FIRST_MONTH_CELL + MONTH_OFFSET);  // January
inline constexpr uint64_t MONTH_COUNT = 12;  // a sum of 24 would be entry 114, a weekday
static_assert(MONTH_ENTRY_BASE + FIRST_MONTH_SUM == NAME_MONTH_BASE + 1);

// A month cell of 1 or more whose sum with the offset lies below this names
// one of the twelve months: the sum truncates to 12..23.
inline constexpr auto MONTH_SUM_LIMIT = static_cast<double>(FIRST_MONTH_SUM + MONTH_COUNT);

// The name-table entry of the host's month cell into *entry; false when
// there is no table or the cell names no month (a NaN fails the first
// test). The sum is tested, not only the cell: a cell just below 13 rounds
// up to 24 when the offset is added.
[[gnu::always_inline]] inline bool month_entry_of(const frame::name_entry* table, double month_cell,
                                                  frame::name_entry* entry) {
  if (table == nullptr || !(month_cell >= FIRST_MONTH_CELL)) return false;
  const double sum = month_cell + MONTH_OFFSET;  // not a NaN
  if (sum >= MONTH_SUM_LIMIT) return false;
  *entry = table[MONTH_ENTRY_BASE + truncate_to_int64(sum)];  // 102..113
  return true;
}

// The same entry, or null for a cell that names no month.
inline frame::name_entry month_entry(const frame::name_entry* table, double month_cell) {
  frame::name_entry entry;
  return month_entry_of(table, month_cell, &entry) ? entry : nullptr;
}

}  // namespace core
