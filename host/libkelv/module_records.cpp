// A host built a module at a time, and each module's own answers, for
// tools that show what a module says of itself.
#include <memory>

#include "host/libkelv/failure.h"
#include "host/libkelv/library_host.h"
#include "host/libkelv/module_search.h"

using libkelv::fail;
using libkelv::guarded;

namespace {

// Null stands for both a null host and an index past the end; no_module tells the two apart
// afterwards.
const host::loaded_module* module_of(const kelv_host* host, size_t module) {
  return host != nullptr && module < host->modules.size() ? host->modules[module].get() : nullptr;
}

// Call this only once module_of has answered null, since it does not check the index again.
kelv_status no_module(const kelv_host* host, size_t module) {
  if (host == nullptr) return fail(KELV_ERR_ARGUMENT, "a null host");
  return fail(KELV_ERR_ARGUMENT, "no module " + std::to_string(module) + ": the host has " +
                                     std::to_string(host->modules.size()));
}

}  // namespace

extern "C" {

kelv_status kelv_open_empty(kelv_host** host) {
  if (host == nullptr) return fail(KELV_ERR_ARGUMENT, "kelv_open_empty: a null host pointer");
  *host = nullptr;
  return guarded([&] {
    *host = new kelv_host();
    return KELV_OK;
  });
}

kelv_status kelv_add_module(kelv_host* host, const char* path) {
  if (host == nullptr || path == nullptr) return fail(KELV_ERR_ARGUMENT, "kelv_add_module: a null pointer");
  // The new module goes last and the format list is rebuilt, so a name that an earlier module
  // registers keeps that module's format. A file that does not load is reported by the status
  // alone and is not added to the skipped files.
  return guarded([&] { return libkelv::add_module_file(path, *host); });
}

const char* kelv_module_search_dir(size_t index) {
  // Kept per thread so that the pointer returned outlives the call; the next successful call on
  // the same thread overwrites it.
  thread_local std::string dir;
  // Worked out afresh on each call, so a change to KELV_MODULE_PATH between two calls can shift
  // what an index means.
  const std::vector<std::string> dirs = libkelv::search_dirs();
  if (index >= dirs.size()) return nullptr;
  dir = dirs[index];
  return dir.c_str();
}

size_t kelv_module_count(const kelv_host* host) { return host != nullptr ? host->modules.size() : 0; }

kelv_status kelv_module_at(const kelv_host* host, size_t module, kelv_module_info* info) {
  const host::loaded_module* m = module_of(host, module);
  if (m == nullptr) return no_module(host, module);
  if (info == nullptr) return fail(KELV_ERR_ARGUMENT, "kelv_module_at: a null info pointer");
  *info = {m->path().c_str(), m->formats().size(), m->image(), m->descriptor()};
  return KELV_OK;
}

kelv_status kelv_module_format_at(const kelv_host* host, size_t module, size_t index, kelv_format_info* info,
                                  const fmtitem** item, const void** function) {
  const host::loaded_module* m = module_of(host, module);
  if (m == nullptr) return no_module(host, module);
  if (index >= m->formats().size()) {
    return fail(KELV_ERR_ARGUMENT, "no format " + std::to_string(index) + " in module " + m->path() + ": it has " +
                                       std::to_string(m->formats().size()));
  }
  // The index counts the module's own formats in the module's order, including one that
  // kelv_find_format does not reach because an earlier module registers the same name.
  const host::format_entry& f = m->formats()[index];
  if (info != nullptr) *info = {f.name.c_str(), f.min_width, f.max_width, f.default_width, m->path().c_str()};
  if (item != nullptr) *item = f.item;
  // Passed out as a plain address; a caller has to cast it back to the format function's type
  // before calling it.
  if (function != nullptr) *function = reinterpret_cast<const void*>(f.function);
  return KELV_OK;
}

kelv_status kelv_module_version(const kelv_host* host, size_t module, void* record, size_t record_size,
                                int32_t* answer) {
  const host::loaded_module* m = module_of(host, module);
  if (m == nullptr) return no_module(host, module);
  // The query is given only the pointer and cannot know the record's size, so the room is checked
  // before the call.
  if (record == nullptr || record_size < VERINFO_SIZE) {
    return fail(KELV_ERR_ARGUMENT, "a version record needs " + std::to_string(VERINFO_SIZE) + " bytes");
  }
  const auto query = m->function<version_query>("tkvercn1");
  // A module can be loaded and its formats usable without this export; only this call then fails.
  if (query == nullptr) return fail(KELV_ERR_MODULE, m->path() + " exports no version query tkvercn1");
  const int32_t result = query(record);
  // KELV_OK means that the query ran. What the module itself answered goes only to answer, so a
  // caller who passes null cannot see it.
  if (answer != nullptr) *answer = result;
  return KELV_OK;
}

}  // extern "C"
