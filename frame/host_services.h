// Host services as the module calls them: the stubs (frame/host_stubs.S,
// weekday/weekday_stubs.S), the allocator and the name table.
#pragma once

#include <cstdint>

#include "frame/host_records.h"

extern "C" {

// Exported globals, written only by mcn_main.
extern void* v_global_gcb_anchor;
extern void* v_global_pidb_anchor;
extern void* Exported_TKHandle;

// v_global_gcb_anchor under a hidden alias: the module's own word, read
// without going through the GOT.
extern void* kelv_own_gcb_anchor __attribute__((visibility("hidden")));

// Stubs: each tail-calls its routine in the host's routine vectors, with
// the signature the host interface's service table gives it.
#define KELV_STUB_PROTOTYPE(name, vector, routine, result, parameters, users) result name parameters;
KELV_HOST_SERVICES(KELV_STUB_PROTOTYPE)
#undef KELV_STUB_PROTOTYPE

}  // extern "C"

namespace frame {

// A name-table entry: one length byte, then that many characters.
using ::name_entry;

// Walks the host's chain from the gcb to its name table; null when the
// walk is disabled or ends without a table.
const name_entry* find_name_table();

// One block from the host's allocator with ALLOC_FLAGS; null when refused.
void* host_allocate(uint64_t size);

}  // namespace frame
