// The reference host as a module sees it: the gcb and its routine vectors,
// the routines, the allocator, the walk to the name table, and the loader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "frame/gcb_layout.h"
#include "frame/host_records.h"
#include "host/refhost/host_calendar.h"
#include "host/loader/module_loader.h"
#include "host/refhost/reference_host.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The offset counts bytes, not words. Copying with memcpy reads the eight bytes as an integer
// without needing a uint64_t object at that address; the caller must keep offset + 8 inside the
// block.
uint64_t word(const void* base, size_t offset) {
  uint64_t w;
  std::memcpy(&w, static_cast<const unsigned char*>(base) + offset, sizeof w);
  return w;
}

const void* pointer_word(const void* base, size_t offset) { return reinterpret_cast<const void*>(word(base, offset)); }

// Routine r of vector v, read through the gcb as a module's stub reads it.
template <typename F>
F routine_of(host::reference_host& h, int vector, int routine) {
  // Three loads reach a routine: the gcb gives the table of vectors, the table gives the slots of
  // one vector, and the slot gives the address. Both tables have 8-byte entries, so routine 7 lies
  // at byte 56 of its vector's slots. Neither index is checked here; callers stay within 0 to 255.
  const void* vectors = pointer_word(h.gcb(), GCB_VECTORS);
  const void* slots = pointer_word(vectors, 8 * static_cast<size_t>(vector));
  return reinterpret_cast<F>(word(slots, 8 * static_cast<size_t>(routine)));
}

// Restores the process-wide pieces a test changes.
struct host_test : ::testing::Test {
  // gtest builds a new fixture for each test, so the gcb, the routine slots and the allocator's
  // log start fresh every time.
  host::reference_host h;
  void TearDown() override {
    // The exit handler and the current month names belong to the process, not to h, so a new
    // fixture alone would not reset them. TearDown also runs after a failed ASSERT, which keeps
    // one test's handler or names from reaching the next.
    host::set_exit_handler(nullptr);
    h.use_names(host::english_names());
  }
};

// ---- gcb ------------------------------------------------------------------

TEST_F(host_test, GcbHoldsOnlyTheWordsAModuleReads) {
  ASSERT_EQ(reinterpret_cast<uintptr_t>(h.gcb()) % 8, 0u);
  // These words must be non-zero on a fresh host, the toolkit handle included, even though no
  // handle has been set yet. Every other word must be zero, and that covers GCB_WALK_DISABLED,
  // where a non-zero value would stop the walk to the name table.
  const std::set<size_t> set_words = {GCB_VECTORS, GCB_TSSVEC, GCB_WALK_START, GCB_ALLOCATOR, GCB_TOOLKIT_HANDLE};
  for (size_t offset = 0; offset < GCB_SIZE; offset += 8) {
    if (set_words.count(offset)) {
      EXPECT_NE(word(h.gcb(), offset), 0u) << "gcb word at " << offset;
    } else {
      EXPECT_EQ(word(h.gcb(), offset), 0u) << "gcb word at " << offset;
    }
  }
  EXPECT_EQ(pointer_word(h.gcb(), GCB_TSSVEC), h.vector_state());
  EXPECT_EQ(pointer_word(h.gcb(), GCB_ALLOCATOR), h.allocator().object());
  for (int v = 0; v < 256; ++v) EXPECT_NE(h.vector_state()[v], 0) << "vector-state byte " << v;

  // All eight bytes of this value differ, so a handle cut to 32 bits or stored with its halves
  // swapped would not compare equal.
  h.set_toolkit_handle(0x0123456789ABCDEFu);
  EXPECT_EQ(word(h.gcb(), GCB_TOOLKIT_HANDLE), 0x0123456789ABCDEFu);
  EXPECT_EQ(h.toolkit_handle(), 0x0123456789ABCDEFu);

  // Two hosts alive at once must not share a gcb or an allocator object; otherwise the requests of
  // one would show up in the log of the other.
  host::reference_host other;
  EXPECT_NE(other.gcb(), h.gcb());
  EXPECT_NE(pointer_word(other.gcb(), GCB_ALLOCATOR), pointer_word(h.gcb(), GCB_ALLOCATOR));
}

