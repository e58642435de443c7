// The frame's exported records and entry points, and the per-module
// records each deliverable defines for the frame (weekday/, datetime_date/).
#pragma once

#include <cstdint>

#include "frame/format_widths.h"
#include "frame/host_records.h"

extern "C" {

extern const image_info vi_mcn;
extern const pcn_list mcn_pcns;

const image_info* mcn_main(void* gcb, void* pidb);
void himodcn();
void* xfmfent(int32_t request, int32_t count, const fmtitem* items, const format_function* functions);
int32_t tkvercn1(void* buffer);

// Defined by each deliverable: its entry descriptor (exported as
// pcn_<ENTRY>, aliased here) and its version record.
extern const pcn_desc module_entry_descriptor __attribute__((visibility("hidden")));
const verinfo* module_version_record() __attribute__((visibility("hidden")));

}  // extern "C"

namespace frame {

// Entry descriptor of a module whose registration entry is `entry`, named
// by the 8 characters of `name`.
constexpr pcn_desc make_entry_descriptor(const char (&name)[9], registration_entry entry,
                                         uint32_t module_value) {
  pcn_desc d{};
  for (int i = 0; i < 8; ++i) d.head[i] = PCN_HEAD[i];
  d.size_a = PCN_SIZE;
  d.size_b = PCN_SIZE;
  for (int i = 0; i < 8; ++i) d.entry_name[i] = name[i];
  d.entry = entry;
  d.entry_count = PCN_ENTRY_COUNT;
  d.interface_level = PCN_INTERFACE_LEVEL;
  d.module_value = module_value;
  d.descriptor_kind = PCN_DESCRIPTOR_KIND;
  return d;
}

// The registration protocol for a module with one format: request 1 lists
// the items, request 2 the format function, anything else is null.
inline void* answer_registration(int32_t request, const fmtitem* items, format_function function) {
  if (request == REQUEST_FORMAT_LIST) return xfmfent(REQUEST_FORMAT_LIST, 1, items, nullptr);
  if (request == REQUEST_FORMAT_FUNCTIONS) {
    const format_function functions[1] = {function};
    return xfmfent(REQUEST_FORMAT_FUNCTIONS, 1, nullptr, functions);
  }
  return nullptr;
}

// A format item: upper-case name, widths, and the fixed item kind.
template <size_t N>
constexpr fmtitem make_format_item(const char (&name)[N], int16_t min_width, int16_t max_width,
                                   int16_t default_width) {
  static_assert(N <= sizeof(fmtitem::name) + 1);
  fmtitem item{};
  for (size_t i = 0; i + 1 < N; ++i) item.name[i] = name[i];
  item.min_width = min_width;
  item.max_width = max_width;
  item.default_width = default_width;
  item.item_kind = FMTITEM_KIND;
  return item;
}

// The item of a format whose widths are given once, in a format_widths.
template <size_t N>
constexpr fmtitem make_format_item(const char (&name)[N], format_widths widths) {
  return make_format_item(name, widths.min_width, widths.max_width, widths.default_width);
}

}  // namespace frame
