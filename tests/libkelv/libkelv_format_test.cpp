// Formatting through the library: every width of both formats against
// strftime, the units, strides, statuses, the missing-value text, values
// in read-only memory, arrays shared by threads, and the calls it refuses.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <limits>
#include <thread>

#include "tests/libkelv/libkelv_fixture.h"

namespace {

using libkelv_test::dtdate_expected;
using libkelv_test::dtwkdatx_expected;
using libkelv_test::kDay;
using libkelv_test::kHostEpochUnix;
using libkelv_test::module_dir;
using libkelv_test::opened_host;

// NaN is the missing value here: it formats as the host's missing-value text with status RC_OK,
// whereas the infinities count as unshowable.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Unix seconds from 1582 to 3999 (where the host calendar and the Gregorian
// one agree), on both sides of both epochs.
const std::vector<double> kUnixDates = {0.0,           -0.5,          1773014400.0 + 43200, -315619200.0,
                                        951782400.0,   -12219292800.0, 64060588799.0,      1790812799.0,
                                        -2208988800.0, 4102444800.0};

// Each test runs on a host opened just for it, so a missing-value text set in one test can't reach
// another. A failed open stops the test in SetUp, with the message the host kept, before its body
// can use a null host.
class Libkelv : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(h_.status, KELV_OK) << h_.message; }
  kelv_host* host() { return h_.host; }

  // n fields of format at width, stride width, with their statuses.
  std::string array(const char* format, int width, kelv_unit unit, const std::vector<double>& values,
                    std::vector<int32_t>* statuses = nullptr, unsigned threads = 1) {
    kelv_format_info info{};
    EXPECT_EQ(kelv_find_format(host(), format, &info), KELV_OK);
    // Width 0 goes to the library unchanged; the default is looked up only to size the buffer and
    // set the stride. For DTDATE that is 7, so three values need 21 bytes.
    const int w = width == 0 ? info.default_width : width;
    // The filler shows up in a comparison wherever the library leaves a byte of a field unwritten.
    // With the stride equal to the width the fields adjoin, so callers compare against plain
    // concatenated text.
    std::string out(values.size() * w, '#');
    std::vector<int32_t> own(values.size(), -1);
    EXPECT_EQ(kelv_format_array(host(), format, width, unit, values.data(), values.size(), out.data(), w,
                                own.data(), threads),
              KELV_OK)
        << kelv_errmsg();
    if (statuses) *statuses = own;
    return out;
  }

  opened_host h_{module_dir()};
};

TEST_F(Libkelv, EveryWidthOfBothFormatsAgreesWithStrftime) {
  std::vector<double> host_seconds;
  // Subtracting a negative epoch moves the zero point back to 1960: Unix 0 becomes 315619200 host
  // seconds, and -315619200 becomes 0. The value -0.5 becomes 315619199.5, which must still fall
  // on 31 December 1969.
  for (double u : kUnixDates) host_seconds.push_back(u - kHostEpochUnix);
  // These are the full width ranges of the two formats, the same bounds the width refusals report.
  // Widening a format means changing the loop, the expected-text helper and those messages
  // together.
  for (int w = 3; w <= 37; ++w) {
    std::string expected;
    for (double u : kUnixDates) expected += dtwkdatx_expected(u, w);
    std::vector<int32_t> statuses;
    EXPECT_EQ(array("DTWKDATX", w, KELV_UNIT_HOST_SECONDS, host_seconds, &statuses), expected) << "width " << w;
    EXPECT_EQ(statuses, std::vector<int32_t>(kUnixDates.size(), RC_OK));
  }
  for (int w = 5; w <= 9; ++w) {
    std::string expected;
    for (double u : kUnixDates) expected += dtdate_expected(u, w);
    EXPECT_EQ(array("DTDATE", w, KELV_UNIT_HOST_SECONDS, host_seconds), expected) << "width " << w;
  }
}