// Checks the slots as a module reads them against what routine() reports, then the rules for
// replacing a slot and putting it back.
TEST_F(host_test, RoutineVectorsHoldTheHostRoutinesAndNoNullSlot) {
  struct offered {
    int vector, routine;
    void* address;
  };
  // The count of rows matters as well as their contents: the trap count further down is derived
  // from the size of this array, so a routine newly offered by the host needs a row here.
  const offered kOffered[] = {
      {VEC_SYSTEM, RTN_XEXIT, reinterpret_cast<void*>(&host::host_xexit)},
      {VEC_SYSTEM, RTN_ZFMMISS, reinterpret_cast<void*>(&host::host_zfmmiss)},
      {VEC_DATE, RTN_ZDAY, reinterpret_cast<void*>(&host::host_zday)},
      {VEC_DATE, RTN_ZJULDAT, reinterpret_cast<void*>(&host::host_zjuldat)},
      {VEC_DATE, RTN_ZWEKDAY, reinterpret_cast<void*>(&host::host_zwekday)},
      {VEC_DATE, RTN_ZWRDMDY, reinterpret_cast<void*>(&host::host_zwrdmdy)},
      {VEC_DATE, RTN_ZYMDJUL, reinterpret_cast<void*>(&host::host_zymdjul)},
  };
  for (const offered& o : kOffered) {
    EXPECT_EQ(routine_of<void*>(h, o.vector, o.routine), o.address) << o.vector << "/" << o.routine;
  }
  // Every other slot of every vector holds the one trap routine.
  void* const trap = h.routine(VEC_DATE, 0);
  EXPECT_NE(trap, nullptr);
  size_t trapped = 0;
  for (int v = 0; v < 256; ++v) {
    for (int r = 0; r < 256; ++r) {
      void* slot = routine_of<void*>(h, v, r);
      // ASSERT rather than EXPECT, so that a broken table stops at its first bad slot instead of
      // reporting up to 65536 failures.
      ASSERT_EQ(slot, h.routine(v, r));
      ASSERT_NE(slot, nullptr) << v << "/" << r;
      if (slot == trap) ++trapped;
    }
  }
  // With seven routines offered, 65536 - 7 = 65529 slots must hold the trap. An extra routine in
  // some slot, or an offered one that is itself the trap, changes the count.
  EXPECT_EQ(trapped, 256u * 256u - std::size(kOffered));

  // Only the address of probe is used, as a value that no host routine can have; nothing calls it.
  int probe = 0;
  h.set_routine(VEC_DATE, RTN_ZDAY, &probe);
  EXPECT_EQ(routine_of<void*>(h, VEC_DATE, RTN_ZDAY), &probe);
  // Setting null does not store null: it brings back the host's own routine for that slot, so the
  // rule that no slot is null holds.
  h.set_routine(VEC_DATE, RTN_ZDAY, nullptr);
  EXPECT_EQ(routine_of<void*>(h, VEC_DATE, RTN_ZDAY), reinterpret_cast<void*>(&host::host_zday));
  // Slot 7 of VEC_SYSTEM is not offered, so restoring must bring back the trap there and not leave
  // the probe. The two calls after it try one index past the upper end and one below zero.
  h.set_routine(VEC_SYSTEM, 7, &probe);
  h.restore_routines();
  EXPECT_EQ(routine_of<void*>(h, VEC_SYSTEM, 7), trap);
  EXPECT_THROW(h.set_routine(256, 0, &probe), std::out_of_range);
  EXPECT_THROW(h.set_routine(0, -1, &probe), std::out_of_range);
}

// Calls `routine` the way a module's stub does: the routine identifier in r10.
[[noreturn]] void call_as_stub(void* routine, uint64_t routine_id) {
  // The code moves rsp and never puts it back, so control must not come back from the call; hence
  // [[noreturn]] and the unreachable mark. The 128 bytes skipped are the red zone, where the
  // compiler may keep locals that the pushed return address would overwrite. The System V ABI
  // wants rsp on a 16-byte boundary at a call. Listing r10 as clobbered keeps the compiler from
  // placing either input there, where the movq could destroy the routine address.
  asm volatile(
      "subq $128, %%rsp\n\t"  // past the red zone
      "andq $-16, %%rsp\n\t"
      "movq %1, %%r10\n\t"
      "call *%0"
      :
      : "r"(routine), "r"(routine_id)
      : "r10", "memory");
  __builtin_unreachable();
}

// The trap ends the process, so each call runs in a child. The threadsafe style starts the test
// binary anew for it instead of continuing from a fork of the running process.
TEST(HostTrapDeathTest, UnofferedRoutineEndsTheRunNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  host::reference_host h;
  // The identifier carries the vector in its upper 32 bits and the routine in its lower 32.
  // Widening to uint64_t comes before the shift, because shifting a 32-bit int by 32 is undefined.
  // The expected text shows that the trap takes both numbers apart again.
  EXPECT_DEATH(call_as_stub(h.routine(VEC_DATE, 7), (uint64_t{VEC_DATE} << 32) | 7), "routine 7 of vector 164");
  EXPECT_DEATH(call_as_stub(h.routine(VEC_SYSTEM, 200), (uint64_t{VEC_SYSTEM} << 32) | 200),
               "routine 200 of vector 39");
}

// ---- calendar routines -------------------------------------------------------

struct date_case {
  // The input may have a fraction. The weekday counts from 1 for Sunday to 7 for Saturday, so day
  // 0, a Friday, has 6.
  double day_number;
  double year, month, day, weekday;
};

// The fractions pin down rounding: -0.25 must floor to day -1, 1959-12-31, where truncation would
// give day 0. Day 747344 lies past the leap day skipped in 4000: the plain Gregorian count would
// make it 27 February 4006, this calendar makes it the 28th.
const date_case kDates[] = {
    {0, 1960, 1, 1, 6},          {0.999, 1960, 1, 1, 6},      {-0.25, 1959, 12, 31, 5},
    {-138061, 1582, 1, 1, 6},    {6589335.5, 20000, 12, 31, 3}, {14670, 2000, 3, 1, 4},
    {14669, 2000, 2, 29, 3},     {-21977, 1899, 10, 30, 2},    {747344, 4006, 2, 28, 2},
};

