// The formats of a host's modules, listed and looked up by name.
#include <strings.h>

#include "host/libkelv/failure.h"
#include "host/libkelv/format_lookup.h"

namespace libkelv {
namespace {

// The name is not copied: it points into the module's own entry, not into the host's sorted list,
// so it outlasts a rebuild of that list and ends with the host.
void describe(const format_row& row, kelv_format_info& info) {
  info.name = row.entry->name.c_str();
  info.min_width = row.entry->min_width;
  info.max_width = row.entry->max_width;
  info.default_width = row.entry->default_width;
  info.module = row.module->path().c_str();
}

}  // namespace

const format_row* find_row(const kelv_host& host, const char* name) {
  // The list holds each name once, so the first match is the only one. The row returned lies
  // inside host.formats, which kelv_add_module clears and refills: use it at once, do not keep it.
  for (const format_row& row : host.formats) {
    if (strcasecmp(row.entry->name.c_str(), name) == 0) return &row;
  }
  return nullptr;
}

// Building the list of names takes memory and may throw, so callers run this inside guarded.
kelv_status unknown_format(const kelv_host& host, const char* name) {
  std::vector<std::string> known;
  for (const format_row& row : host.formats) known.push_back(row.entry->name);
  return fail(KELV_ERR_FORMAT, "unknown format \"" + std::string(name) + "\"; known formats: " + joined(known));
}

}  // namespace libkelv

using libkelv::fail;

extern "C" {

size_t kelv_format_count(const kelv_host* host) { return host != nullptr ? host->formats.size() : 0; }

kelv_status kelv_format_at(const kelv_host* host, size_t index, kelv_format_info* info) {
  if (host == nullptr || info == nullptr) return fail(KELV_ERR_ARGUMENT, "kelv_format_at: a null pointer");
  return libkelv::guarded([&] {
    // With 3 formats, indexes 0 to 2 pass; a negative number from a C caller wraps to a huge
    // size_t and is refused here too.
    if (index >= host->formats.size()) {
      return fail(KELV_ERR_ARGUMENT, "no format " + std::to_string(index) + ": the host has " +
                                         std::to_string(host->formats.size()));
    }
    libkelv::describe(host->formats[index], *info);
    return KELV_OK;
  });
}

kelv_status kelv_find_format(const kelv_host* host, const char* name, kelv_format_info* info) {
  if (host == nullptr || name == nullptr) return fail(KELV_ERR_ARGUMENT, "kelv_find_format: a null pointer");
  return libkelv::guarded([&] {
    const libkelv::format_row* row = libkelv::find_row(*host, name);
    if (row == nullptr) return libkelv::unknown_format(*host, name);
    // A null info is allowed, and makes the call a plain test of whether the name is known.
    if (info != nullptr) libkelv::describe(*row, *info);
    return KELV_OK;
  });
}

}  // extern "C"
