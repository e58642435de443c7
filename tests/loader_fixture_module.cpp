// A stand-in module for the loader's tests, built once per variant: the
// sound one registers one format through the host's allocator; every other
// variant is wrong in one way that the loader must name.
#include <cstring>

#include "core/fmtctx.h"
#include "frame/host_records.h"

#define EXPORTED extern "C" __attribute__((visibility("default")))

extern "C" {
__attribute__((visibility("default"))) void* fixture_pidb = nullptr;
}

namespace {

void* g_gcb = nullptr;

void* host_block(uint64_t size) {
  host_allocator* allocator;
  std::memcpy(&allocator, static_cast<const unsigned char*>(g_gcb) + GCB_ALLOCATOR, sizeof allocator);
  return allocator->allocate(allocator, size, ALLOC_FLAGS);
}

[[maybe_unused]] int32_t fixture_format(fmtctx* ctx) {
  std::memset(ctx->out, 'F', static_cast<size_t>(ctx->width));
  ctx->outlen = ctx->width;
  return RC_OK;
}

[[maybe_unused]] const fmtitem kItems[2] = {{"FIXTURE", 2, 12, 7, FMTITEM_KIND, {}}, {"SECOND", 1, 3, 2, FMTITEM_KIND, {}}};

#if defined(LOADER_FIXTURE_NO_FORMATS)
[[maybe_unused]] constexpr int32_t kCount = 0;
#else
[[maybe_unused]] constexpr int32_t kCount = 2;
#endif

[[maybe_unused]] void* fixture_entry(int32_t request) {
  if (request == REQUEST_FORMAT_LIST) {
#if defined(LOADER_FIXTURE_NO_LIST)
    return nullptr;
#else
    auto* list = static_cast<fmtlist*>(host_block(sizeof(fmtlist)));
    list->count = kCount;
    list->items = kItems;
    return list;
#endif
  }
  if (request == REQUEST_FORMAT_FUNCTIONS) {
#if defined(LOADER_FIXTURE_NO_FUNCTIONS)
    return nullptr;
#else
    auto* block = static_cast<unsigned char*>(host_block(8 + 8 * 2));
    format_function functions[2] = {&fixture_format, nullptr};
#if !defined(LOADER_FIXTURE_NULL_FUNCTION)
    functions[1] = &fixture_format;
#endif
    std::memcpy(block + 8, functions, sizeof functions);
    return block;
#endif
  }
  return nullptr;
}

#if defined(LOADER_FIXTURE_NO_ENTRY)
constexpr registration_entry kEntry = nullptr;
#else
constexpr registration_entry kEntry = &fixture_entry;
#endif

[[maybe_unused]] const pcn_desc kDescriptor = {{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                              PCN_SIZE, PCN_SIZE, {'f', 'i', 'x', 't', 'u', 'r', 'e', 's'}, 0, kEntry,
                              PCN_ENTRY_COUNT, PCN_INTERFACE_LEVEL, 7, 0, PCN_DESCRIPTOR_KIND};

#if defined(LOADER_FIXTURE_NO_DESCRIPTOR)
const pcn_list kPcns = {nullptr, nullptr};
#else
const pcn_list kPcns = {&kDescriptor, nullptr};
#endif

#if defined(LOADER_FIXTURE_BAD_MARKER)
#define FIXTURE_MARKER "KAV_Image_Informatiom="
#else
#define FIXTURE_MARKER "KAV_Image_Information="
#endif

#if defined(LOADER_FIXTURE_BAD_MAGIC)
constexpr uint32_t kMagic = IMAGE_INFO_MAGIC ^ 0x100u;
#else
constexpr uint32_t kMagic = IMAGE_INFO_MAGIC;
#endif

const image_info kImage = {FIXTURE_MARKER, kMagic, 0, IMAGE_INFO_WORDS, "1.00", "1.00.01M0R000001",
                           "Jan 01 2024", {}, &kPcns, " fixture", "001"};

}  // namespace

#if defined(LOADER_FIXTURE_NO_CONTROL_ENTRY)
EXPORTED const image_info* module_main(void* gcb, void* pidb) {
#else
EXPORTED const image_info* mcn_main(void* gcb, void* pidb) {
#endif
  g_gcb = gcb;
  fixture_pidb = pidb;
  return &kImage;
}
