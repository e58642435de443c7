// A name set in the forms the host hands out: the length-prefixed name
// table that the module walks to, and the NUL-terminated month words of
// zwrdmdy. A snapshot never changes once made.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "kelv/host_interface.h"
#include "host/refhost/reference_host.h"

namespace host {

// Longest month word zwrdmdy writes: its buffer holds 24 bytes with the NUL.
inline constexpr size_t MONTH_WORD_SIZE = 24;

// zwrdmdy's month words, each truncated to 23 bytes and NUL-padded to 24.
struct month_word_table {
  char words[12][MONTH_WORD_SIZE];
};

constexpr month_word_table make_month_words(const std::array<std::string_view, 12>& months) {
  month_word_table table{};
  for (size_t m = 0; m < 12; ++m) {
    const size_t n = months[m].size() < MONTH_WORD_SIZE - 1 ? months[m].size() : MONTH_WORD_SIZE - 1;
    for (size_t i = 0; i < n; ++i) table.words[m][i] = months[m][i];
  }
  return table;
}

struct name_snapshot {
  name_set names;
  std::vector<uint8_t> bytes;  // every name: a length byte, then the name
  // Entry k addresses a length byte in `bytes`; the entries that hold no
  // month or weekday address an empty name, so no entry is null.
  std::array<const uint8_t*, NAME_TABLE_ENTRIES> table;
  month_word_table month_words;
};

std::shared_ptr<const name_snapshot> make_name_snapshot(const name_set& names);
const std::shared_ptr<const name_snapshot>& english_snapshot();

// The month words that zwrdmdy uses: those last published, English before
// that. A snapshot is published by the host that calls use_names(); the
// previous one is released, so names must not change while another thread
// formats.
void publish_word_names(std::shared_ptr<const name_snapshot> snapshot);

// Addresses the month words of the snapshot last published; from the
// start, with no set-up on the formatting path, the English ones.
extern std::atomic<const month_word_table*> g_published_month_words;

inline const month_word_table& month_words() { return *g_published_month_words.load(std::memory_order_acquire); }

}  // namespace host
