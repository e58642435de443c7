// The field text utilities as the modules export them: exact bytes,
// nothing written outside the field, the 64-bit range of wzclchr.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/fmtctx.h"
#include "tests/module_fixture.h"

namespace {

using kelv_test::guarded_field;
using kelv_test::visible;
using kelv_test::world;

using vzmp_fn = void (*)(const char*, int32_t, char*, int32_t);
using wzclchr_fn = int32_t (*)(int64_t, char*, int32_t);
using wzstjls_fn = void (*)(char*, int32_t, int32_t, int32_t*, int32_t*);
using wzstlen_fn = int32_t (*)(const char*);
using wzstpos_fn = int32_t (*)(const char*, int32_t, int32_t);

template <typename T>
T kelvanor_function(const char* name) {
  T f = world().kelvanor->function<T>(name);
  EXPECT_NE(f, nullptr) << name << " is not exported by kelvanor.so";
  return f;
}

// A guarded field that starts with `text` instead of unwritten bytes.
guarded_field field_with(const std::string& text) {
  guarded_field f(static_cast<int>(text.size()));
  if (!text.empty()) std::memcpy(f.out(), text.data(), text.size());
  return f;
}

// ---- vzmp -----------------------------------------------------------------

struct vzmp_case {
  std::string source;
  int32_t source_len;
  int32_t dest_len;
  std::string expected;  // the dest_len bytes afterwards ("" for <= 0)
};

const vzmp_case kVzmpCases[] = {
    {"abc", 3, 5, "abc  "},
    {"abcdef", 6, 4, "abcd"},
    {"abc", 3, 3, "abc"},
    {"", 0, 3, "   "},
    {"xyz", 0, 3, "   "},     // length 0: nothing is taken from the source
    {"abc", -2, 3, "   "},    // a negative source length acts as 0
    {"abc", 3, 0, ""},        // nothing written
    {"abc", 3, -4, ""},       // a negative destination length acts as 0
    {std::string("a\0b", 3), 3, 4, std::string("a\0b ", 4)},  // NUL is an ordinary byte
};

TEST(Vzmp, CopiesThenPadsWithinTheDestination) {
  const auto vzmp = kelvanor_function<vzmp_fn>("vzmp");
  ASSERT_NE(vzmp, nullptr);
  for (const vzmp_case& c : kVzmpCases) {
    SCOPED_TRACE("source '" + c.source + "' (" + std::to_string(c.source_len) + ") into " +
                 std::to_string(c.dest_len));
    guarded_field dest(c.dest_len);
    vzmp(c.source.data(), c.source_len, dest.out(), c.dest_len);
    EXPECT_FIELD(dest.text(), c.expected);
    EXPECT_TRUE(dest.guards_intact());
  }
}

TEST(Vzmp, ZeroSourceLengthNeverReadsTheSource) {
  const auto vzmp = kelvanor_function<vzmp_fn>("vzmp");
  ASSERT_NE(vzmp, nullptr);
  guarded_field dest(4);
  vzmp(nullptr, 0, dest.out(), 4);
  EXPECT_EQ(dest.text(), "    ");
  EXPECT_TRUE(dest.guards_intact());
}

TEST(Vzmp, OverlappingCopyActsAsIfTheSourceWereSetAsideFirst) {
  const auto vzmp = kelvanor_function<vzmp_fn>("vzmp");
  ASSERT_NE(vzmp, nullptr);
  struct overlap_case {
    int source_at, source_len, dest_at, dest_len;
    const char* expected;
  };
  const overlap_case cases[] = {
      {0, 6, 1, 7, "aabcdef "},  // destination one further on
      {1, 7, 0, 7, "bcdef gg"},  // destination one before: the last byte stays as it was
      {2, 3, 0, 6, "cde    g"},  // destination longer, padding runs over the source
  };
  for (const overlap_case& c : cases) {
    SCOPED_TRACE(c.expected);
    guarded_field buffer = field_with("abcdef g");
    vzmp(buffer.out() + c.source_at, c.source_len, buffer.out() + c.dest_at, c.dest_len);
    EXPECT_FIELD(buffer.text(), c.expected);
    EXPECT_TRUE(buffer.guards_intact());
  }
}

// ---- wzclchr --------------------------------------------------------------

struct wzclchr_case {
  int64_t value;
  int32_t width;
  const char* expected;
  int32_t status;
};

constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

const wzclchr_case kWzclchrCases[] = {
    {0, 1, "0", RC_OK},
    {0, 3, "  0", RC_OK},
    {7, 2, " 7", RC_OK},
    {-5, 2, "-5", RC_OK},
    {-5, 1, "*", RC_NUM_OVERFLOW},
    {-5, 3, " -5", RC_OK},
    {99, 2, "99", RC_OK},
    {100, 2, "**", RC_NUM_OVERFLOW},
    {10, 2, "10", RC_OK},
    {10, 1, "*", RC_NUM_OVERFLOW},
    {-9, 2, "-9", RC_OK},
    {-10, 3, "-10", RC_OK},
    {-10, 2, "**", RC_NUM_OVERFLOW},
    {-999, 4, "-999", RC_OK},
    {-1000, 4, "****", RC_NUM_OVERFLOW},
    {2005, 4, "2005", RC_OK},
    {123, 4, " 123", RC_OK},
    {20000, 4, "****", RC_NUM_OVERFLOW},
    {1234567890, 12, "  1234567890", RC_OK},
    {kMax64, 19, "9223372036854775807", RC_OK},
    {kMax64, 18, "******************", RC_NUM_OVERFLOW},
    {kMin64, 20, "-9223372036854775808", RC_OK},
    {kMin64, 21, " -9223372036854775808", RC_OK},
    {kMin64, 19, "*******************", RC_NUM_OVERFLOW},
};

TEST(Wzclchr, WritesExactlyWidthBytesRightAligned) {
  // Both modules carry wzclchr.
  for (const host::loaded_module* m : {world().kelvanor.get(), world().kelvamit.get()}) {
    const auto wzclchr = m->function<wzclchr_fn>("wzclchr");
    ASSERT_NE(wzclchr, nullptr) << m->path();
    for (const wzclchr_case& c : kWzclchrCases) {
      SCOPED_TRACE(m->path() + ": " + std::to_string(c.value) + " in " + std::to_string(c.width));
      guarded_field f(c.width);
      EXPECT_EQ(wzclchr(c.value, f.out(), c.width), c.status);
      EXPECT_FIELD(f.text(), c.expected);
      EXPECT_TRUE(f.guards_intact());
    }
  }
}

TEST(Wzclchr, WidthBelowOneOverflowsWithoutWriting) {
  const auto wzclchr = world().kelvamit->function<wzclchr_fn>("wzclchr");
  ASSERT_NE(wzclchr, nullptr);
  for (int32_t width : {0, -1, std::numeric_limits<int32_t>::min()}) {
    SCOPED_TRACE(width);
    guarded_field f(0);
    EXPECT_EQ(wzclchr(5, f.out(), width), RC_NUM_OVERFLOW);
    EXPECT_TRUE(f.guards_intact());
  }
}

// Every value with up to 4 digits, each sign, against an independent
// formatter, in the widths the layouts use and one more.
TEST(Wzclchr, AgreesWithSnprintfAroundTheLayoutWidths) {
  const auto wzclchr = world().kelvamit->function<wzclchr_fn>("wzclchr");
  ASSERT_NE(wzclchr, nullptr);
  for (int32_t width = 1; width <= 5; ++width) {
    for (int64_t v = -10000; v <= 10000; ++v) {
      char expected[16];
      const int n = std::snprintf(expected, sizeof expected, "%*lld", static_cast<int>(width),
                                  static_cast<long long>(v));
      const bool fits = n <= width;
      guarded_field f(width);
      const int32_t status = wzclchr(v, f.out(), width);
      const std::string want = fits ? std::string(expected) : std::string(static_cast<size_t>(width), '*');
      if (status != (fits ? RC_OK : RC_NUM_OVERFLOW) || f.text() != want || !f.guards_intact()) {
        ADD_FAILURE() << v << " in " << width << ": '" << f.text() << "', want '" << want << "'";
        return;
      }
    }
  }
}

// ---- wzstjls --------------------------------------------------------------

struct wzstjls_case {
  std::string field;
  int32_t mode;
  std::string expected;
  int32_t text_len;
  int32_t text_start;
};

const wzstjls_case kWzstjlsCases[] = {
    {"  ab    ", 'L', "ab      ", 2, 0},
    {"  ab    ", 'l', "ab      ", 2, 0},
    {"  ab    ", 'R', "      ab", 2, 6},
    {"  ab    ", 'r', "      ab", 2, 6},
    {"  ab    ", 'C', "   ab   ", 2, 3},
    {"  ab    ", 'c', "   ab   ", 2, 3},
    {"  ab    ", 'X', "  ab    ", 2, 2},
    {"  ab    ", 0, "  ab    ", 2, 2},
    {"  ab    ", 'L' + 256, "  ab    ", 2, 2},  // the whole code counts, not its low byte
    {"ab     ", 'C', "  ab   ", 2, 2},         // the odd blank goes to the right
    {"a b  ", 'R', "  a b", 3, 2},             // inner blanks stay
    {"     a b", 'L', "a b     ", 3, 0},
    {"  abcdef", 'L', "abcdef  ", 6, 0},       // move overlaps the old text
    {"abcdef  ", 'R', "  abcdef", 6, 2},
    {"abcdefgh", 'C', "abcdefgh", 8, 0},       // nothing to move
    {"x", 'R', "x", 1, 0},
    {"\tab ", 'R', " \tab", 3, 1},             // only 0x20 is a blank
    {std::string("\0 ", 2), 'R', std::string(" \0", 2), 1, 1},  // NUL is text
    {"        ", 'C', "        ", 0, 0},       // all blanks: nothing changes
    {"        ", 'R', "        ", 0, 0},
    {"", 'L', "", 0, 0},
};

TEST(Wzstjls, JustifiesTheTextAndReportsItsLengthAndStart) {
  const auto wzstjls = kelvanor_function<wzstjls_fn>("wzstjls");
  ASSERT_NE(wzstjls, nullptr);
  for (const wzstjls_case& c : kWzstjlsCases) {
    // Appended, not "literal" + std::string: g++ 12 at -O3 warns falsely there (-Wrestrict, GCC bug 105651).
    SCOPED_TRACE(std::string("'").append(visible(c.field)) + "' mode " + std::to_string(c.mode));
    guarded_field f = field_with(c.field);
    int32_t text_len = -99, text_start = -99;
    wzstjls(f.out(), static_cast<int32_t>(c.field.size()), c.mode, &text_len, &text_start);
    EXPECT_FIELD(f.text(), c.expected);
    EXPECT_EQ(text_len, c.text_len);
    EXPECT_EQ(text_start, c.text_start);
    EXPECT_TRUE(f.guards_intact());

    // Null result addresses: the same field, nothing written elsewhere.
    guarded_field g = field_with(c.field);
    wzstjls(g.out(), static_cast<int32_t>(c.field.size()), c.mode, nullptr, nullptr);
    EXPECT_EQ(g.text(), f.text());
    EXPECT_TRUE(g.guards_intact());
  }
}

TEST(Wzstjls, NegativeLengthActsLikeZero) {
  const auto wzstjls = kelvanor_function<wzstjls_fn>("wzstjls");
  ASSERT_NE(wzstjls, nullptr);
  guarded_field f(0);
  int32_t text_len = -99, text_start = -99;
  wzstjls(f.out(), -5, 'R', &text_len, &text_start);
  EXPECT_EQ(text_len, 0);
  EXPECT_EQ(text_start, 0);
  EXPECT_TRUE(f.guards_intact());
}

// Every placement of a text of every length in a field of 9, in every mode,
// against the justification computed from the blank counts.
TEST(Wzstjls, EveryPlacementMatchesTheBlankCounts) {
  const auto wzstjls = kelvanor_function<wzstjls_fn>("wzstjls");
  ASSERT_NE(wzstjls, nullptr);
  constexpr int n = 9;
  for (int len = 1; len <= n; ++len) {
    for (int at = 0; at + len <= n; ++at) {
      std::string text = std::string("a b c d e").substr(0, static_cast<size_t>(len));
      text.back() = 'z';  // the text ends in a non-blank
      text.front() = 'q';
      std::string field(n, ' ');
      field.replace(static_cast<size_t>(at), static_cast<size_t>(len), text);
      for (int mode : {'L', 'R', 'C', '?'}) {
        const int blanks = n - len;
        const int start = mode == 'L' ? 0 : mode == 'R' ? blanks : mode == 'C' ? blanks / 2 : at;
        std::string expected(n, ' ');
        expected.replace(static_cast<size_t>(start), static_cast<size_t>(len), text);
        guarded_field f = field_with(field);
        int32_t text_len = -1, text_start = -1;
        wzstjls(f.out(), n, mode, &text_len, &text_start);
        EXPECT_FIELD(f.text(), expected) << "'" << visible(field) << "' mode " << char(mode);
        EXPECT_EQ(text_len, len);
        EXPECT_EQ(text_start, start);
        EXPECT_TRUE(f.guards_intact());
      }
    }
  }
}

// ---- wzstlen and wzstpos ----------------------------------------------------

TEST(Wzstlen, CountsBytesBeforeTheFirstNul) {
  const auto wzstlen = kelvanor_function<wzstlen_fn>("wzstlen");
  ASSERT_NE(wzstlen, nullptr);
  EXPECT_EQ(wzstlen(nullptr), 0);
  EXPECT_EQ(wzstlen(""), 0);
  EXPECT_EQ(wzstlen("March"), 5);
  EXPECT_EQ(wzstlen("ab\0cd"), 2);
  EXPECT_EQ(wzstlen("\xE9t\xE9"), 3);  // 8-bit bytes count like any other
}

// A text of more than INT32_MAX bytes: 2 GiB of one shared 1 MiB block of
// 'x' mapped again and again, then a page whose first byte ends the text.
// Takes 1 MiB of memory and a few thousand mappings, not 2 GiB.
class long_text {
 public:
  static constexpr size_t kBlock = size_t{1} << 20;
  static constexpr size_t kBlocks = size_t{1} << 11;  // 2^31 bytes before the NUL

