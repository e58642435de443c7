// mcn_main's anchors and handle, symbolic binding of two modules in one
// process, and the registration protocol with the host's allocator.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/host_records.h"
#include "tests/module_fixture.h"

namespace {

using kelv_test::world;

using xfmfent_call = void* (*)(int32_t, int32_t, const fmtitem*, const format_function*);

// symbol() gives the address of the module's variable, so one dereference reads the pointer it
// holds at this moment. The result does not follow later changes, so the tests call this again
// after every mcn_main.
void* global_of(const host::loaded_module& m, const char* name) {
  return *static_cast<void* const*>(m.symbol(name));
}

// Puts a module back on the shared host once a test has moved it elsewhere.
struct anchor_restorer {
  const host::loaded_module& module;
  // Calling mcn_main again is enough, because each call overwrites both anchors and the handle
  // copy. As a destructor it also runs when an ASSERT leaves the test early, so later tests still
  // find the module on the shared host.
  ~anchor_restorer() { module.function<module_control_entry>("mcn_main")(world().host.gcb(), nullptr); }
};

// The restorer is declared before the two local hosts and is therefore destroyed after them: the
// module ends up on the shared host and not on one that no longer exists.
TEST(ModuleControl, StoresAnchorsAndCopiesTheHandleAtEachStart) {
  for (const host::loaded_module* m : {world().kelvanor.get(), world().kelvamit.get()}) {
    SCOPED_TRACE(m->path());
    anchor_restorer restore{*m};
    auto mcn_main = m->function<module_control_entry>("mcn_main");

    host::reference_host first;
    first.set_toolkit_handle(0x1111222233334444u);
    // This value is only stored and compared, never followed, so it need not be a real address.
    void* const pidb = reinterpret_cast<void*>(0xDEADBEEFCAFEF00Du);
    const image_info* result = mcn_main(first.gcb(), pidb);
    EXPECT_EQ(result, m->symbol("vi_mcn"));
    EXPECT_EQ(global_of(*m, "v_global_gcb_anchor"), first.gcb());
    EXPECT_EQ(global_of(*m, "v_global_pidb_anchor"), pidb);
    EXPECT_EQ(reinterpret_cast<uint64_t>(global_of(*m, "Exported_TKHandle")), 0x1111222233334444u);

    first.set_toolkit_handle(0x5555);
    EXPECT_EQ(reinterpret_cast<uint64_t>(global_of(*m, "Exported_TKHandle")), 0x1111222233334444u)
        << "the handle is a copy taken at mcn_main";

    host::reference_host second;
    // The second start differs from the first in gcb, pidb and handle, so a module that kept any
    // of the three from its first start fails below.
    second.set_toolkit_handle(0x77);
    EXPECT_EQ(mcn_main(second.gcb(), nullptr), result) << "the same address on every call";
    EXPECT_EQ(global_of(*m, "v_global_gcb_anchor"), second.gcb());
    EXPECT_EQ(global_of(*m, "v_global_pidb_anchor"), nullptr) << "a zero anchor is stored like any other";
    EXPECT_EQ(reinterpret_cast<uint64_t>(global_of(*m, "Exported_TKHandle")), 0x77u);
  }
}

// Both modules export the same anchor names. If kelvamit's references were bound to kelvanor's
// variables, this start would move kelvanor to the other host and leave kelvamit where it was.
TEST(ModuleControl, TwoModulesInOneProcessKeepTheirOwnAnchors) {
  host::reference_host other;
  anchor_restorer restore{*world().kelvamit};
  world().kelvamit->function<module_control_entry>("mcn_main")(other.gcb(), nullptr);

  EXPECT_EQ(global_of(*world().kelvanor, "v_global_gcb_anchor"), world().host.gcb());
  EXPECT_EQ(global_of(*world().kelvamit, "v_global_gcb_anchor"), other.gcb());

  // Each module's own services reach its own host: kelvamit allocates from
  // the other host, kelvanor from the shared one.
  world().host.allocator().clear_requests();
  // Both logs start empty here, so the counts below come from the entry calls alone.
  other.allocator().clear_requests();
  EXPECT_NE(world().kelvamit->entry()(REQUEST_FORMAT_LIST), nullptr);
  EXPECT_EQ(other.allocator().requests().size(), 1u);
  EXPECT_EQ(world().host.allocator().requests().size(), 0u);
  EXPECT_NE(world().kelvanor->entry()(REQUEST_FORMAT_LIST), nullptr);
  EXPECT_EQ(world().host.allocator().requests().size(), 1u);
  // Still 1: kelvanor's request went to the shared host and added nothing to this log.
  EXPECT_EQ(other.allocator().requests().size(), 1u);
}

TEST(ModuleControl, HookDoesNothing) {
  for (const host::loaded_module* m : {world().kelvanor.get(), world().kelvamit.get()}) {
    void* before = global_of(*m, "v_global_gcb_anchor");
    m->function<void (*)()>("himodcn")();
    EXPECT_EQ(global_of(*m, "v_global_gcb_anchor"), before);
  }
}

// ---- Registration -------------------------------------------------------------

class Registration : public ::testing::Test {
 protected:
  // The allocator belongs to the shared host and outlives each test. Its log is therefore emptied
  // before a test, and a refusal is lifted in TearDown, which runs even when the test has failed.
  void SetUp() override { world().host.allocator().clear_requests(); }
  void TearDown() override { world().host.allocator().refuse(false); }
  std::vector<host::allocation_request> requests() { return world().host.allocator().requests(); }
};

TEST_F(Registration, OtherRequestsAllocateNothing) {
  for (const host::loaded_module* m : {world().kelvanor.get(), world().kelvamit.get()}) {
    for (int32_t request : {0, 3, -1, 1000}) {
      EXPECT_EQ(m->entry()(request), nullptr) << request;
      // xfmfent is also called directly, with a count of 1 but null tables: an unknown request has
      // to be turned down whatever the other arguments are.
      EXPECT_EQ(m->function<xfmfent_call>("xfmfent")(request, 1, nullptr, nullptr),
                nullptr);
    }
  }
  EXPECT_TRUE(requests().empty());
}

// The blocks are new on each request, but the item table they point to is not: a and b differ
// while a->items and b->items are equal, and equal to what the loader recorded.
TEST_F(Registration, EachRequestIsANewHostBlock) {
  for (const host::loaded_module* m : {world().kelvanor.get(), world().kelvamit.get()}) {
    SCOPED_TRACE(m->path());
    // Emptied again for each module, or the second pass would also see the first one's three
    // requests.
    world().host.allocator().clear_requests();
    auto* a = static_cast<fmtlist*>(m->entry()(REQUEST_FORMAT_LIST));
    auto* b = static_cast<fmtlist*>(m->entry()(REQUEST_FORMAT_LIST));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->count, 1);
    EXPECT_EQ(b->count, 1);
    EXPECT_EQ(a->items, b->items);
    EXPECT_EQ(a->items, m->formats()[0].item);

    auto* f = static_cast<fmtfuncs*>(m->entry()(REQUEST_FORMAT_FUNCTIONS));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->functions[0], m->formats()[0].function);

