// The host interface's two lists and its constants, against the numbers
// and signatures a host is promised: everything else (stubs, prototypes,
// exports, the reference host's table) is generated from these lists.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "kelv/host_interface.h"

namespace {

// Expands the two lists of the host interface into ordinary tables and compares them with tables
// written out by hand, so a changed name, number, user or order fails here. Each list takes a row
// macro as its argument; a test defines KELV_ROW just before the list and removes it right after,
// since both tests use that name with different parameters. Signatures and constants, which cannot
// be read from text, are compared as types and values.
struct service_row {
  std::string name;
  int vector;
  int routine;
  std::string users;
  // Compares all four members; the vector comparison in the test below relies on it.
  bool operator==(const service_row&) const = default;
};

void PrintTo(const service_row& r, std::ostream* os) {
  *os << r.name << " " << r.vector << "/" << r.routine << " " << r.users;
}

TEST(HostInterface, ServiceTableGivesEachServiceItsVectorRoutineAndUsers) {
  // The # operator turns a name and its users into text, such as "zday" and "BOTH". Result and
  // parameters are dropped here; the signature test covers them.
  const std::vector<service_row> rows = {
#define KELV_ROW(name, vector, routine, result, parameters, users) {#name, vector, routine, #users},
      KELV_HOST_SERVICES(KELV_ROW)
#undef KELV_ROW
  };
  const std::vector<service_row> expected = {
      {"xexit", 39, 4, "BOTH"},      {"zfmmiss", 39, 186, "BOTH"},   {"zday", 164, 5, "BOTH"},
      {"zjuldat", 164, 9, "BOTH"},   {"zymdjul", 164, 21, "BOTH"},   {"zwekday", 164, 18, "KELVANOR"},
      {"zwrdmdy", 164, 19, "KELVANOR"}};
  // Vector equality compares length and order too, so an added, missing or moved service fails.
  EXPECT_EQ(rows, expected);
}

TEST(HostInterface, RoutineTypesAreTheSignaturesTheStubsPassOn) {
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // argument. The match is exact: a parameter changed from int32_t to int64_t fails, even though a
  // call would still compile.
  EXPECT_TRUE((std::is_same_v<xexit_routine, void (*)(int32_t, int32_t)>));
  EXPECT_TRUE((std::is_same_v<zfmmiss_routine, int32_t (*)(fmtctx*)>));
  EXPECT_TRUE((std::is_same_v<zday_routine, double (*)(double)>));
  EXPECT_TRUE((std::is_same_v<zjuldat_routine, double (*)(double*, double*, double*, double)>));
  EXPECT_TRUE((std::is_same_v<zymdjul_routine, void (*)(double*, double*, double*, double)>));
  EXPECT_TRUE((std::is_same_v<zwekday_routine, double (*)(double)>));
  EXPECT_TRUE((std::is_same_v<zwrdmdy_routine, void (*)(char*, char*, char*, double, double, double)>));
  EXPECT_TRUE((std::is_same_v<module_control_entry, const image_info* (*)(void*, void*)>));
  EXPECT_TRUE((std::is_same_v<registration_entry, void* (*)(int32_t)>));
  EXPECT_TRUE((std::is_same_v<format_function, int32_t (*)(fmtctx*)>));
  EXPECT_TRUE((std::is_same_v<version_query, int32_t (*)(void*)>));
}

TEST(HostInterface, FrameExportListNamesKindsAndSizes) {
  const std::vector<std::tuple<std::string, std::string, size_t>> rows = {
#define KELV_ROW(name, kind, size) {#name, #kind, size},
      KELV_FRAME_EXPORTS(KELV_ROW)
#undef KELV_ROW
  };
  // Functions carry size 0 and objects their size in bytes. mcn_pcns has 16, room for one
  // descriptor address and the null word that ends the list.
  const std::vector<std::tuple<std::string, std::string, size_t>> expected = {
      {"mcn_main", "Function", 0},           {"himodcn", "Function", 0},
      {"vi_mcn", "Object", 120},             {"mcn_pcns", "Object", 16},
      {"xfmfent", "Function", 0},            {"tkvercn1", "Function", 0},
      {"v_global_gcb_anchor", "Object", 8},  {"v_global_pidb_anchor", "Object", 8},
      {"Exported_TKHandle", "Object", 8}};
  EXPECT_EQ(rows, expected);
}

TEST(HostInterface, ConstantsHoldTheHostsNumbers) {
  EXPECT_EQ(static_cast<uint32_t>(RC_OK), 0u);
  // The error codes have their top bit set and are negative as int32_t: 0x80002027 is -2147475417.
  // The cast to uint32_t allows a comparison with the plain hexadecimal number.
  EXPECT_EQ(static_cast<uint32_t>(RC_WIDTH_LOW), 0x80002027u);
  EXPECT_EQ(static_cast<uint32_t>(RC_WIDTH_HIGH), 0x80002028u);
  EXPECT_EQ(static_cast<uint32_t>(RC_DEC_LOW), 0x80002029u);
  EXPECT_EQ(static_cast<uint32_t>(RC_DEC_HIGH), 0x8000202Au);
  EXPECT_EQ(static_cast<uint32_t>(RC_NUM_OVERFLOW), 0x8000200Du);
  EXPECT_EQ(static_cast<uint32_t>(RC_OUT_OF_RANGE), 0x8001D815u);
  // The casts above hide the constant's own type, so it is checked separately; it must match the
  // int32_t that format functions return.
  EXPECT_TRUE((std::is_same_v<decltype(RC_OUT_OF_RANGE), int32_t>));
  EXPECT_EQ(FMT_VALIDATE, 1);
  EXPECT_EQ(ALLOC_FLAGS, 0x2006u);
  EXPECT_EQ(EXIT_NO_MEMORY, 1016);
  EXPECT_EQ(VERINFO_SIZE, 208u);
  // Months count from 1, so the base is 101 and they take entries 102 to 113. Weekdays follow
  // directly, with base 113 and entries 114 to 120.
  EXPECT_EQ(NAME_MONTH_BASE + 1, 102);
  EXPECT_EQ(NAME_WEEKDAY_BASE + 7, 120);
  // These are byte offsets into the gcb, each a multiple of 8 because the gcb is read in 8-byte
  // words.
  EXPECT_EQ(GCB_TSSVEC, 8);
  EXPECT_EQ(GCB_ALLOCATOR, 80);
  EXPECT_EQ(GCB_TOOLKIT_HANDLE, 656);
  EXPECT_EQ(GCB_WALK_DISABLED, 760);
}

}  // namespace
