// xfmfent: builds the host's registration blocks in host memory.
#include "frame/host_services.h"
#include "frame/module_control.h"

namespace {

// The only fatal condition: the host refused a registration block.
void report_no_memory() { xexit(EXIT_NO_MEMORY, 0); }

}  // namespace

extern "C" void* xfmfent(int32_t request, int32_t count, const fmtitem* items,
                         const format_function* functions) {
  if (request == REQUEST_FORMAT_LIST) {
    auto* list = static_cast<fmtlist*>(frame::host_allocate(sizeof(fmtlist)));
    if (list == nullptr) {
      report_no_memory();
      return nullptr;  // only reached when the host's exit came back
    }
    list->count = count;  // bytes 4 to 7 stay as the allocator left them
    list->items = items;
    return list;
  }
  if (request == REQUEST_FORMAT_FUNCTIONS) {
    // 8 header bytes and one address per format; count is sign-extended.
    const int64_t size = 8 * static_cast<int64_t>(count) + 8;
    auto* block = static_cast<unsigned char*>(frame::host_allocate(static_cast<uint64_t>(size)));
    if (block == nullptr) {
      report_no_memory();
      return nullptr;
    }
    if (count > 0) __builtin_memcpy(block + 8, functions, 8 * static_cast<size_t>(count));
    return block;
  }
  return nullptr;
}