TEST_F(host_test, CalendarRoutinesThroughTheVectors) {
  auto zday = routine_of<zday_routine>(h, VEC_DATE, RTN_ZDAY);
  auto zjuldat = routine_of<zjuldat_routine>(h, VEC_DATE, RTN_ZJULDAT);
  auto zymdjul = routine_of<zymdjul_routine>(h, VEC_DATE, RTN_ZYMDJUL);
  auto zwekday = routine_of<zwekday_routine>(h, VEC_DATE, RTN_ZWEKDAY);
  for (const date_case& c : kDates) {
    SCOPED_TRACE(c.day_number);
    // No case expects -1 in any part, so a part that is never written shows up as a mismatch.
    double y = -1, m = -1, d = -1;
    // The routines are used as a pair: zjuldat returns the floored day number, and that result
    // goes into zymdjul, which fills in the three parts. zday and zwekday get the unfloored number
    // and must floor it themselves.
    const double serial = zjuldat(&y, &m, &d, c.day_number);
    EXPECT_EQ(serial, std::floor(c.day_number));
    zymdjul(&y, &m, &d, serial);
    EXPECT_EQ(y, c.year);
    EXPECT_EQ(m, c.month);
    EXPECT_EQ(d, c.day);
    EXPECT_EQ(zday(c.day_number), c.day);
    EXPECT_EQ(zwekday(c.day_number), c.weekday);
  }
}

TEST_F(host_test, CalendarRoutinesAnswerNaNForWhatTheyCannotConvert) {
  auto zday = routine_of<zday_routine>(h, VEC_DATE, RTN_ZDAY);
  auto zjuldat = routine_of<zjuldat_routine>(h, VEC_DATE, RTN_ZJULDAT);
  auto zymdjul = routine_of<zymdjul_routine>(h, VEC_DATE, RTN_ZYMDJUL);
  auto zwekday = routine_of<zwekday_routine>(h, VEC_DATE, RTN_ZWEKDAY);
  const double first = static_cast<double>(host::FIRST_SUPPORTED_DAY);
  const double last = static_cast<double>(host::LAST_SUPPORTED_DAY);
  // The range is tested on the floored value. first - 0.5 floors to first - 1 and is refused,
  // while last + 0.5, in the loop below, floors to last and still converts.
  for (double x : {kNaN, kInf, -kInf, first - 1, first - 0.5, last + 1, 1e300, -1e300}) {
    SCOPED_TRACE(x);
    // Starting from 1 makes sure that the NaNs checked below were written by zymdjul and not
    // merely left alone.
    double y = 1, m = 1, d = 1;
    EXPECT_TRUE(std::isnan(zjuldat(&y, &m, &d, x)));
    EXPECT_TRUE(std::isnan(zday(x)));
    zymdjul(&y, &m, &d, x);
    EXPECT_TRUE(std::isnan(y) && std::isnan(m) && std::isnan(d)) << y << " " << m << " " << d;
  }
  for (double x : {first, last + 0.5}) {
    double y, m, d;
    EXPECT_EQ(zjuldat(&y, &m, &d, x), std::floor(x));
    zymdjul(&y, &m, &d, x);
    EXPECT_FALSE(std::isnan(y));
  }
  // The weekday follows the day count beyond the calendar too.
  EXPECT_TRUE(std::isnan(zwekday(kNaN)));
  EXPECT_TRUE(std::isnan(zwekday(kInf)));
  // These days have no date in the supported calendar, yet their weekday is defined. All are below
  // 2^53 in magnitude, so the conversion to double is exact, and the negative one exercises the
  // remainder of a negative count.
  for (int64_t day : {int64_t{1} << 40, -(int64_t{1} << 40) - 3, int64_t{999999999999}}) {
    EXPECT_EQ(zwekday(static_cast<double>(day)), host::weekday_from_days(day)) << day;
  }
}

// ---- zwrdmdy ----------------------------------------------------------------

// The three buffers of zwrdmdy with guard bytes after each.
struct word_buffers {
  // The routine is handed plain pointers and no sizes, so its limits of 24, 8 and 8 bytes are
  // fixed by agreement. Eight further bytes follow each buffer, and a write that runs over changes
  // them.
  static constexpr char kGuard = '\x5A';
  char month[24 + 8];
  char day[8 + 8];
  char year[8 + 8];
  word_buffers() {
    std::memset(month, kGuard, sizeof month);
    std::memset(day, kGuard, sizeof day);
    std::memset(year, kGuard, sizeof year);
  }
  bool guards_intact() const {
    // Looks only at the bytes from the usable size to the end of the array; what lies before them
    // is the routine's to fill.
    auto intact = [](const char* p, size_t from, size_t to) {
      for (size_t i = from; i < to; ++i) {
        if (p[i] != kGuard) return false;
      }
      return true;
    };
    return intact(month, 24, sizeof month) && intact(day, 8, sizeof day) && intact(year, 8, sizeof year);
  }
};

// The texts are what each buffer must hold up to its NUL; an empty string means that the routine
// still ends the buffer but has no word to give.
struct words_case {
  double month, day, year;
  const char* month_text;
  const char* day_text;
  const char* year_text;
};

