// The host's allocator object: malloc underneath, every request recorded,
// every block freed with the allocator.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/refhost/reference_host.h"

namespace host {

struct recording_allocator::state {
  // What the gcb's allocator word addresses: the allocation function first,
  // then the way back to this state.
  struct object_with_owner {
    host_allocator object;
    state* owner;
  };

  object_with_owner object{};
  std::atomic<bool> refusing{false};
  mutable std::mutex mutex;
  std::vector<allocation_request> requests;
  std::vector<void*> blocks;

  static void* allocate(host_allocator* self, uint64_t size, uint32_t flags) noexcept;
};

void* recording_allocator::state::allocate(host_allocator* self, uint64_t size, uint32_t flags) noexcept {
  state& s = *reinterpret_cast<object_with_owner*>(self)->owner;
  std::lock_guard<std::mutex> lock(s.mutex);
  try {
    s.requests.push_back({size, flags});
    if (s.refusing.load(std::memory_order_relaxed)) return nullptr;
    // A size that no object can have (a negative count turned unsigned)
    // is refused like any block malloc cannot give.
    if (size > static_cast<uint64_t>(PTRDIFF_MAX)) return nullptr;
    s.blocks.reserve(s.blocks.size() + 1);
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) return nullptr;
    std::memset(block, FRESH_BLOCK_BYTE, size);
    s.blocks.push_back(block);
    return block;
  } catch (...) {
    return nullptr;  // the records themselves found no memory
  }
}

recording_allocator::recording_allocator() : state_(std::make_unique<state>()) {
  state_->object.object.allocate = &state::allocate;
  state_->object.owner = state_.get();
}

recording_allocator::~recording_allocator() {
  for (void* block : state_->blocks) std::free(block);
}

host_allocator* recording_allocator::object() { return &state_->object.object; }

void recording_allocator::refuse(bool on) { state_->refusing.store(on, std::memory_order_relaxed); }

std::vector<allocation_request> recording_allocator::requests() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->requests;
}

void recording_allocator::clear_requests() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->requests.clear();
}

}  // namespace host