    const std::vector<host::allocation_request> seen = requests();
    ASSERT_EQ(seen.size(), 3u);
    for (const host::allocation_request& r : seen) {
      // Both kinds of block come to 16 bytes for one format: the list has a 4-byte count, 4 unused
      // bytes and an 8-byte pointer; the function block has 8 leading bytes plus 8 * 1 for the
      // address.
      EXPECT_EQ(r.size, 16u);
      EXPECT_EQ(r.flags, 0x2006u);
    }
  }
  EXPECT_EQ(reinterpret_cast<void*>(world().kelvanor->formats()[0].function), world().kelvanor->symbol("zfmdtwk"));
  EXPECT_EQ(reinterpret_cast<void*>(world().kelvamit->formats()[0].function), world().kelvamit->symbol("zfmdtda"));
}

// An allocator object of the test's own, whose blocks arrive filled with a
// pattern, so that the bytes the module must leave alone can be seen.
struct patterned_allocator {
  // This must stay the first member: the module passes back the address of object, and allocate
  // casts it to the whole patterned_allocator.
  host_allocator object{&allocate};
  std::vector<std::vector<unsigned char>> blocks;
  std::vector<uint64_t> sizes;

  static void* allocate(host_allocator* self, uint64_t size, uint32_t) {
    auto* me = reinterpret_cast<patterned_allocator*>(self);
    me->sizes.push_back(size);
    // One byte more than requested, so that block[size] still holds 0xEE unless the module writes
    // past the end. When blocks grows, the inner vectors are moved and their data stays in place,
    // so pointers handed out earlier remain valid.
    me->blocks.emplace_back(size + 1, 0xEE);
    return me->blocks.back().data();
  }
};