// Fractions are dropped, so month 2.5 reads as 2, February. Months outside 1 to 12 give an empty
// word without affecting day and year. The year has room for seven characters and a NUL: 9999999
// fits, but -9999999 needs eight characters for its sign and digits and so comes out empty, not
// cut short.
const words_case kWords[] = {
    {3, 9, 2026, "March", "9", "2026"},
    {12, 31, 20000, "December", "31", "20000"},
    {1, 1, 1582, "January", "1", "1582"},
    {9, 30, -44, "September", "30", "-44"},
    {0, 0, 0, "", "0", "0"},
    {13, 1, 1, "", "1", "1"},
    {-1, 1, 1, "", "1", "1"},
    {kNaN, kNaN, kNaN, "", "", ""},
    {2.5, 7.9, 1999.9, "February", "7", "1999"},
    {1, 1, 9999999, "January", "1", "9999999"},
    {1, 1, 10000000, "January", "1", ""},  // eight digits and the NUL do not fit
    {1, 1, -9999999, "January", "1", ""},
    {1, 1, kInf, "January", "1", ""},
};

TEST_F(host_test, WordsForMonthDayAndYearStayInTheirBuffers) {
  auto zwrdmdy = routine_of<zwrdmdy_routine>(h, VEC_DATE, RTN_ZWRDMDY);
  for (const words_case& c : kWords) {
    SCOPED_TRACE(std::to_string(c.month) + " " + std::to_string(c.day) + " " + std::to_string(c.year));
    word_buffers b;
    zwrdmdy(b.month, b.day, b.year, c.month, c.day, c.year);
    EXPECT_STREQ(b.month, c.month_text);
    EXPECT_STREQ(b.day, c.day_text);
    EXPECT_STREQ(b.year, c.year_text);
    EXPECT_TRUE(b.guards_intact());
  }
}

// All twelve months get the same word, so a test need not care which month it asks for. The
// weekdays stay English.
host::name_set names_with_months(const std::string& month) {
  host::name_set s = host::english_names();
  s.id = "test";
  for (std::string& m : s.months) m = month;
  return s;
}

// host_zwrdmdy has no parameter that names a host, so the month words are shared by the whole
// process and the latest use_names decides them, whichever host made the call.
TEST_F(host_test, MonthWordsComeFromTheHostThatLastChoseNames) {
  word_buffers b;
  host::host_zwrdmdy(b.month, b.day, b.year, 3, 1, 2000);
  EXPECT_STREQ(b.month, "March");

  host::reference_host other;
  other.use_names(host::dutch_names());
  host::host_zwrdmdy(b.month, b.day, b.year, 3, 1, 2000);
  EXPECT_STREQ(b.month, "maart");

  {
    // The inner block ends the host's life before the routine runs again, so the routine must not
    // depend on storage that dies with that host.
    host::reference_host short_lived;
    short_lived.use_names(names_with_months("Mo"));
  }
  host::host_zwrdmdy(b.month, b.day, b.year, 3, 1, 2000);
  EXPECT_STREQ(b.month, "Mo") << "the names outlive the host that chose them";

  // A month name longer than the buffer keeps its first 23 bytes.
  h.use_names(names_with_months(std::string(255, 'x')));
  // 23 bytes and the NUL fill the 24-byte buffer exactly; the guards show that the remaining 232
  // bytes of the name went nowhere.
  word_buffers long_name;
  host::host_zwrdmdy(long_name.month, long_name.day, long_name.year, 5, 1, 2000);
  EXPECT_EQ(std::string(long_name.month), std::string(23, 'x'));
  EXPECT_TRUE(long_name.guards_intact());
}

// ---- zfmmiss and xexit --------------------------------------------------------

struct missing_case {
  int32_t width;
  const char* text;  // what the field holds afterwards; '#' is unwritten
  int32_t outlen;
};

// A width of zero or less writes nothing and leaves outlen at the -5 the test put there. A
// positive width pads with blanks so that the dot is the last character, and outlen becomes the
// width.
const missing_case kMissing[] = {
    {1, ".", 1}, {2, " .", 2}, {7, "      .", 7}, {37, "                                    .", 37},
    {0, "", -5}, {-3, "", -5},
};

TEST_F(host_test, MissingValueIsADotAtTheRightOfTheField) {
  auto zfmmiss = routine_of<zfmmiss_routine>(h, VEC_SYSTEM, RTN_ZFMMISS);
  host::reset_missing_value_stats();
  uint64_t calls = 0;
  for (const missing_case& c : kMissing) {
    SCOPED_TRACE(c.width);
    // The output starts at byte 4, leaving '#' on both sides: four before it and, for the widest
    // field of 37, seven after it. The comparison below covers all 48 bytes, so a write outside
    // the field is caught in either direction.
    std::string field(48, '#');
    double value = kNaN;
    fmtctx ctx{};
    ctx.width = c.width;
    // Gives each case a different decimals value, so last_decimals can only match if this very
    // call was recorded; width 7, for example, must leave 107.
    ctx.decimals = c.width + 100;
    ctx.value = &value;
    ctx.out = field.data() + 4;
    ctx.outlen = -5;
    EXPECT_EQ(zfmmiss(&ctx), RC_OK);
    const std::string expected = "####" + std::string(c.text) + std::string(44 - std::strlen(c.text), '#');
    EXPECT_EQ(field, expected);
    EXPECT_EQ(ctx.outlen, c.outlen);
    const host::missing_value_calls stats = host::missing_value_stats();
    // Calls with no room to write count too: the expected number goes up for widths 0 and -3 as
    // well.
    EXPECT_EQ(stats.calls, ++calls);
    EXPECT_EQ(stats.last_decimals, c.width + 100);
  }
  host::reset_missing_value_stats();
  EXPECT_EQ(host::missing_value_stats().calls, 0u);
}

