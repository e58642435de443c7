// A name set in the forms the host hands out: the length-prefixed name
// table that the module walks to, and the NUL-terminated month words of
// zwrdmdy. A snapshot never changes once made.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "frame/host_records.h"
#include "host/reference_host.h"

namespace host {

// Longest month word zwrdmdy writes: its buffer holds 24 bytes with the NUL.
inline constexpr size_t MONTH_WORD_SIZE = 24;

struct name_snapshot {
  name_set names;
  std::vector<uint8_t> bytes;  // every name: a length byte, then the name
  // Entry k addresses a length byte in `bytes`; the entries that hold no
  // month or weekday address an empty name, so no entry is null.
  std::array<const uint8_t*, NAME_TABLE_ENTRIES> table;
  char month_words[12][MONTH_WORD_SIZE];  // truncated to 23 bytes, NUL-terminated
};

std::shared_ptr<const name_snapshot> make_name_snapshot(const name_set& names);
const std::shared_ptr<const name_snapshot>& english_snapshot();

// The names that zwrdmdy uses: those last published, English before that.
// A snapshot is published by the host that calls use_names(); the previous
// one is released, so names must not change while another thread formats.
void publish_word_names(std::shared_ptr<const name_snapshot> snapshot);
const name_snapshot& word_names();

}  // namespace host
