// Every host service stub, under both its names: it clears its vector's
// state byte, passes the routine identifier in r10 and leaves arguments
// and result untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/gcb_layout.h"
#include "tests/module_fixture.h"
#include "tests/stub_probe.h"

namespace {

using kelv_test::world;

// Puts a probe in the host's routine table and calls the stub that leads to it with every argument
// register in use. The probe records what arrives and answers with results set beforehand. For
// each case the test goes through both modules and both names of the stub, calling it once for an
// integer result and once for a double. The shared probe_record and the vector-state bytes are set
// again before each stub, so nothing from the previous one can pass for a result.
struct stub_case {
  const char* name;
  int vector;
  int routine;
  bool in_kelvamit;
};

// Every service of the host interface's table (its numbers are pinned in
// host_interface_test.cpp); kelvamit carries those that both modules use.
const stub_case kStubs[] = {
#define KELV_STUB_CASE(name, vector, routine, result, parameters, users) \
  {#name, vector, routine, KELV_WHEN_USED_BY(users, BOTH, true) KELV_WHEN_USED_BY(users, KELVANOR, false)},
    KELV_HOST_SERVICES(KELV_STUB_CASE)
#undef KELV_STUB_CASE
};

// Six integer and eight vector arguments, as the probe records them.
using int_probe_call = uint64_t (*)(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, double, double,
                                    double, double, double, double, double, double);
using double_probe_call = double (*)(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, double, double,
                                     double, double, double, double, double, double);

// zday at vector 164, routine 5, gives "_zday_164_5".
std::string alias_of(const stub_case& c) {
  // Appended, not "literal" + std::string: g++ 12 at -O3 warns falsely there (-Wrestrict, GCC bug 105651).
  return std::string("_").append(c.name) + "_" + std::to_string(c.vector) + "_" + std::to_string(c.routine);
}

void PrintTo(const stub_case& c, std::ostream* os) { *os << c.name; }

class HostStubs : public ::testing::TestWithParam<stub_case> {
 protected:
  // Runs even when an ASSERT ends the test early, so the probe does not stay in the shared host's
  // table.
  void TearDown() override { world().host.restore_routines(); }
};

TEST_P(HostStubs, ReachTheirRoutineWithEverythingIntact) {
  const stub_case& c = GetParam();
  host::reference_host& h = world().host;
  h.set_routine(c.vector, c.routine, reinterpret_cast<void*>(&stub_probe));
  uint8_t* state = h.vector_state();
  // Tells the probe where the state bytes are, so it can note the byte's value at the moment of
  // the call; afterwards it would be too late to tell when it was cleared.
  probe_record.vector_state = state;

  for (const host::loaded_module* m : {world().kelvanor.get(), world().kelvamit.get()}) {
    const bool present = m == world().kelvanor.get() || c.in_kelvamit;
    for (const std::string& name : {std::string(c.name), alias_of(c)}) {
      SCOPED_TRACE(m->path() + " " + name);
      void* stub = m->symbol(name.c_str());
      if (!present) {
        EXPECT_EQ(stub, nullptr) << "only the weekday module carries this stub";
        continue;
      }
      ASSERT_NE(stub, nullptr);
      // With all bytes at 0xFF, both the expected clearing of one byte and a stray write of
      // another value show.
      std::memset(state, 0xFF, 256);
      probe_record.calls = 0;
      // The value uses the upper and the lower 32 bits, so a result cut to half its width is
      // noticed.
      probe_record.int_result = 0x0123456789ABCDEFu;
      probe_record.double_result = -2.75;

      // Six integers and eight doubles are exactly what the x86-64 System V convention passes in
      // registers. All values differ, so swapped registers show as well as lost ones.
      const uint64_t result = reinterpret_cast<int_probe_call>(stub)(
          0x1111111111111111u, 0x2222222222222222u, 0x3333333333333333u, 0x4444444444444444u,
          0x5555555555555555u, 0x6666666666666666u, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5);
      EXPECT_EQ(probe_record.calls, 1u);
      EXPECT_EQ(result, 0x0123456789ABCDEFu);
      // The upper half of r10 is the vector and the lower half the routine: 164 and 5 give
      // 0xA400000005.
      EXPECT_EQ(probe_record.r10, (static_cast<uint64_t>(c.vector) << 32) | static_cast<uint64_t>(c.routine));
      const uint64_t expected_ints[6] = {0x1111111111111111u, 0x2222222222222222u, 0x3333333333333333u,
                                         0x4444444444444444u, 0x5555555555555555u, 0x6666666666666666u};
      for (int i = 0; i < 6; ++i) EXPECT_EQ(probe_record.integer_args[i], expected_ints[i]) << "integer arg " << i;
      // The arguments were 1.5 to 8.5 in steps of one, all exact in binary, so plain equality is
      // enough.
      for (int i = 0; i < 8; ++i) EXPECT_EQ(probe_record.vector_args[i], 1.5 + i) << "vector arg " << i;
      EXPECT_EQ(probe_record.state_byte_at_call, 0) << "byte v is cleared before the routine runs";
      for (int v = 0; v < 256; ++v) {
        if (v != c.vector) {
          // ASSERT stops at the first wrong byte instead of reporting up to 255 of them.
          ASSERT_EQ(state[v], 0xFF) << "only byte " << c.vector << " changes, not " << v;
        }
      }

      // A double comes back in a vector register, which the integer call above cannot see, so the
      // stub is called again through a type that returns one.
      const double d = reinterpret_cast<double_probe_call>(stub)(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      EXPECT_EQ(d, -2.75) << "the vector result passes untouched";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryStub, HostStubs, ::testing::ValuesIn(kStubs));

}  // namespace