TEST_F(host_test, MissingValueCallsAreCountedFromManyThreads) {
  host::reset_missing_value_stats();
  constexpr int kThreads = 8, kCalls = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread has its own field and context, so the call statistics are the only thing shared.
    // An increment that is not atomic would lose counts and miss the expected 8 * 2000 = 16000.
    threads.emplace_back([] {
      char field[9];
      double value = kNaN;
      for (int i = 0; i < kCalls; ++i) {
        fmtctx ctx{};
        ctx.width = 9;
        ctx.value = &value;
        ctx.out = field;
        host::host_zfmmiss(&ctx);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(host::missing_value_stats().calls, uint64_t{kThreads} * kCalls);
}

// A call in a host's scope writes that host's text and is not counted;
// once the scope has ended, the next call is.
TEST_F(host_test, MissingValueCallsInAHostScopeAreNotCounted) {
  host::reference_host own;
  const std::string text = "NA";
  own.set_missing_text(&text);
  host::reset_missing_value_stats();
  char field[5];
  double value = kNaN;
  fmtctx ctx{};
  ctx.width = 5;
  ctx.decimals = 3;
  ctx.value = &value;
  ctx.out = field;
  {
    // The scope needs a name: an unnamed temporary would be destroyed at the end of its own
    // statement, before the call it is meant to cover.
    const host::calling_host_scope scope(own.calling_context());
    EXPECT_EQ(host::host_zfmmiss(&ctx), RC_OK);
  }
  EXPECT_EQ(std::string(field, 5), "   NA");
  EXPECT_EQ(host::missing_value_stats().calls, 0u);
  EXPECT_EQ(host::host_zfmmiss(&ctx), RC_OK);
  // The same context now gives the default dot, so the host's text ended with the scope and was
  // not kept in ctx.
  EXPECT_EQ(std::string(field, 5), "    .");
  EXPECT_EQ(host::missing_value_stats().calls, 1u);
  EXPECT_EQ(host::missing_value_stats().last_decimals, 3);
}

// The handler is a plain function pointer and cannot capture anything, so it records into a
// global. Each call adds two entries, the code and then the second argument.
std::vector<int32_t> g_exits;
void record_exit(int32_t code, int32_t zero) {
  g_exits.push_back(code);
  g_exits.push_back(zero);
}

TEST_F(host_test, ExitHandlerRecordsAndReturns) {
  g_exits.clear();
  host::set_exit_handler(&record_exit);
  routine_of<xexit_routine>(h, VEC_SYSTEM, RTN_XEXIT)(EXIT_NO_MEMORY, 0);
  // This second call is reached only because xexit returns once a handler has returned. A caller
  // of xexit therefore cannot count on it to end the run while a handler is set.
  routine_of<xexit_routine>(h, VEC_SYSTEM, RTN_XEXIT)(3, 0);
  EXPECT_EQ(g_exits, (std::vector<int32_t>{1016, 0, 3, 0}));
}

TEST(HostExitDeathTest, DefaultExitNamesTheCodeAndEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A process status keeps only the low 8 bits of the code: 1016 is 3 * 256 + 248, so the parent
  // sees 248. The full code survives only in the message, which is why both are checked.
  EXPECT_EXIT(host::host_xexit(EXIT_NO_MEMORY, 0), ::testing::ExitedWithCode(EXIT_NO_MEMORY & 0xFF),
              "exit code 1016 \\(the host refused memory\\)");
  EXPECT_EXIT(host::host_xexit(9, 0), ::testing::ExitedWithCode(9), "exit code 9");
}

// ---- allocator ----------------------------------------------------------------

TEST_F(host_test, AllocatorRecordsEveryRequestAndCanRefuse) {
  // The object is reached through the gcb, as a module reaches it, and is passed to its own
  // function pointer as the first argument. The const_cast only undoes the const that pointer_word
  // adds.
  auto* object = static_cast<host_allocator*>(const_cast<void*>(pointer_word(h.gcb(), GCB_ALLOCATOR)));
  host::recording_allocator& a = h.allocator();

  auto* block = static_cast<unsigned char*>(object->allocate(object, 16, ALLOC_FLAGS));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
  // A new block arrives filled with a known byte, not zeroed, so code that relies on zeroed memory
  // shows up.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(block[i], host::FRESH_BLOCK_BYTE);
  std::memset(block, 0, 16);  // the block is the module's to write
  EXPECT_NE(object->allocate(object, 0, 7), nullptr) << "a zero-byte request gets a block of its own";

  a.refuse(true);
  EXPECT_EQ(object->allocate(object, 24, ALLOC_FLAGS), nullptr);
  a.refuse(false);
  // The size is 2^64 - 8, so adding as little as 8 to it wraps to zero. The allocator must refuse
  // it rather than hand out a small block after such a wrap.
  EXPECT_EQ(object->allocate(object, ~uint64_t{0} - 7, ALLOC_FLAGS), nullptr) << "no block can be that large";

  // The log keeps call order and includes requests that got no block: the refused 24 bytes and the
  // impossible size both appear. Since seen is a separate vector, clearing the log afterwards does
  // not touch it.
  const std::vector<host::allocation_request> seen = a.requests();
  ASSERT_EQ(seen.size(), 4u);
  const host::allocation_request expected[] = {{16, ALLOC_FLAGS}, {0, 7}, {24, ALLOC_FLAGS}, {~uint64_t{0} - 7, ALLOC_FLAGS}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(seen[i].size, expected[i].size) << i;
    EXPECT_EQ(seen[i].flags, expected[i].flags) << i;
  }
  a.clear_requests();
  EXPECT_TRUE(a.requests().empty());
}

TEST_F(host_test, AllocatorServesManyThreads) {
  host_allocator* object = h.allocator().object();
  constexpr int kThreads = 8, kBlocks = 200;
  // The outer vector gets its full size before the threads start, and each thread appends only to
  // its own element, so the test needs no lock of its own and only the allocator is contended.
  std::vector<std::vector<void*>> blocks(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kBlocks; ++i) blocks[static_cast<size_t>(t)].push_back(object->allocate(object, 32, ALLOC_FLAGS));
    });
  }
  for (std::thread& t : threads) t.join();
  // The set drops duplicates, so reaching 8 * 200 = 1600 entries proves that no block was handed
  // out twice. The log must hold the same number, with no request lost between threads.
  std::set<void*> distinct;
  for (const auto& per_thread : blocks) {
    for (void* b : per_thread) {
      ASSERT_NE(b, nullptr);
      distinct.insert(b);
    }
  }
  EXPECT_EQ(distinct.size(), size_t{kThreads} * kBlocks);
  EXPECT_EQ(h.allocator().requests().size(), size_t{kThreads} * kBlocks);
}