struct allocator_swap {
  void* gcb;
  uint64_t saved;
  // Only the 8-byte allocator pointer inside the gcb is exchanged, so the module needs no new
  // mcn_main: it reaches the replacement through the anchor it already has.
  allocator_swap(void* g, host_allocator* replacement) : gcb(g) {
    std::memcpy(&saved, static_cast<unsigned char*>(gcb) + GCB_ALLOCATOR, 8);
    std::memcpy(static_cast<unsigned char*>(gcb) + GCB_ALLOCATOR, &replacement, 8);
  }
  ~allocator_swap() { std::memcpy(static_cast<unsigned char*>(gcb) + GCB_ALLOCATOR, &saved, 8); }
};

TEST_F(Registration, LeavesTheHostsBytesAsDelivered) {
  patterned_allocator alloc;
  // Declared after alloc, so the saved pointer is put back before alloc and its blocks are
  // destroyed.
  allocator_swap swap(world().host.gcb(), &alloc.object);
  const host::loaded_module& m = *world().kelvanor;
  auto* list = static_cast<unsigned char*>(m.entry()(REQUEST_FORMAT_LIST));
  auto* funcs = static_cast<unsigned char*>(m.entry()(REQUEST_FORMAT_FUNCTIONS));
  ASSERT_NE(list, nullptr);
  ASSERT_NE(funcs, nullptr);
  // Bytes 4 to 7 lie between the 32-bit count and the items pointer at offset 8. Finding the
  // pattern there shows that the module sets the fields one by one and does not clear the block
  // first.
  for (int i = 4; i < 8; ++i) EXPECT_EQ(list[i], 0xEE) << "fmtlist byte " << i;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(funcs[i], 0xEE) << "fmtfuncs byte " << i;
  EXPECT_EQ(list[16], 0xEE) << "nothing written past the block";
  EXPECT_EQ(funcs[16], 0xEE);

  // Request 2 with count 0: 8 bytes, nothing copied, the block returned.
  auto xfmfent = m.function<xfmfent_call>("xfmfent");
  auto* empty = static_cast<unsigned char*>(xfmfent(REQUEST_FORMAT_FUNCTIONS, 0, nullptr, nullptr));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(alloc.sizes.back(), 8u);
  // Indexes 0 to 7 are the block itself and 8 is the extra byte behind it.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(empty[i], 0xEE);

  // Request 2 with count 3: 32 bytes, three addresses in order.
  const format_function functions[3] = {reinterpret_cast<format_function>(0x1000),
                                        reinterpret_cast<format_function>(0x2000),
                                        reinterpret_cast<format_function>(0x3000)};
  // The size is 8 + 8 * 3 = 32. The made-up addresses are copied and compared, never called.
  auto* three = static_cast<unsigned char*>(xfmfent(REQUEST_FORMAT_FUNCTIONS, 3, nullptr, functions));
  EXPECT_EQ(alloc.sizes.back(), 32u);
  EXPECT_EQ(std::memcmp(three + 8, functions, sizeof functions), 0);
  EXPECT_EQ(three[32], 0xEE);
}