TEST_F(Libkelv, OneValueAtTheDefaultWidth) {
  char field[40];
  std::memset(field, '#', sizeof field);
  int32_t status = -1;
  // The lower-case name must find the format too. The date takes 22 characters, so width 29 puts 7
  // blanks in front.
  ASSERT_EQ(kelv_format(host(), "dtwkdatx", 0, KELV_UNIT_HOST_SECONDS, 0.0, field, 29, &status), KELV_OK);
  // The thirtieth byte must still be the filler: the field gets exactly 29 bytes and no
  // terminating null.
  EXPECT_EQ(std::string(field, 30), "       Friday, 1 January 1960#");
  EXPECT_EQ(status, RC_OK);
  // A field exactly as long as the width is enough, and the status pointer may be null.
  ASSERT_EQ(kelv_format(host(), "DTDATE", 9, KELV_UNIT_UNIX_SECONDS, 1773014400.0, field, 9, nullptr), KELV_OK);
  EXPECT_EQ(std::string(field, 9), "09Mar2026");
}

TEST_F(Libkelv, UnitsCountFromTheirOwnEpochs) {
  // 9 March 2026 12:00 UTC, and the last second of 31 December 1969.
  const struct {
    kelv_unit unit;
    std::vector<double> values;
  } cases[] = {
      {KELV_UNIT_HOST_SECONDS, {2088676800.0, 315619199.0}},
      {KELV_UNIT_DAYS, {24174.5, 3652.9999}},
      {KELV_UNIT_UNIX_SECONDS, {1773057600.0, -1.0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(array("DTWKDATX", 37, c.unit, c.values),
              libkelv_test::pad_left("Monday, 9 March 2026", 37) + libkelv_test::pad_left("Wednesday, 31 December 1969", 37))
        << "unit " << c.unit;
    EXPECT_EQ(array("DTDATE", 9, c.unit, c.values), "09Mar202631Dec1969") << "unit " << c.unit;
  }
}

TEST_F(Libkelv, StatusesForMissingAndUnshowableValues) {
  // The last two values straddle the upper limit: day 6589336 is refused, and day 6589335 is still
  // shown, as 31Dec00. A value that can't be shown fills its field with asterisks and sets its own
  // status; the call as a whole still returns KELV_OK, which array() checks.
  const std::vector<double> values = {kNaN, 1e300, -kInf, -138062.0 * kDay, 6589336.0 * kDay, 6589335.0 * kDay};
  std::vector<int32_t> statuses;
  EXPECT_EQ(array("DTDATE", 7, KELV_UNIT_HOST_SECONDS, values, &statuses),
            "      ." + std::string(4 * 7, '*') + "31Dec00");
  EXPECT_EQ(statuses, (std::vector<int32_t>{RC_OK, RC_OUT_OF_RANGE, RC_OUT_OF_RANGE, RC_OUT_OF_RANGE,
                                            RC_OUT_OF_RANGE, RC_OK}));
  EXPECT_EQ(array("DTWKDATX", 3, KELV_UNIT_DAYS, {kNaN, kInf}, &statuses), "  .***");
  EXPECT_EQ(statuses, (std::vector<int32_t>{RC_OK, RC_OUT_OF_RANGE}));
}

TEST_F(Libkelv, MissingValueTextIsTheHostsChoice) {
  const struct {
    const char* text;  // null: the host's own again
    const char* dtdate7;
    const char* dtwkdatx3;
  } cases[] = {{"NA", "     NA", " NA"}, {"", "       ", "   "}, {"missing", "missing", "mis"}, {nullptr, "      .", "  ."}};
  // The rows run in order on one host, each replacing the text before it, and the null row comes
  // last to show the host's own text return. A short text is set to the right; one too long for
  // the field keeps its first characters, so "missing" at width 3 gives "mis".
  for (const auto& c : cases) {
    ASSERT_EQ(kelv_set_missing(host(), c.text), KELV_OK);
    EXPECT_EQ(array("DTDATE", 7, KELV_UNIT_HOST_SECONDS, {kNaN}), c.dtdate7);
    EXPECT_EQ(array("DTWKDATX", 3, KELV_UNIT_HOST_SECONDS, {kNaN}), c.dtwkdatx3);
  }
  const std::string longest(255, 'm');
  EXPECT_EQ(kelv_set_missing(host(), longest.c_str()), KELV_OK);
  const std::string too_long(256, 'm');
  // A refused text must leave the earlier one in force, which the width 5 field below confirms
  // with five letters of the 255-byte text.
  EXPECT_EQ(kelv_set_missing(host(), too_long.c_str()), KELV_ERR_ARGUMENT);
  EXPECT_STREQ(kelv_errmsg(), "a missing-value text of 256 bytes; it may have at most 255");
  EXPECT_EQ(array("DTDATE", 5, KELV_UNIT_HOST_SECONDS, {kNaN}), "mmmmm") << "the longest text stays";

  // Another host keeps its own text.
  opened_host other(module_dir());
  char field[7];
  ASSERT_EQ(kelv_format(other.host, "DTDATE", 7, KELV_UNIT_HOST_SECONDS, kNaN, field, sizeof field, nullptr), KELV_OK);
  EXPECT_EQ(std::string(field, 7), "      .");
}

TEST_F(Libkelv, StrideLeavesTheGapsAsTheyWere) {
  const std::vector<double> values = {1773014400.0, 0.0, kNaN};
  // Width 9 in a stride of 12 leaves three filler bytes after each field, the last included.
  constexpr size_t kStride = 12;
  std::string out(values.size() * kStride, '#');
  std::vector<int32_t> statuses(3, -1);
  ASSERT_EQ(kelv_format_array(host(), "DTDATE", 9, KELV_UNIT_UNIX_SECONDS, values.data(), values.size(), out.data(),
                              kStride, statuses.data(), 2),
            KELV_OK);
  EXPECT_EQ(out, "09Mar2026###01Jan1970###        .###");
  // Statuses may be left out.
  ASSERT_EQ(kelv_format_array(host(), "DTDATE", 5, KELV_UNIT_UNIX_SECONDS, values.data(), 1, out.data(), kStride,
                              nullptr, 1),
            KELV_OK);
  // The buffer still holds the earlier output. Width 5 rewrites only "09Mar", so the "2026" after
  // it is left from the first call and proves that nothing past the width was touched.
  EXPECT_EQ(out.substr(0, kStride), "09Mar2026###");
}

TEST_F(Libkelv, ValuesMayBeReadOnlyMemory) {
  const long page = sysconf(_SC_PAGESIZE);
  void* block = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(block, MAP_FAILED);
  auto* values = static_cast<double*>(block);
  values[0] = 1773014400.0;
  values[1] = kNaN;
  // The values are stored first, then the page loses write permission. From here a write to the
  // input, even one that puts the old value back, would crash the test.
  ASSERT_EQ(mprotect(block, page, PROT_READ), 0);
  for (const char* format : {"DTDATE", "DTWKDATX"}) {
    // Stride 37 is the widest width, so one buffer size serves both formats at their defaults.
    char out[2 * 37];
    ASSERT_EQ(kelv_format_array(host(), format, 0, KELV_UNIT_UNIX_SECONDS, values, 2, out, 37, nullptr, 2), KELV_OK);
    char one[37];
    ASSERT_EQ(kelv_format(host(), format, 0, KELV_UNIT_UNIX_SECONDS, values[0], one, sizeof one, nullptr), KELV_OK);
    // Only the first field is compared, over the default width: 7 for the six-letter DTDATE, 29
    // for DTWKDATX.
    EXPECT_EQ(std::memcmp(out, one, std::strlen(format) == 6 ? 7 : 29), 0) << format;
  }
  EXPECT_EQ(values[0], 1773014400.0);
  munmap(block, page);
}

TEST_F(Libkelv, RefusesWhatCannotBeFormatted) {
  char field[64];
  const double value = 0;
  kelv_host* h = host();
  // A quarter of the size range times stride 9 overflows. Only one value really exists, so the
  // call must be refused before any element is read.
  const size_t huge = std::numeric_limits<size_t>::max() / 4;
  // The calls are stored as functions and run one at a time in the loop below, because the message
  // must be read before the next failure replaces it.
  const struct {
    kelv_status status;
    std::function<kelv_status()> call;
    const char* message;  // the message, or for a * at its end its start
  } cases[] = {
      {KELV_ERR_WIDTH, [&] { return kelv_format(h, "DTDATE", 4, KELV_UNIT_DAYS, value, field, 64, nullptr); },
       "format DTDATE: width 4 is outside 5 to 9"},
      {KELV_ERR_WIDTH, [&] { return kelv_format(h, "DTWKDATX", 38, KELV_UNIT_DAYS, value, field, 64, nullptr); },
       "format DTWKDATX: width 38 is outside 3 to 37"},
      {KELV_ERR_WIDTH,
       [&] { return kelv_format_array(h, "DTWKDATX", -1, KELV_UNIT_DAYS, &value, 1, field, 64, nullptr, 1); },
       "format DTWKDATX: width -1 is outside 3 to 37"},
      {KELV_ERR_FORMAT, [&] { return kelv_format(h, "DTTIME", 0, KELV_UNIT_DAYS, value, field, 64, nullptr); },
       "unknown format \"DTTIME\"; known formats: DTDATE, DTWKDATX"},
      {KELV_ERR_UNIT,
       [&] { return kelv_format(h, "DTDATE", 0, static_cast<kelv_unit>(3), value, field, 64, nullptr); },
       "unit 3 is not a kelv_unit (0 host seconds, 1 days, 2 Unix seconds)"},
      {KELV_ERR_ARGUMENT, [&] { return kelv_format(h, "DTDATE", 0, KELV_UNIT_DAYS, value, field, 6, nullptr); },
       "a field of 6 bytes cannot hold format DTDATE at width 7"},
      {KELV_ERR_ARGUMENT, [&] { return kelv_format(h, "DTDATE", 0, KELV_UNIT_DAYS, value, nullptr, 64, nullptr); },
       "a field of 0 bytes cannot hold format DTDATE at width 7"},
      {KELV_ERR_ARGUMENT, [&] { return kelv_format(h, nullptr, 0, KELV_UNIT_DAYS, value, field, 64, nullptr); },
       "a null host or format name"},
      {KELV_ERR_ARGUMENT,
       [&] { return kelv_format_array(h, "DTDATE", 9, KELV_UNIT_DAYS, &value, 2, field, 8, nullptr, 1); },
       "a stride of 8 bytes is shorter than format DTDATE's width 9"},
      {KELV_ERR_ARGUMENT,
       [&] { return kelv_format_array(h, "DTDATE", 9, KELV_UNIT_DAYS, nullptr, 2, field, 9, nullptr, 1); },
       "a null array of values or fields"},
      {KELV_ERR_ARGUMENT,
       [&] { return kelv_format_array(h, "DTDATE", 9, KELV_UNIT_DAYS, &value, huge, field, 9, nullptr, 1); },
       "fields of stride 9 exceed the address space"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(), c.status) << c.message;
    EXPECT_NE(std::string(kelv_errmsg()).find(c.message), std::string::npos) << kelv_errmsg();
  }
  // With a count of zero, null arrays and a stride of 0 are accepted, though either would be
  // refused if there were values.
  EXPECT_EQ(kelv_format_array(h, "DTDATE", 9, KELV_UNIT_DAYS, nullptr, 0, nullptr, 0, nullptr, 4), KELV_OK)
      << "no values: nothing to do";
}

TEST_F(Libkelv, EachThreadHasItsOwnMessage) {
  char field[9];
  ASSERT_EQ(kelv_format(host(), "DTDATE", 4, KELV_UNIT_DAYS, 0, field, 9, nullptr), KELV_ERR_WIDTH);
  std::string other;
  std::thread([&] {
    // Read before this thread has failed at anything, so it must be empty although the main thread
    // already has a message. The failure that follows must not replace the main thread's message.
    other = kelv_errmsg();
    EXPECT_EQ(kelv_format(host(), "DTTIME", 0, KELV_UNIT_DAYS, 0, field, 9, nullptr), KELV_ERR_FORMAT);
  }).join();
  EXPECT_EQ(other, "");
  EXPECT_STREQ(kelv_errmsg(), "format DTDATE: width 4 is outside 5 to 9");
}

// ---- threads ---------------------------------------------------------------------------

// Values of every kind: a spread of days, fractions of days, missing and
// unshowable values.
std::vector<double> mixed_values(size_t n) {
  std::vector<double> values(n);
  for (size_t i = 0; i < n; ++i) {
    // The missing test comes first, so index 0 and common multiples of 97 and 89 are NaN. The rest
    // run from -1e9 to about 2.7e9 host seconds, on both sides of 1960; index 1 gives 7919 *
    // 1234.5 - 1e9 = -990223994.5.
    values[i] = i % 97 == 0 ? kNaN : i % 89 == 0 ? 1e300 : static_cast<double>(i * 7919 % 3000000) * 1234.5 - 1e9;
  }
  return values;
}

TEST_F(Libkelv, ThreadsGiveTheBytesOfOneManyThreads) {
  // 20011 divides evenly by none of the thread counts above one, so the shares can't all be equal.
  const std::vector<double> values = mixed_values(20011);
  for (const char* format : {"DTWKDATX", "DTDATE"}) {
    std::vector<int32_t> one_statuses;
    const std::string one = array(format, 0, KELV_UNIT_HOST_SECONDS, values, &one_statuses, 1);
    for (unsigned threads : {0u, 2u, 3u, 8u, 1000u}) {
      std::vector<int32_t> statuses;
      EXPECT_EQ(array(format, 0, KELV_UNIT_HOST_SECONDS, values, &statuses, threads), one) << threads;
      EXPECT_EQ(statuses, one_statuses) << threads;
    }
  }
}

TEST(LibkelvThreads, TwoHostsWithTheirOwnNamesAtOnceManyThreads) {
  opened_host english(module_dir()), dutch(module_dir());
  ASSERT_EQ(english.status, KELV_OK) << english.message;
  ASSERT_EQ(dutch.status, KELV_OK) << dutch.message;
  kelv_names* nl = nullptr;
  ASSERT_EQ(kelv_names_named("nl", &nl), KELV_OK);
  ASSERT_EQ(kelv_set_names(dutch.host, nl), KELV_OK);
  // Freed before any formatting, so the Dutch output below also shows that the host doesn't need
  // the caller's names object afterwards.
  kelv_names_free(nl);
  ASSERT_EQ(kelv_set_missing(dutch.host, "?"), KELV_OK);
  // 9 March 2026 and a missing value, many times over.
  std::vector<double> values;
  for (int i = 0; i < 6000; ++i) values.insert(values.end(), {24174.0, kNaN});
  // The output buffer is local to each call, while the values are shared and only read. A failed
  // ASSERT leaves just this lambda, so the other thread still finishes and both can be joined.
  const auto expect_all = [&](kelv_host* h, const std::string& date, const std::string& missing) {
    std::string out(values.size() * 37, '#');
    for (int round = 0; round < 5; ++round) {
      ASSERT_EQ(kelv_format_array(h, "DTWKDATX", 37, KELV_UNIT_DAYS, values.data(), values.size(), out.data(), 37,
                                  nullptr, 3),
                KELV_OK);
      for (size_t i = 0; i < values.size(); ++i) {
        // Even positions hold the date and odd ones the missing value, so names or a missing text
        // leaking from the other host would show at a definite index.
        ASSERT_EQ(out.substr(i * 37, 37), libkelv_test::pad_left(i % 2 ? missing : date, 37)) << i;
      }
    }
  };
  std::thread a([&] { expect_all(english.host, "Monday, 9 March 2026", "."); });
  std::thread b([&] { expect_all(dutch.host, "maandag, 9 maart 2026", "?"); });
  a.join();
  b.join();
}

}  // namespace