// ---- name table -------------------------------------------------------------

// The module's walk from the gcb to the name table, step by step; counts
// the nodes it visits.
const uint8_t* const* walk_to_table(void* gcb, int* nodes = nullptr) {
  // The count is reset before the disabled check, so a walk that never starts reports 0 nodes and
  // not the result of an earlier walk.
  if (nodes != nullptr) *nodes = 0;
  if (word(gcb, GCB_WALK_DISABLED) != 0) return nullptr;
  const void* b2 = pointer_word(pointer_word(gcb, GCB_WALK_START), WALK_B1_TO_B2);
  // The for statement has no step of its own: link moves on at the end of the body, and is read
  // from the node, not from the link before it. The walk ends at a null link or at a link without
  // a node.
  for (const void* link = pointer_word(b2, WALK_B2_TO_FIRST); link != nullptr;) {
    const void* node = pointer_word(link, WALK_LINK_TO_NODE);
    if (node == nullptr) break;
    if (nodes != nullptr) ++*nodes;
    // Three loads lead from a node to its table. Only the last result is tested, so a node without
    // a table must still have valid A and B pointers; a null table means go on to the next node.
    const void* table = pointer_word(pointer_word(pointer_word(node, WALK_NODE_TO_A), WALK_A_TO_B), WALK_B_TO_TABLE);
    if (table != nullptr) return static_cast<const uint8_t* const*>(table);
    link = pointer_word(node, WALK_NODE_NEXT);
  }
  return nullptr;
}

// An entry is one length byte followed by the text, with no NUL needed: "March" is a byte 5 and
// five letters. Building the string from that length keeps embedded NULs and limits a name to 255
// bytes.
std::string entry_text(const uint8_t* entry) { return std::string(reinterpret_cast<const char*>(entry) + 1, entry[0]); }

void expect_table_holds(const uint8_t* const* table, const host::name_set& names) {
  ASSERT_NE(table, nullptr);
  // Month numbers start at 1 both here and in the table, while names.months starts at 0, hence m -
  // 1. Weekdays follow the same pattern from their own base.
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(entry_text(table[NAME_MONTH_BASE + m]), names.months[m - 1]) << "month " << m;
  for (int w = 1; w <= 7; ++w) {
    EXPECT_EQ(entry_text(table[NAME_WEEKDAY_BASE + w]), names.weekdays[w - 1]) << "weekday " << w;
  }
  // Entries that hold no name still address an empty one.
  for (int k = 0; k <= NAME_MONTH_BASE; ++k) {
    // An index without a name must still be readable: the pointer is not null and the length byte
    // is 0, so a reader gets an empty text instead of following a null pointer.
    ASSERT_NE(table[k], nullptr) << k;
    EXPECT_EQ(table[k][0], 0) << k;
  }
}

TEST_F(host_test, WalkFindsTheTablePastTheFirstNode) {
  // Two nodes are expected because the first one has no table. This makes the walk prove that it
  // passes over such a node instead of giving up there.
  int nodes = 0;
  const uint8_t* const* table = walk_to_table(h.gcb(), &nodes);
  EXPECT_EQ(nodes, 2) << "the first node's chain ends in null";
  expect_table_holds(table, host::english_names());
  EXPECT_EQ(entry_text(table[NAME_MONTH_BASE + 3]), "March");
  EXPECT_EQ(entry_text(table[NAME_WEEKDAY_BASE + 1]), "Sunday");

  h.use_names(host::dutch_names());
  expect_table_holds(walk_to_table(h.gcb()), host::dutch_names());
  EXPECT_EQ(h.names().id, "nl");

  // Removing the table keeps the nodes: the walk still visits both and then finds nothing.
  // Disabling, further down, stops it before the first node, and enabling it again finds the table
  // without another use_names.
  h.remove_name_table();
  EXPECT_EQ(walk_to_table(h.gcb(), &nodes), nullptr);
  EXPECT_EQ(nodes, 2);
  h.use_names(host::english_names());
  expect_table_holds(walk_to_table(h.gcb()), host::english_names());

  h.disable_walk(true);
  EXPECT_NE(word(h.gcb(), GCB_WALK_DISABLED), 0u);
  EXPECT_EQ(walk_to_table(h.gcb()), nullptr);
  h.disable_walk(false);
  EXPECT_EQ(word(h.gcb(), GCB_WALK_DISABLED), 0u);
  EXPECT_NE(walk_to_table(h.gcb()), nullptr);
}

