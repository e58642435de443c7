// One reference host: its gcb and everything the gcb leads to.
#include "host/refhost/reference_host.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "host/refhost/name_snapshot.h"
#include "host/refhost/routine_table.h"
#include "kelv/host_interface.h"

namespace host {
namespace {

// Bytes in a gcb or walk word; the interface gives byte offsets, and dividing by this turns them
// into array indexes.
constexpr size_t kWord = 8;
constexpr uint8_t kVectorStateFill = 0xFF;  // nonzero, so a stub's clearing shows
constexpr uint64_t kDefaultToolkitHandle = 0x4B454C56544B4831u;

// A zeroed block of words reached along the walk, large enough for its
// highest word read.
template <size_t LastByte>
struct walk_block {
  // For WALK_B1_TO_B2, 272 / 8 + 1 gives 35 words, so index 34, the word at byte 272, is the last
  // one. Words that nobody sets stay zero, which the walk reads as null.
  uint64_t words[LastByte / kWord + 1] = {};
};

uint64_t address_word(const void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

// The gcb, the vectors and the walk blocks hold raw addresses of one another, so this object must
// stay where it was allocated; reference_host keeps it behind a pointer and cannot be copied.
struct reference_host::state {
  alignas(16) uint64_t gcb[GCB_SIZE / kWord] = {};
  void** vectors[VECTOR_COUNT] = {};
  // One flat array for all vectors, 256 * 256 = 65536 slots, kept in a heap block of its own.
  std::unique_ptr<void*[]> slots = std::make_unique<void*[]>(VECTOR_COUNT * ROUTINES_PER_VECTOR);
  uint8_t vector_state[VECTOR_COUNT] = {};
  recording_allocator allocator;
  std::shared_ptr<const name_snapshot> names;
  missing_text missing{};
  routine_context context{};

  // The walk to the name table: b1 -> b2 -> first link -> first node, whose
  // chain ends in null, -> second link -> second node, whose chain ends in
  // the table.
  walk_block<WALK_B1_TO_B2> b1;
  walk_block<WALK_B2_TO_FIRST> b2;
  struct node_blocks {
    walk_block<WALK_LINK_TO_NODE> link;
    walk_block<WALK_NODE_TO_A> node;  // also holds WALK_NODE_NEXT
    walk_block<WALK_A_TO_B> a;
    walk_block<WALK_B_TO_TABLE> b;
  };
  node_blocks first, second;

  // offset is in bytes and must be a multiple of 8, since the division would silently round any
  // other down.
  void set_word(uint64_t* words, size_t offset, uint64_t value) { words[offset / kWord] = value; }
  void set_gcb(size_t offset, uint64_t value) { set_word(gcb, offset, value); }
  // Only the second node gets the table. The first node's table word stays null, so a module has
  // to follow the next link to find the names.
  void set_table(const void* table) { set_word(second.b.words, WALK_B_TO_TABLE, address_word(table)); }
};

reference_host::reference_host() : state_(std::make_unique<state>()) {
  state& s = *state_;
  // Vector v starts at slot v * 256, the same layout that slot_index() computes; a later change to
  // a slot is therefore seen through the gcb without touching the vectors.
  for (int v = 0; v < VECTOR_COUNT; ++v) s.vectors[v] = &s.slots[static_cast<size_t>(v) * ROUTINES_PER_VECTOR];
  restore_routines();
  std::memset(s.vector_state, kVectorStateFill, sizeof s.vector_state);

  s.set_gcb(GCB_VECTORS, address_word(s.vectors));
  s.set_gcb(GCB_TSSVEC, address_word(s.vector_state));
  s.set_gcb(GCB_WALK_START, address_word(s.b1.words));
  s.set_gcb(GCB_ALLOCATOR, address_word(s.allocator.object()));
  s.set_gcb(GCB_TOOLKIT_HANDLE, kDefaultToolkitHandle);
  s.set_gcb(GCB_WALK_DISABLED, 0);

  s.set_word(s.b1.words, WALK_B1_TO_B2, address_word(s.b2.words));
  s.set_word(s.b2.words, WALK_B2_TO_FIRST, address_word(s.first.link.words));
  for (state::node_blocks* n : {&s.first, &s.second}) {
    s.set_word(n->link.words, WALK_LINK_TO_NODE, address_word(n->node.words));
    s.set_word(n->node.words, WALK_NODE_TO_A, address_word(n->a.words));
    s.set_word(n->a.words, WALK_A_TO_B, address_word(n->b.words));
  }
  // The second node's own next word stays zero, so the walk ends there once the table has been
  // removed.
  s.set_word(s.first.node.words, WALK_NODE_NEXT, address_word(s.second.link.words));

  // English names until use_names(); a new host publishes nothing.
  s.names = english_snapshot();
  s.set_table(s.names->table.data());
  s.context.month_words = &s.names->month_words;
}

reference_host::~reference_host() = default;

void* reference_host::gcb() { return state_->gcb; }

uint64_t reference_host::toolkit_handle() const { return state_->gcb[GCB_TOOLKIT_HANDLE / kWord]; }

// Changes the gcb word only; a module copies it in mcn_main and sees a new handle when that is
// called again.
void reference_host::set_toolkit_handle(uint64_t handle) { state_->set_gcb(GCB_TOOLKIT_HANDLE, handle); }

uint8_t* reference_host::vector_state() { return state_->vector_state; }

recording_allocator& reference_host::allocator() { return state_->allocator; }

// The new snapshot is complete before anything changes, so a failed allocation while making it
// leaves the old names in place. The table, the published words and the context are moved to it
// first; only the last line drops this host's hold on the old snapshot. As the texts are copied,
// names may even be this host's own names().
void reference_host::use_names(const name_set& names) {
  std::shared_ptr<const name_snapshot> snapshot = make_name_snapshot(names);
  state_->set_table(snapshot->table.data());
  publish_word_names(snapshot);
  state_->context.month_words = &snapshot->month_words;
  state_->names = std::move(snapshot);
}

const name_set& reference_host::names() const { return state_->names->names; }

const routine_context& reference_host::calling_context() const { return state_->context; }

// The text is copied into the state, so the caller's string need not outlive the call. The length
// is checked before anything is written: a text that is too long throws and leaves the previous
// one in force.
void reference_host::set_missing_text(const std::string* text) {
  if (text == nullptr) {
    state_->context.missing = nullptr;
    return;
  }
  if (text->size() > MAX_MISSING_TEXT) {
    throw std::length_error("reference host: a missing-value text of " + std::to_string(text->size()) +
                            " bytes; at most " + std::to_string(MAX_MISSING_TEXT));
  }
  state_->missing.length = text->size();
  std::memcpy(state_->missing.bytes, text->data(), text->size());
  state_->context.missing = &state_->missing;
}

// Clears only the end of the walk; names() and the month words stay as they were.
void reference_host::remove_name_table() { state_->set_table(nullptr); }

// The chain and the table stay in place, so passing false makes the names reachable again.
void reference_host::disable_walk(bool disabled) { state_->set_gcb(GCB_WALK_DISABLED, disabled ? 1 : 0); }

namespace {

// Both numbers are checked while still signed, before the casts could turn a negative one into a
// huge index. Vector 164, routine 5 gives 164 * 256 + 5 = 41989.
size_t slot_index(int vector, int routine) {
  if (vector < 0 || vector >= VECTOR_COUNT || routine < 0 || routine >= ROUTINES_PER_VECTOR) {
    throw std::out_of_range("reference host: no routine slot " + std::to_string(routine) + " in vector " +
                            std::to_string(vector));
  }
  return static_cast<size_t>(vector) * ROUTINES_PER_VECTOR + static_cast<size_t>(routine);
}

}  // namespace

void reference_host::set_routine(int vector, int routine, void* address) {
  state_->slots[slot_index(vector, routine)] = address != nullptr ? address : default_routine(vector, routine);
}

void* reference_host::routine(int vector, int routine) const { return state_->slots[slot_index(vector, routine)]; }

// Fills every slot, dropping whatever set_routine() installed; the constructor relies on it for
// the first fill too.
void reference_host::restore_routines() {
  for (int v = 0; v < VECTOR_COUNT; ++v) {
    for (int r = 0; r < ROUTINES_PER_VECTOR; ++r) state_->slots[slot_index(v, r)] = default_routine(v, r);
  }
}

}  // namespace host
