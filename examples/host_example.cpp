// A host program in one file: loads a format module, starts it, finds its
// registration entry, registers its formats and formats a value with each.
// The reference host supplies what every host has (the gcb with its
// routine vectors, the allocator, the name table); the steps that meet the
// module are written out here, one function each, in the order a host
// takes them.
//
// Usage: host_example MODULE_FILE [SECONDS]
//   SECONDS: a datetime in seconds from the host's day 0, 1960-01-01 00:00
//   (default 2088633600, Monday 9 March 2026).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/refhost/reference_host.h"
#include "kelv/host_interface.h"

namespace {

constexpr double kMonday9March2026 = 2088633600.0;
constexpr size_t kEntryNameLength = sizeof(pcn_desc::entry_name);  // no terminator
constexpr uint8_t kDescriptorHead[] = PCN_HEAD_BYTES;

[[noreturn]] void fail(const char* step, const std::string& why) {
  std::fprintf(stderr, "host_example: %s: %s\n", step, why.c_str());
  std::exit(1);
}

// Step 1: load the shared library. RTLD_NOW resolves every symbol at once;
// RTLD_LOCAL keeps the module's exported frame names out of the global
// scope, where they would clash with the next module's.
void* open_module(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle) fail("dlopen", dlerror());
  return handle;
}

// Step 2: call mcn_main with the gcb before anything else (only the
// version query may come first). It answers the image information.
const image_info* start_module(void* handle, host::reference_host& host) {
  const auto control = reinterpret_cast<module_control_entry>(dlsym(handle, "mcn_main"));
  if (!control) fail("dlsym mcn_main", dlerror());
  const image_info* info = control(host.gcb(), /*pidb=*/nullptr);
  if (!info || std::memcmp(info->marker, IMAGE_INFO_MARKER, sizeof IMAGE_INFO_MARKER) != 0 ||
      info->magic != IMAGE_INFO_MAGIC) {
    fail("mcn_main", "no image information with the marker and magic");
  }
  return info;
}

// Step 3: vi_mcn -> mcn_pcns -> the entry descriptor, which names the
// registration entry and holds its address.
const pcn_desc& find_descriptor(const image_info& info) {
  if (!info.pcns || !info.pcns->first) fail("mcn_pcns", "no entry descriptor");
  const pcn_desc& d = *info.pcns->first;
  if (std::memcmp(d.head, kDescriptorHead, sizeof kDescriptorHead) != 0 || !d.entry) {
    fail("entry descriptor", "wrong head or no registration entry");
  }
  std::printf("entry descriptor: registration entry \"%.*s\", interface level %llu\n",
              static_cast<int>(strnlen(d.entry_name, kEntryNameLength)), d.entry_name,
              static_cast<unsigned long long>(d.interface_level));
  return d;
}

// Step 4: request 1 answers the format items, request 2 the format
// functions, in the same order. Both blocks come from the host's
// allocator and are the host's from now on (the reference host frees them).
struct registration {
  const fmtlist* list;
  const fmtfuncs* functions;
};

registration register_formats(const pcn_desc& d) {
  const auto* list = static_cast<const fmtlist*>(d.entry(REQUEST_FORMAT_LIST));
  const auto* functions = static_cast<const fmtfuncs*>(d.entry(REQUEST_FORMAT_FUNCTIONS));
  if (!list || !functions || list->count < 1 || !list->items) fail("registration", "no formats");
  return {list, functions};
}

// Step 5: for each value, a zeroed call record: the width (within the
// item's limits), 0 decimals, FMT_VALIDATE so that the format checks them,
// the value's address and a field of exactly width bytes.
std::string format_value(format_function function, int32_t width, double seconds) {
  std::string field(static_cast<size_t>(width), '\0');
  double value = seconds;  // DTDATE writes through value and restores it
  fmtctx ctx;
  std::memset(&ctx, 0, sizeof ctx);
  ctx.width = width;
  ctx.width2 = width;
  ctx.decimals = 0;
  ctx.value = &value;
  ctx.out = field.data();
  ctx.flags = FMT_VALIDATE;
  const int32_t status = function(&ctx);
  if (status != RC_OK && status != RC_OUT_OF_RANGE) {
    fail("format call", "status " + std::to_string(static_cast<uint32_t>(status)));
  }
  return field;  // RC_OUT_OF_RANGE: a field of stars
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: host_example MODULE_FILE [SECONDS]\n");
    return 2;
  }
  const double seconds = argc == 3 ? std::strtod(argv[2], nullptr) : kMonday9March2026;

  host::reference_host host;  // outlives the module: it owns the blocks
  void* handle = open_module(argv[1]);
  const image_info* info = start_module(handle, host);
  const pcn_desc& descriptor = find_descriptor(*info);
  const registration r = register_formats(descriptor);

  for (int32_t i = 0; i < r.list->count; ++i) {
    const fmtitem& item = r.list->items[i];
    const format_function function = r.functions->functions[i];
    const int name_length = static_cast<int>(strnlen(item.name, sizeof item.name));
    std::printf("format %.*s: widths %d to %d, default %d\n", name_length, item.name, item.min_width,
                item.max_width, item.default_width);
    for (int32_t width : {int32_t{item.min_width}, int32_t{item.default_width}, int32_t{item.max_width}}) {
      std::printf("  width %2d: \"%s\"\n", width, format_value(function, width, seconds).c_str());
    }
  }
  dlclose(handle);
  return 0;
}