  long_text() {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_ = kBlocks * kBlock + page;
    void* base = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return;
    base_ = static_cast<char*>(base);
    const int fd = memfd_create("kelv_long_text", 0);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(kBlock)) != 0) return;
    void* block = mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (block == MAP_FAILED) return;
    std::memset(block, 'x', kBlock);
    munmap(block, kBlock);
    for (size_t i = 0; i < kBlocks; ++i) {
      if (mmap(base_ + i * kBlock, kBlock, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED) return;
    }
    close(fd);
    char* last = base_ + kBlocks * kBlock;
    if (mprotect(last, page, PROT_READ | PROT_WRITE) != 0) return;
    last[0] = '\0';
    ready_ = true;
  }
  ~long_text() {
    if (base_ != nullptr) munmap(base_, size_);
  }
  const char* text() const { return ready_ ? base_ : nullptr; }

 private:
  char* base_ = nullptr;
  size_t size_ = 0;
  bool ready_ = false;
};

TEST(Wzstlen, ALengthBeyondInt32IsTheLargestInt32) {
  const auto wzstlen = kelvanor_function<wzstlen_fn>("wzstlen");
  ASSERT_NE(wzstlen, nullptr);
  const long_text t;
  ASSERT_NE(t.text(), nullptr) << "cannot map the 2 GiB text";
  ASSERT_EQ(std::strlen(t.text()), size_t{1} << 31);
  EXPECT_EQ(wzstlen(t.text()), INT32_MAX);
  EXPECT_EQ(wzstlen(t.text() + 1), INT32_MAX) << "exactly INT32_MAX bytes";
  EXPECT_EQ(wzstlen(t.text() + 2), INT32_MAX - 1);
}