// Names are data of any content, so the cases sit at the limits of the length byte: 0, 255 and
// more than 255. The explicit lengths given to std::string keep the NULs; without the 5,
// "a\0b\n\x80" would end after the "a".
TEST_F(host_test, HostileNamesReachTheTableByteForByte) {
  host::name_set hostile = host::english_names();
  hostile.months[0] = "";
  hostile.months[1] = std::string(255, '\xFF');
  hostile.months[2] = std::string(300, 'L');  // keeps 255 bytes
  hostile.months[3] = std::string("a\0b\n\x80", 5);
  hostile.weekdays[0] = std::string(24, 'W');
  hostile.weekdays[6] = std::string(1, '\0');
  h.use_names(hostile);
  const uint8_t* const* table = walk_to_table(h.gcb());
  ASSERT_NE(table, nullptr);
  // Only the name of 300 bytes differs between what was given and what the table holds. names()
  // still returns all 300 bytes, so the cut is made for the table and not in the stored set.
  host::name_set expected = hostile;
  expected.months[2].resize(255);
  expect_table_holds(table, expected);
  EXPECT_EQ(h.names().months[2].size(), 300u) << "names() returns the set as given";
}

TEST(NameSets, BuiltInSetsByIdentifier) {
  // Pointers are compared, not contents: a lookup must return the built-in set itself, and an
  // unknown identifier gives null, not a default set.
  EXPECT_EQ(host::find_name_set("en"), &host::english_names());
  EXPECT_EQ(host::find_name_set("nl"), &host::dutch_names());
  EXPECT_EQ(host::find_name_set("xx"), nullptr);
  EXPECT_EQ(host::name_set_ids(), (std::vector<std::string>{"en", "nl"}));
  EXPECT_EQ(host::dutch_names().months[0], "januari");
  EXPECT_EQ(host::dutch_names().months[11], "december");
  EXPECT_EQ(host::dutch_names().weekdays[0], "zondag");
  EXPECT_EQ(host::dutch_names().weekdays[6], "zaterdag");
  for (const host::name_set* s : {&host::english_names(), &host::dutch_names()}) {
    std::vector<std::string> all(s->months.begin(), s->months.end());
    all.insert(all.end(), s->weekdays.begin(), s->weekdays.end());
    for (const std::string& n : all) {
      EXPECT_FALSE(n.empty());
      // With the signed char of x86, bytes from 0x80 up are negative, so ch > 0 rejects them along
      // with NUL.
      for (char ch : n) EXPECT_TRUE(ch > 0 && ch < 0x7F) << "ASCII only: " << n;
    }
  }
}

// ---- loader -----------------------------------------------------------------

std::string fixture(const char* variant) { return std::string(KELV_LOADER_FIXTURE_DIR) + "/loader_fixture_" + variant + ".so"; }

// The variant selects a fixture library by its file name; the reason is a part of the message, not
// the whole of it.
struct loader_error_case {
  const char* variant;
  const char* reason;
};

const loader_error_case kLoaderErrors[] = {
    {"no_control_entry", "no module control entry mcn_main"},
    {"bad_marker", "lacks the marker \"KAV_Image_Information=\""},
    {"bad_magic", "wrong magic number"},
    {"no_descriptor", "lists no entry descriptor"},
    {"no_entry", "entry descriptor fixtures has no registration entry"},
    {"no_list", "registration entry fixtures answered no format list"},
    {"no_formats", "registration entry fixtures registers 0 formats"},
    {"no_functions", "registration entry fixtures answered no format functions"},
    {"null_function", "format SECOND of registration entry fixtures has no function"},
};

// gtest finds this by argument-dependent lookup. Without it a failing case would be printed as the
// raw bytes of the struct, which say nothing about the variant.
void PrintTo(const loader_error_case& c, std::ostream* os) { *os << c.variant; }

class LoaderErrors : public ::testing::TestWithParam<loader_error_case> {};

TEST_P(LoaderErrors, NameTheFileAndTheReason) {
  host::reference_host h;
  const std::string path = fixture(GetParam().variant);
  // Loading a file that does not exist fails too, so this check first tells an unbuilt fixture
  // apart from a wrong message.
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  const host::load_result r = host::load_module(path, h);
  // A failed load returns no module and says why in the error, which must name the file as well as
  // the fault.
  EXPECT_EQ(r.module, nullptr);
  EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
  EXPECT_NE(r.error.find(GetParam().reason), std::string::npos) << r.error;
}

INSTANTIATE_TEST_SUITE_P(EveryFault, LoaderErrors, ::testing::ValuesIn(kLoaderErrors));

