// The host's allocator, reached through the gcb.
#include "frame/host_services.h"

void* frame::host_allocate(uint64_t size) {
  const auto* gcb = static_cast<const unsigned char*>(v_global_gcb_anchor);
  host_allocator* allocator;
  __builtin_memcpy(&allocator, gcb + GCB_ALLOCATOR, sizeof allocator);
  return allocator->allocate(allocator, size, ALLOC_FLAGS);
}
