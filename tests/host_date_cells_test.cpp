// The host's calendar routines get the year, month and day cells as three
// consecutive doubles, zymdjul the same three as zjuldat, from every
// function of both modules that asks for a date, on every road.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/fmtctx.h"
#include "frame/gcb_layout.h"
#include "host/refhost/host_calendar.h"
#include "tests/module_fixture.h"

namespace {

using kelv_test::world;

// Checks that date functions hand the calendar routines three neighbouring double cells, and hand
// both routines the same three. The fixture puts recording wrappers into the host's routine table;
// a wrapper notes the addresses it gets and then calls the real routine, so the function under
// test still produces its normal result. A test clears both recordings, makes one call and then
// expects exactly one entry in each. The recordings are globals because a routine is a plain
// function pointer and cannot carry state.
struct cell_call {
  const double* year;
  const double* month;
  const double* day;
};
std::vector<cell_call> g_juldat_cells, g_ymdjul_cells;

// Keeps the addresses only. The cells may be locals of the calling function and gone once it
// returns, so the shared check compares these pointers and does not read through them.
double recording_zjuldat(double* y, double* m, double* d, double day_number) {
  g_juldat_cells.push_back({y, m, d});
  return host::host_zjuldat(y, m, d, day_number);
}
void recording_zymdjul(double* y, double* m, double* d, double serial) {
  g_ymdjul_cells.push_back({y, m, d});
  host::host_zymdjul(y, m, d, serial);
}

using format_fn = int32_t (*)(fmtctx*);
using cymd_fn = int32_t (*)(double*, double*, double*, double);

// One call and the text it must give. Width, decimals and flags choose the path through the
// function, so rows for the same function differ in those.
struct road {
  const char* module;  // "kelvanor" or "kelvamit"
  const char* function;
  double value;        // days, or seconds for the format functions
  int32_t width, decimals;
  uint8_t flags;
  const char* text;    // what the reference host's answers show
};

// The format functions that take seconds get kDay * 86400 + 1 = 1454630401, one second past
// midnight of this day.
constexpr double kDay = 16836.0;  // Saturday 4 February 2006
// Each text fills its width, with blanks on the left where needed: "Saturday, 4 February 2006" has
// 25 characters, so width 29 puts four blanks before it.
const road kRoads[] = {
    {"kelvamit", "zfmdtda", kDay * 86400 + 1, 7, 0, FMT_VALIDATE, "04Feb06"},
    {"kelvamit", "zfmdtda", kDay * 86400 + 1, 9, 0, FMT_VALIDATE, "04Feb2006"},
    {"kelvamit", "zfmdtda", kDay * 86400 + 1, 7, 2, 0, "04Feb06"},
    {"kelvamit", "zfmdtda", kDay * 86400 + 1, 11, 0, 0, "04-Feb-2006"},
    {"kelvamit", "zfmdate", kDay, 8, 0, FMT_VALIDATE, " 04Feb06"},
    {"kelvamit", "zfmmony", kDay, 7, 0, FMT_VALIDATE, "Feb2006"},
    {"kelvanor", "zfmdate", kDay, 10, 0, FMT_VALIDATE, " 04Feb2006"},
    {"kelvanor", "zfmmony", kDay, 5, 0, FMT_VALIDATE, "Feb06"},
    {"kelvanor", "zfmdtwk", kDay * 86400 + 1, 29, 0, FMT_VALIDATE, "    Saturday, 4 February 2006"},
    {"kelvanor", "zfmdtwk", kDay * 86400 + 1, 8, 3, 0, "     Sat"},
    {"kelvanor", "zfmwkdx", kDay, 17, 0, FMT_VALIDATE, "  Sat, 4 Feb 2006"},
    {"kelvanor", "zfmwkdt", kDay, 29, 0, FMT_VALIDATE, "   Saturday, February 4, 2006"},
};

const host::loaded_module& module_named(const std::string& name) {
  return name == "kelvanor" ? *world().kelvanor : *world().kelvamit;
}

class HostDateCells : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stubs look a routine up in the host's table when they are called, so modules that are
    // already loaded reach the wrappers too.
    world().host.set_routine(VEC_DATE, RTN_ZJULDAT, reinterpret_cast<void*>(&recording_zjuldat));
    world().host.set_routine(VEC_DATE, RTN_ZYMDJUL, reinterpret_cast<void*>(&recording_zymdjul));
    g_juldat_cells.clear();
    g_ymdjul_cells.clear();
  }
  kelv_test::host_restorer restorer_;

  static void expect_one_run_of_consecutive_cells() {
    // The sizes are asserted before element 0 is used. A failure here leaves only this helper, and
    // the caller's loop goes on to its next row.
    ASSERT_EQ(g_juldat_cells.size(), 1u);
    ASSERT_EQ(g_ymdjul_cells.size(), 1u);
    const cell_call& j = g_juldat_cells[0];
    EXPECT_EQ(j.month, j.year + 1) << "the month cell follows the year cell";
    // Pointer steps count in doubles: year + 1 is 8 bytes on and year + 2 is 16.
    EXPECT_EQ(j.day, j.year + 2) << "the day cell follows the month cell";
    const cell_call& y = g_ymdjul_cells[0];
    EXPECT_TRUE(y.year == j.year && y.month == j.month && y.day == j.day) << "zymdjul gets zjuldat's cells";
  }
};

TEST_F(HostDateCells, EveryRoadPassesThreeConsecutiveCells) {
  for (const road& r : kRoads) {
    SCOPED_TRACE(std::string(r.module) + " " + r.function + " width " + std::to_string(r.width) + " decimals " +
                 std::to_string(r.decimals));
    const auto f = module_named(r.module).function<format_fn>(r.function);
    ASSERT_NE(f, nullptr);
    // Without clearing per row, the second row would find two recorded calls and fail the size
    // check.
    g_juldat_cells.clear();
    g_ymdjul_cells.clear();
    const kelv_test::call_outcome o = kelv_test::call_checked(f, r.value, r.width, r.decimals, r.flags);
    EXPECT_EQ(o.status, RC_OK);
    EXPECT_FIELD(o.text, r.text);
    expect_one_run_of_consecutive_cells();
  }
}

// zfmcymd hands on the caller's own three addresses, whatever they are.
TEST_F(HostDateCells, ZfmcymdPassesTheCallersAddressesOn) {
  for (const char* module : {"kelvanor", "kelvamit"}) {
    SCOPED_TRACE(module);
    const auto zfmcymd = module_named(module).function<cymd_fn>("zfmcymd");
    ASSERT_NE(zfmcymd, nullptr);
    g_juldat_cells.clear();
    g_ymdjul_cells.clear();
    // An array makes the caller's own cells consecutive, so the shared check holds here as well.
    double cells[3] = {};
    EXPECT_EQ(zfmcymd(&cells[0], &cells[1], &cells[2], kDay), 1);
    expect_one_run_of_consecutive_cells();
    // Together with the check for consecutive cells this fixes all three addresses.
    EXPECT_EQ(g_juldat_cells[0].year, &cells[0]);
    EXPECT_EQ(cells[0], 2006.0);
    EXPECT_EQ(cells[1], 2.0);
    EXPECT_EQ(cells[2], 4.0);
  }
}

}  // namespace