TEST(Loader, FilesThatAreNoSharedLibrary) {
  host::reference_host h;
  const std::string text_file = ::testing::TempDir() + "/not_a_module.so";
  // The stream is a temporary that is destroyed at the end of this statement, so the text is
  // flushed and the file closed before the loader opens it.
  std::ofstream(text_file) << "just text, no ELF header\n";
  const std::string missing = ::testing::TempDir() + "/no_such_module.so";
  const std::pair<std::string, std::string> cases[] = {
      {text_file, text_file + " is not a module: not an ELF file"},
      {missing, "cannot open " + missing + ": No such file or directory"},
  };
  for (const auto& [path, message] : cases) {
    const host::load_result r = host::load_module(path, h);
    EXPECT_EQ(r.module, nullptr);
    EXPECT_EQ(r.error, message);
  }
}

TEST(Loader, RegistersTheFormatsOfASoundModule) {
  host::reference_host h;
  // An arbitrary marker that the test only compares and never dereferences.
  void* const pidb = reinterpret_cast<void*>(0x5EED);
  // r is declared after h and so is destroyed first, while the host whose allocator served the
  // registration still exists.
  host::load_result r = host::load_module(fixture("good"), h, pidb);
  ASSERT_NE(r.module, nullptr) << r.error;
  const host::loaded_module& m = *r.module;

  EXPECT_EQ(m.path(), fixture("good"));
  ASSERT_NE(m.image(), nullptr);
  EXPECT_EQ(m.image()->magic, IMAGE_INFO_MAGIC);
  // symbol() gives the address of the module's variable, so one dereference reads the value that
  // the module stored in it.
  EXPECT_EQ(*static_cast<void* const*>(m.symbol("fixture_pidb")), pidb) << "mcn_main got the second anchor";
  ASSERT_NE(m.descriptor(), nullptr);
  // The name is taken as exactly eight bytes, which needs no terminating NUL in the descriptor.
  EXPECT_EQ(std::string(m.descriptor()->entry_name, 8), "fixtures");
  EXPECT_EQ(m.entry(), m.descriptor()->entry);

  ASSERT_EQ(m.formats().size(), 2u);
  const host::format_entry& f = m.formats()[0];
  EXPECT_EQ(f.name, "FIXTURE");
  EXPECT_EQ(f.min_width, 2);
  EXPECT_EQ(f.max_width, 12);
  EXPECT_EQ(f.default_width, 7);
  EXPECT_EQ(f.item->item_kind, FMTITEM_KIND);
  EXPECT_EQ(m.formats()[1].name, "SECOND");
  // The result points into formats() itself and not to a copy, so it is valid no longer than the
  // module's list.
  EXPECT_EQ(m.find_format("SECOND"), &m.formats()[1]);
  EXPECT_EQ(m.find_format("THIRD"), nullptr);

  // The field has room for the five characters and no NUL, so it is compared by length.
  char field[5];
  fmtctx ctx{};
  ctx.width = 5;
  ctx.out = field;
  EXPECT_EQ(f.function(&ctx), RC_OK);
  EXPECT_EQ(std::string(field, 5), "FFFFF");

  // Both registration blocks came from this host's allocator.
  const std::vector<host::allocation_request> seen = h.allocator().requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].size, 16u);
  EXPECT_EQ(seen[1].size, 24u);
  EXPECT_EQ(seen[0].flags, ALLOC_FLAGS);

  // symbol() finds what the module defines, not what its libraries do.
  EXPECT_NE(m.symbol("mcn_main"), nullptr);
  EXPECT_EQ(m.symbol("malloc"), nullptr);
  EXPECT_EQ(m.symbol("no_such_symbol"), nullptr);
}

// The real modules, once they are built.
TEST(Loader, RegistersBothModules) {
  struct module_case {
    const char* file;
    const char* entry;
    const char* format;
    int16_t min, max, def;
  };
  const module_case kModules[] = {{"kelvanor.so", "kelvanor", "DTWKDATX", 3, 37, 29},
                                  {"kelvamit.so", "kelvamit", "DTDATE", 5, 9, 7}};
  for (const module_case& c : kModules) {
    const std::string path = host::build_module_dir() + "/" + c.file;
    // GTEST_SKIP returns from the whole test, so if the first module is missing the second is not
    // tried either.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not built";
    // A new host for each module starts with an empty request log, so the two requests checked
    // below can only come from this module.
    host::reference_host h;
    host::load_result r = host::load_module(path, h);
    ASSERT_NE(r.module, nullptr) << r.error;
    EXPECT_EQ(std::string(r.module->descriptor()->entry_name, 8), c.entry);
    EXPECT_EQ(r.module->entry(), r.module->symbol(c.entry));
    ASSERT_EQ(r.module->formats().size(), 1u);
    const host::format_entry& f = r.module->formats()[0];
    EXPECT_EQ(f.name, c.format);
    EXPECT_EQ(f.min_width, c.min);
    EXPECT_EQ(f.max_width, c.max);
    EXPECT_EQ(f.default_width, c.def);
    const std::vector<host::allocation_request> seen = h.allocator().requests();
    // Each module registers one format and asks for 16 bytes twice, whereas the fixture with two
    // formats asks for 16 and then 24.
    ASSERT_EQ(seen.size(), 2u);
    for (const host::allocation_request& q : seen) {
      EXPECT_EQ(q.size, 16u);
      EXPECT_EQ(q.flags, ALLOC_FLAGS);
    }
  }
}

}  // namespace
