// What the module files promise a host before they are loaded: exactly
// the exported names, mcn_main as the entry address, symbolic binding,
// full RELRO, a non-executable stack and no run-time needs but libc/libm.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "host/protocol/elf_image.h"
#include "host/loader/module_loader.h"
#include "kelv/host_interface.h"

namespace {

constexpr unsigned char kFunction = 2;  // STT_FUNC
constexpr unsigned char kObject = 1;    // STT_OBJECT

// The frame's names and the stubs' names, from the host interface's lists.
const std::vector<std::string> kFrameNames = {
#define KELV_FRAME_NAME(name, kind, size) #name,
    KELV_FRAME_EXPORTS(KELV_FRAME_NAME)
#undef KELV_FRAME_NAME
};
#define KELV_TEXT(x) #x
// Gives two strings for each service, the plain name and the alias: name abc with vector 12 and
// routine 3 becomes "abc", "_abc_12_3". The neighbouring literals are joined by the compiler.
#define KELV_STUB_NAMES(name, vector, routine) #name, "_" #name "_" KELV_TEXT(vector) "_" KELV_TEXT(routine)
// The comma after the names is passed along as part of the selected text, so that it appears only
// together with them.
#define KELV_SHARED_STUB(name, vector, routine, result, parameters, users) \
  KELV_WHEN_USED_BY(users, BOTH, KELV_STUB_NAMES(name, vector, routine),)
#define KELV_WEEKDAY_STUB(name, vector, routine, result, parameters, users) \
  KELV_WHEN_USED_BY(users, KELVANOR, KELV_STUB_NAMES(name, vector, routine),)
// Flat lists in which every even index is a plain name and the next one its alias.
// SymbolsHaveTheirTypesAndSizes steps through them in twos and depends on this order.
const std::vector<std::string> kFrameStubs = {KELV_HOST_SERVICES(KELV_SHARED_STUB)};
const std::vector<std::string> kWeekdayStubs = {KELV_HOST_SERVICES(KELV_WEEKDAY_STUB)};
#undef KELV_WEEKDAY_STUB
#undef KELV_SHARED_STUB
#undef KELV_STUB_NAMES
#undef KELV_TEXT
const std::vector<std::string> kCoreNames = {"zdatrng", "zfmdate", "zfmmony", "zfmcymd", "wzclchr"};

struct elf_case {
  const char* file;
  // Groups of names whose union is the complete export list of the file; the grouping itself is
  // not checked.
  std::vector<std::vector<std::string>> parts;
};

// The name lists are copied in during start-up, in order of definition, so they have to stay above
// this table; below it they would still be empty when copied.
const elf_case kCases[] = {
    {"kelvanor.so",
     {kFrameNames, kFrameStubs, kWeekdayStubs, kCoreNames, {"pcn_KELVANOR", "kelvanor"},
      {"vzmp", "wzstjls", "wzstlen", "wzstpos"}, {"zfmdtwk", "zfmwkdt", "zfmwkdx", "zfmswap"}}},
    {"kelvamit.so", {kFrameNames, kFrameStubs, kCoreNames, {"pcn_KELVAMIT", "kelvamit"}, {"zfmdtda"}}},
};

void PrintTo(const elf_case& c, std::ostream* os) { *os << c.file; }

class ModuleFile : public ::testing::TestWithParam<elf_case> {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can use image without
  // checking it for null.
  void SetUp() override {
    host::elf_read_result r = host::read_elf_file(host::build_module_dir() + "/" + GetParam().file);
    ASSERT_TRUE(r.image) << r.error;
    image = std::move(r.image);
  }
  std::unique_ptr<host::elf_image> image;
};

// Comparing whole sets fails in both directions, on a missing name as well as on an extra one. A
// new export therefore has to be added to the lists above or to the host interface's.
TEST_P(ModuleFile, ExportsExactlyTheHostInterface) {
  std::set<std::string> expected;
  for (const auto& part : GetParam().parts) expected.insert(part.begin(), part.end());
  std::set<std::string> actual;
  for (const host::elf_symbol& s : image->exported_symbols()) actual.insert(s.name);
  EXPECT_EQ(actual, expected);
}

TEST_P(ModuleFile, SymbolsHaveTheirTypesAndSizes) {
  struct sized {
    const char* name;
    unsigned char type;
    uint64_t size;
  };
  const sized objects[] = {{"vi_mcn", kObject, 120},          {"mcn_pcns", kObject, 16},
                           {"v_global_gcb_anchor", kObject, 8}, {"v_global_pidb_anchor", kObject, 8},
                           {"Exported_TKHandle", kObject, 8}};
  for (const sized& o : objects) {
    const host::elf_symbol* s = image->find_export(o.name);
    ASSERT_NE(s, nullptr) << o.name;
    EXPECT_EQ(s->type, o.type) << o.name;
#ifdef KELV_SANITIZED
    EXPECT_GE(s->size, o.size) << o.name << ": the address sanitizer pads globals";
#else
    EXPECT_EQ(s->size, o.size) << o.name;
#endif
  }
  // Every stub is one function under two names: same address, same size.
  std::vector<std::string> stubs = kFrameStubs;
  // kelvamit does not export the weekday stubs, so looking for them there would fail.
  if (std::string(GetParam().file) == "kelvanor.so") stubs.insert(stubs.end(), kWeekdayStubs.begin(), kWeekdayStubs.end());
  for (size_t i = 0; i < stubs.size(); i += 2) {
    const host::elf_symbol* plain = image->find_export(stubs[i]);
    const host::elf_symbol* alias = image->find_export(stubs[i + 1]);
    ASSERT_TRUE(plain && alias) << stubs[i];
    EXPECT_EQ(plain->type, kFunction) << stubs[i];
    EXPECT_EQ(alias->type, kFunction) << stubs[i + 1];
    EXPECT_EQ(plain->value, alias->value) << stubs[i];
    // Without this, two symbols that both lack a size would pass the comparison of sizes below.
    EXPECT_GT(plain->size, 0u) << stubs[i];
    EXPECT_EQ(plain->size, alias->size) << stubs[i];
  }
}

TEST_P(ModuleFile, IsLinkedTheWayTheHostNeedsIt) {
  EXPECT_TRUE(image->is_x86_64());
  EXPECT_TRUE(image->is_shared_object());
  const std::vector<std::string> at_entry = image->names_at(image->entry());
  // Several symbols may share the entry address, so mcn_main has to be among the names found, not
  // the only one.
  EXPECT_NE(std::find(at_entry.begin(), at_entry.end(), "mcn_main"), at_entry.end()) << "entry is mcn_main";
  // Both modules export the same frame names; symbolic binding makes each one use its own
  // definitions when they share a process.
  EXPECT_TRUE(image->symbolic());
  EXPECT_TRUE(image->full_relro());
  // The segment's presence is checked separately because the flag on it is what asks for a
  // non-executable stack; without the segment there is no such request to read.
  EXPECT_TRUE(image->has_stack_segment());
  EXPECT_FALSE(image->stack_executable());
}

TEST_P(ModuleFile, NeedsOnlyLibcAndLibm) {
#ifdef KELV_SANITIZED
  GTEST_SKIP() << "sanitizer runtimes add their own libraries";
#endif
  for (const std::string& lib : image->needed()) {
    EXPECT_TRUE(lib == "libc.so.6" || lib == "libm.so.6") << lib;
  }
  // The loop above would accept an empty list, so libc is required here, while libm stays
  // optional.
  EXPECT_NE(std::find(image->needed().begin(), image->needed().end(), "libc.so.6"), image->needed().end());
}

INSTANTIATE_TEST_SUITE_P(BothModules, ModuleFile, ::testing::ValuesIn(kCases));

}  // namespace
