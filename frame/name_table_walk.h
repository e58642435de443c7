// The walk from the gcb to the host's name table as inline code, so that a
// layout that walks on every value pays no call for it; find_name_table
// runs the very same code.
#pragma once

#include <cstddef>

#include "frame/host_records.h"
#include "frame/host_services.h"

namespace frame {

// Word at byte offset `offset` of the block at `base`.
inline const unsigned char* word_at(const void* base, size_t offset) {
  const unsigned char* word;
  __builtin_memcpy(&word, static_cast<const unsigned char*>(base) + offset, sizeof word);
  return word;
}

// The host's name table; null when the walk is disabled or ends without one.
inline const name_entry* walk_to_name_table() {
  const void* gcb = kelv_own_gcb_anchor;
  if (word_at(gcb, GCB_WALK_DISABLED) != nullptr) return nullptr;
  const unsigned char* b1 = word_at(gcb, GCB_WALK_START);
  const unsigned char* b2 = word_at(b1, WALK_B1_TO_B2);
  // Each link leads to a node; a node either carries the table at the end
  // of its three-word chain or names the next link.
  for (const unsigned char* link = word_at(b2, WALK_B2_TO_FIRST); link != nullptr;) {
    const unsigned char* node = word_at(link, WALK_LINK_TO_NODE);
    if (node == nullptr) break;
    const unsigned char* table = word_at(word_at(word_at(node, WALK_NODE_TO_A), WALK_A_TO_B), WALK_B_TO_TABLE);
    if (table != nullptr) return reinterpret_cast<const name_entry*>(table);
    link = word_at(node, WALK_NODE_NEXT);
  }
  return nullptr;
}

}  // namespace frame