struct wzstpos_case {
  std::string field;
  int32_t len;
  int32_t ch;
  int32_t expected;
};

const wzstpos_case kWzstposCases[] = {
    {"ab,d,", 5, ',', 2},
    {"ab,d,", 2, ',', -1},
    {"ab,d,", 0, ',', -1},
    {"ab,d,", -3, ',', -1},
    {std::string("a\0,", 3), 3, ',', 2},       // a NUL does not stop the search
    {std::string("a\0,", 3), 3, 0, 1},         // and can itself be found
    {"ab,d,", 5, ',' + 256, 2},                // only the low 8 bits count
    {"ab,d,", 5, ',' - 256, 2},
    {"x\xE9y", 3, 0xE9, 1},                    // compared as unsigned bytes
    {"x\xE9y", 3, -23, 1},                     // -23 & 0xFF == 0xE9
    {"abc", 3, 'z', -1},
    {"abc", 3, 'c', 2},
};

TEST(Wzstpos, FindsTheFirstMatchWithinTheCount) {
  const auto wzstpos = kelvanor_function<wzstpos_fn>("wzstpos");
  ASSERT_NE(wzstpos, nullptr);
  for (const wzstpos_case& c : kWzstposCases) {
    SCOPED_TRACE(std::string("'").append(visible(c.field)) + "' len " + std::to_string(c.len) + " ch " + std::to_string(c.ch));
    guarded_field f = field_with(c.field);
    EXPECT_EQ(wzstpos(f.out(), c.len, c.ch), c.expected);
  }
  EXPECT_EQ(wzstpos(nullptr, 5, ','), -1);
}

}  // namespace