// A global, because the exit handler is a plain function pointer and has no object to record into.
std::vector<int32_t> g_exit_codes;
void record_exit(int32_t code, int32_t zero) {
  g_exit_codes.push_back(code);
  g_exit_codes.push_back(zero);
}

TEST_F(Registration, RefusedMemoryEndsTheRunThroughTheHostExit) {
  host::set_exit_handler(&record_exit);
  world().host.allocator().refuse(true);
  for (const host::loaded_module* m : {world().kelvanor.get(), world().kelvamit.get()}) {
    g_exit_codes.clear();
    // The recording exit comes back: then both requests answer null.
    EXPECT_EQ(m->entry()(REQUEST_FORMAT_LIST), nullptr);
    EXPECT_EQ(m->entry()(REQUEST_FORMAT_FUNCTIONS), nullptr);
    // Two refused requests for each module, and each adds the code 1016 and then the second
    // argument, 0.
    EXPECT_EQ(g_exit_codes, (std::vector<int32_t>{1016, 0, 1016, 0}));
  }
  host::set_exit_handler(nullptr);
}

TEST(RegistrationDeathTest, RefusedMemoryWithTheDefaultExitEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in a child process, so the refusal set there never reaches this process's
  // host and needs no undoing. A process keeps only the low 8 bits of its exit status: 1016 - 3 *
  // 256 = 248. The full number is looked for in the child's error output.
  EXPECT_EXIT(
      {
        world().host.allocator().refuse(true);
        world().kelvamit->entry()(REQUEST_FORMAT_LIST);
      },
      ::testing::ExitedWithCode(1016 & 0xFF), "1016");
}

// Before mcn_main a module's gcb anchor is null: the version query works,
// and the registration entry and the format function read through the
// anchor at once and end the process. Each module is loaded from a copy of
// its file, which dlopen loads anew and nobody has started.
TEST(ModuleControlDeathTest, BeforeTheStartOnlyTheVersionQueryWorks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* file;
    const char* entry;
    const char* format;
    int32_t width;
  } modules[] = {{"kelvanor.so", "kelvanor", "zfmdtwk", 29}, {"kelvamit.so", "kelvamit", "zfmdtda", 7}};
  for (const auto& m : modules) {
    SCOPED_TRACE(m.file);
    // A writable array, since mkdtemp replaces the X's in place; being local to the loop, it
    // starts from the pattern again for each module.
    char dir[] = "/tmp/kelv-unstarted-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string copy = std::string(dir) + "/" + m.file;
    std::filesystem::copy_file(host::build_module_dir() + "/" + m.file, copy);
    void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    std::filesystem::remove_all(dir);  // the module stays mapped; a death test's child removes its own copy
    ASSERT_NE(handle, nullptr) << dlerror();
    // Proves that the copy is a second instance. Had dlopen returned the module already loaded,
    // its anchor would be set and the checks below would mean nothing.
    ASSERT_NE(dlsym(handle, "mcn_main"), world().kelvanor->symbol("mcn_main"));
    EXPECT_EQ(*static_cast<void* const*>(dlsym(handle, "v_global_gcb_anchor")), nullptr);

    alignas(8) unsigned char version[VERINFO_SIZE];
    EXPECT_EQ(reinterpret_cast<version_query>(dlsym(handle, "tkvercn1"))(version), 0);

    const auto entry = reinterpret_cast<registration_entry>(dlsym(handle, m.entry));
    const auto format = reinterpret_cast<format_function>(dlsym(handle, m.format));
    ASSERT_TRUE(entry && format);
    // The empty pattern matches any output, so only the abnormal end of the child counts.
    EXPECT_DEATH(entry(REQUEST_FORMAT_LIST), "");
    EXPECT_DEATH(
        {
          double value = 86400.0 * 24174;
          char field[29];
          fmtctx ctx{};
          ctx.width = ctx.width2 = m.width;
          ctx.value = &value;
          ctx.out = field;
          ctx.flags = FMT_VALIDATE;
          (void)format(&ctx);
        },
        "");
    dlclose(handle);
  }
}

}  // namespace
