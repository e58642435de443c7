// fmthost run as a user runs it: the built binary in a child process, its
// standard input, output, error and exit status compared with known fields
// and messages.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/loader/module_loader.h"
#include "tests/run_program.h"

namespace {

namespace fs = std::filesystem;

struct run_result {
  int status;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A scratch directory per test process, removed at the end.
const fs::path& scratch() {
  static const fs::path dir = [] {
    char pattern[] = "/tmp/fmthost_test.XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    return fs::path(made);
  }();
  static const struct remover {
    ~remover() { fs::remove_all(dir); }
  } remove_at_exit;
  return dir;
}

fs::path write_file(const std::string& name, const std::string& bytes) {
  const fs::path path = scratch() / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Where a run's standard input comes from and its output goes to, when
// not from the input text and to a pipe.
struct io_paths {
  std::string input_path;      // in place of the input text
  std::string output_path;     // in place of a pipe; out is then not read
  bool output_closed = false;  // no standard output at all
};

// Runs fmthost with args and options as they are.
run_result run_with(const std::vector<std::string>& args, const kelv_test::run_options& options) {
  std::vector<std::string> argv = {FMTHOST_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  const kelv_test::program_run r = kelv_test::run_program(argv, options);
  return {r.status, r.out, r.err};
}

// Runs fmthost with args, input on standard input, and the environment
// of this process with KELV_MODULE_PATH replaced by module_path (unset
// when empty).
run_result run(const std::vector<std::string>& args, const std::string& input = "",
               const std::string& module_path = "", const io_paths& io = {}) {
  kelv_test::run_options options;
  options.input = input;
  options.input_path = io.input_path;
  options.output_path = io.output_path;
  options.output_closed = io.output_closed;
  options.env["KELV_MODULE_PATH"] =
      module_path.empty() ? std::nullopt : std::optional<std::string>(module_path);
  return run_with(args, options);
}

std::string module_file(const char* name) { return host::build_module_dir() + "/" + name; }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// 2026-03-09, a Monday, in seconds from the host's day 0.
constexpr const char* kMonday9March2026 = "2088633600";

// ---- format -----------------------------------------------------------------

struct format_case {
  std::vector<std::string> args;
  std::string out;
};
void PrintTo(const format_case& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << a << ' ';
}

class FormatCommand : public ::testing::TestWithParam<format_case> {};

TEST_P(FormatCommand, WritesTheKnownField) {
  std::vector<std::string> args = {"format"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const run_result r = run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, GetParam().out);
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Values, FormatCommand,
    ::testing::Values(
        // The default width, from the item; every kind of VALUE for one day.
        format_case{{"DTWKDATX", "2026-03-09", "2026-03-09T23:59:59", kMonday9March2026, "2088719999.5"},
                    "         Monday, 9 March 2026\n         Monday, 9 March 2026\n"
                        "         Monday, 9 March 2026\n         Monday, 9 March 2026\n"},
        format_case{{"-w", "17", "DTWKDATX", "2026-03-09"}, "  Mon, 9 Mar 2026\n"},
        format_case{{"-w8", "dtwkdatx", "2026-03-09"}, "     Mon\n"},
        format_case{{"DTDATE", "2026-02-04", "2026-03-09T14:30:00"}, "04Feb26\n09Mar26\n"},
        format_case{{"--width=9", "DTDATE", "2026-03-09"}, "09Mar2026\n"},
        // Negative and fractional seconds fall on the day floor(x / 86400).
        format_case{{"DTDATE", "-1", "-86400", "-86400.5", "0", "86399.9"},
                    "31Dec59\n31Dec59\n30Dec59\n01Jan60\n01Jan60\n"},
        // Outside the host's day range the field is stars, which is no error.
        format_case{{"DTDATE", "-11928470401", "569318630400"}, "*******\n*******\n"},
        // The name set decides every name.
        format_case{{"--names", "en", "-w", "37", "DTWKDATX", "1960-01-01"},
                    "               Friday, 1 January 1960\n"},
        format_case{{"--names", "nl", "DTWKDATX", "2026-03-09"}, "        maandag, 9 maart 2026\n"},
        // The first and last day shown, five-digit years, and the host's
        // calendar: 4000 is no leap year, so 9999-12-31 is a Wednesday.
        format_case{{"DTWKDATX", "1582-01-01", "4000-02-28", "4000-03-01", "9999-12-31", "10000-01-01",
                     "20000-12-31T23:59:59.5"},
                    "       Friday, 1 January 1582\n     Monday, 28 February 4000\n"
                    "        Tuesday, 1 March 4000\n  Wednesday, 31 December 9999\n"
                    "    Thursday, 1 January 10000\n   Tuesday, 31 December 20000\n"},
        // The days just outside them are stars, as the same seconds are.
        format_case{{"DTDATE", "1581-12-31T23:59:59", "20001-01-01", "-11928470400", "569318630399"},
                    "*******\n*******\n01Jan82\n31Dec00\n"},
        // A sign in front of seconds; Unix seconds are 315619200 fewer.
        format_case{{"DTDATE", "+86400", "+0", "-0", "315619200", "+1.5e5", "-.5"},
                    "02Jan60\n01Jan60\n01Jan60\n01Jan70\n02Jan60\n31Dec59\n"},
        // Whole seconds read as the same number written with an exponent.
        format_case{{"DTDATE", "-11928470401", "-1.1928470401e10", "569318630399", "5.69318630399e11",
                     "569318630400", "5.693186304e11", "999999999999999", "1000000000000000"},
                    "*******\n*******\n31Dec00\n31Dec00\n*******\n*******\n*******\n*******\n"},
        // A width with a sign; the missing value is the host's text.
        format_case{{"-w", "+5", "DTDATE", "2026-03-09", "."}, "09Mar\n    .\n"},
        format_case{{"DTWKDATX", "."}, "                            .\n"},
        // Date-times after a T or a blank, in UTC or moved to it by Z or an
        // offset ahead of UTC; a minute's offset can cross midnight, and into
        // the days outside the range.
        format_case{{"DTDATE", "2026-03-09 23:59:59", "2026-03-09T23:30:00-01:00", "2026-03-09T00:30:00+01:00",
                     "2026-03-09T00:00:00Z", "2026-03-09 23:59:59.5Z", "2026-03-09 00:00:00.5-00:01",
                     "2026-03-09T00:00:00+00:01", "1582-01-01T00:30:00+01:00", "20000-12-31T23:30:00-01:00",
                     "10000-01-01 00:00:00-00:00"},
                    "09Mar26\n10Mar26\n08Mar26\n09Mar26\n09Mar26\n09Mar26\n08Mar26\n*******\n*******\n01Jan00\n"},
        // Unix seconds after '@', with a sign, a fraction or an exponent.
        format_case{{"DTDATE", "@0", "@-1", "@-0.5", "@+86400", "@1773100799.5", "@1773100800", "@1e9"},
                    "01Jan70\n31Dec69\n31Dec69\n02Jan70\n09Mar26\n10Mar26\n09Sep01\n"},
        // A value is on the day its text names, however long its fraction:
        // the double nearest 23:59:59.9999999 is the next day's first one.
        format_case{{"DTDATE", "2026-03-09T23:59:59.9999999", "2026-03-09 23:59:59.999999999Z",
                     "2026-03-09T22:59:59.99999999-01:00", "2026-03-10T00:59:59.9999999+01:00", "2088719999.9999999",
                     "2.08871999999999999e9", "@1773100799.99999999", "-0.00000000001",
                     "20000-12-31T23:59:59.99999999", "569318630399.999999999",
                     "2026-03-10T00:00:00.0000001"},
                    "09Mar26\n09Mar26\n09Mar26\n09Mar26\n09Mar26\n09Mar26\n09Mar26\n31Dec59\n31Dec00\n31Dec00\n"
                    "10Mar26\n"},
        format_case{{"--unix", "DTDATE", "1773100799.99999999", "1773014399.9999999999"}, "09Mar26\n08Mar26\n"},
        // --as-written: the date written in a date-time with an offset.
        format_case{{"--as-written", "DTDATE", "2026-03-09T23:30:00-05:00", "2026-03-09T00:30:00+01:00",
                     "2026-03-09T23:59:59.9999999-12:00", "2026-03-09T12:00:00Z", "@1773100800"},
                    "09Mar26\n09Mar26\n09Mar26\n09Mar26\n10Mar26\n"},
        // --unix reads plain numbers as Unix seconds and leaves every other
        // form as it is.
        format_case{{"--unix", "DTDATE", "0", "-0.5", "1773014400", "1.7731008e9", "2026-03-09", "@0"},
                    "01Jan70\n31Dec69\n09Mar26\n10Mar26\n09Mar26\n01Jan70\n"}));

TEST(FormatCommand, StreamsStandardInputInOrder) {
  // Enough lines that input and output cross many buffer boundaries; each
  // field compared with the C library's for the same Unix day (the host's
  // calendar is Gregorian over these years, and C's %b is English).
  constexpr int kDays = 30000;
  constexpr int64_t kFirstDay = -200;
  constexpr int64_t kUnixEpochInHostSeconds = 315619200;
  std::string input, expected;
  for (int i = 0; i < kDays; ++i) {
    const int64_t seconds = (kFirstDay + i) * 86400 + (i % 86400);
    input += std::to_string(seconds) + (i % 3 == 0 ? "\r\n" : "\n");
    const time_t unix_seconds = static_cast<time_t>(seconds - kUnixEpochInHostSeconds);
    struct tm tm;
    char field[16];
    ASSERT_TRUE(gmtime_r(&unix_seconds, &tm));
    ASSERT_EQ(std::strftime(field, sizeof field, "%d%b%y\n", &tm), 8u);
    expected += field;
  }
  const run_result r = run({"format", "DTDATE"}, input);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out == expected) << "first lines: " << r.out.substr(0, 64);
}

// ---- bad input -------------------------------------------------------------------

struct bad_line_case {
  std::string line;
  std::string message;  // part of the message after the line number and text
};
void PrintTo(const bad_line_case& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class BadInput : public ::testing::TestWithParam<bad_line_case> {};

TEST_P(BadInput, KeepsItsLineAndIsReported) {
  const std::string input = "2026-03-09\n" + GetParam().line + "\n2026-02-04\n";
  const run_result r = run({"format", "DTDATE"}, input);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "09Mar26\n???????\n04Feb26\n");
  EXPECT_TRUE(contains(r.err, "line 2: \"" + GetParam().line + "\": " + GetParam().message)) << r.err;
  EXPECT_TRUE(r.err.ends_with("\nfmthost: 1 error: 1 bad value\n")) << r.err;

  const run_result dropped = run({"format", "--drop-bad-lines", "DTDATE"}, input);
  EXPECT_EQ(dropped.status, 1);
  EXPECT_EQ(dropped.out, "09Mar26\n04Feb26\n");
  EXPECT_EQ(dropped.err, r.err);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadInput,
    ::testing::Values(bad_line_case{"2026-13-01", "month 13 is not in 1..12"},
                      bad_line_case{"2026-00-10", "month 0 is not in 1..12"},
                      bad_line_case{"2026-02-29", "day 29 is not in 1..28 for 2026-02"},
                      bad_line_case{"2026-04-31", "day 31 is not in 1..30"},
                      bad_line_case{"2026-03-09T24:00:00", "hour 24 is not in 0..23"},
                      bad_line_case{"2026-03-09T12:60:00", "minute 60 is not in 0..59"},
                      bad_line_case{"2026-03-09T12:00:60", "second 60 is not in 0..59"},
                      bad_line_case{"2026-03-09T12:00", "not a date-time"},
                      bad_line_case{"2026-3-9", "not a date"},
                      bad_line_case{"tomorrow", "not a number of seconds"},
                      bad_line_case{"12abc", "not a number of seconds"},
                      bad_line_case{"1e999", "the number is too large"},
                      bad_line_case{"1e-999", "the number is too small: nearer 0 than the smallest double"},
                      bad_line_case{"-0.1e-330", "the number is too small"},
                      bad_line_case{"@1e999", "the number is too large"},
                      bad_line_case{"@", "not a number of Unix seconds after '@'"},
                      bad_line_case{"@2026-03-09", "not a number of Unix seconds after '@'"},
                      bad_line_case{"@@1", "not a number of Unix seconds after '@'"},
                      bad_line_case{"@nan", "not a finite number of Unix seconds after '@'"},
                      bad_line_case{"NOW", "not a number of seconds"},
                      bad_line_case{"now now", "not a number of seconds"},
                      bad_line_case{"2026-03-09T10:00:00+24:00", "offset hour 24 is not in 0..23"},
                      bad_line_case{"2026-03-09T10:00:00-01:60", "offset minute 60 is not in 0..59"},
                      bad_line_case{"2026-03-09T10:00:00+0100", "not a date-time"},
                      bad_line_case{"2026-03-09T10:00:00+01", "not a date-time"},
                      bad_line_case{"2026-03-09T10:00:00Zx", "not a date-time"},
                      bad_line_case{"2026-03-09T10:00:00Z+01:00", "not a date-time"},
                      bad_line_case{"2026-03-09t10:00:00", "not a date-time"},
                      bad_line_case{"2026-03-09  10:00:00", "not a date-time"},
                      bad_line_case{"2026-03-09 10:00", "not a date-time"},
                      bad_line_case{"2026-03-09 24:00:00", "hour 24 is not in 0..23"},
                      bad_line_case{"4000-02-29", "day 29 is not in 1..28 for 4000-02"},
                      bad_line_case{"100000-01-01", "the year has more than five digits"},
                      bad_line_case{"+2026-03-09", "not a number of seconds"},
                      bad_line_case{"0x10", "not a number of seconds"},
                      bad_line_case{"2026-03-09T12:00:00.", "not a date-time"},
                      bad_line_case{"inf", "not a finite number of seconds"},
                      bad_line_case{"-INF", "not a finite number of seconds"},
                      bad_line_case{"+Infinity", "not a finite number of seconds"},
                      bad_line_case{"NaN", "not a finite number of seconds"},
                      bad_line_case{"-nan", "not a finite number of seconds"},
                      bad_line_case{"-", "not a number of seconds"},
                      bad_line_case{"+", "not a number of seconds"},
                      bad_line_case{"", "empty value"}));

TEST(BadInput, ArgumentValuesAreNamedByPositionAndKeepTheirLine) {
  // "-inf" and "-nan" are values, not options.
  const run_result r = run({"format", "-w", "17", "DTWKDATX", "2026-03-09", "2026-02-30", "-inf", "-nan", "."});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "  Mon, 9 Mar 2026\n?????????????????\n?????????????????\n?????????????????\n"
            "                .\n");
  EXPECT_EQ(r.err,
            "fmthost: value 2: \"2026-02-30\": day 30 is not in 1..28 for 2026-02\n"
            "fmthost: value 3: \"-inf\": not a finite number of seconds (a missing value is written '.')\n"
            "fmthost: value 4: \"-nan\": not a finite number of seconds (a missing value is written '.')\n"
            "fmthost: 3 errors: 3 bad values\n");

  const run_result dropped = run({"format", "--drop-bad-lines", "DTDATE", "2026-02-30", "0"});
  EXPECT_EQ(dropped.status, 1);
  EXPECT_EQ(dropped.out, "01Jan60\n");
}

TEST(BadInput, AnOverlongLineIsOneBadLineQuotedFromItsStart) {
  // 65536 bytes is the longest line: one more makes it overlong, and the
  // message quotes its first bytes, not what follows the first 64 KiB.
  const std::string longest = std::string(65535, ' ') + "0";
  const std::string overlong = "head" + std::string(65533, '7');
  const std::string input = "0\n" + longest + "\n" + overlong + "\n86400\n" + overlong;
  const run_result r = run({"format", "DTDATE"}, input);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "01Jan60\n01Jan60\n???????\n02Jan60\n???????\n");
  const std::string why = "...\": the line is longer than 65536 bytes (--line-limit raises the limit)\n";
  EXPECT_EQ(r.err, "fmthost: line 3: \"head" + std::string(56, '7') + why + "fmthost: line 5: \"head" +
                       std::string(56, '7') + why + "fmthost: 2 errors: 2 lines over the line limit\n");
}

TEST(BadInput, AByteOrderMarkStartsOnlyTheFirstLine) {
  const run_result r = run({"format", "DTDATE"}, "\xEF\xBB\xBF" "2026-03-09\n\xEF\xBB\xBF" "0\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "09Mar26\n???????\n");
  EXPECT_TRUE(contains(r.err, "line 2: \"\\xEF\\xBB\\xBF0\": not a number")) << r.err;
  // A file that is a byte-order mark and nothing else has no lines.
  EXPECT_EQ(run({"format", "DTDATE"}, "\xEF\xBB\xBF").out, "");
}

TEST(BadInput, ANulByteIsNamedAsSuch) {
  constexpr char kLines[] = "2026-03-09\0\n0\0\n\0\n86400\n";
  const std::string input(kLines, sizeof kLines - 1);
  const run_result r = run({"format", "DTDATE"}, input);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "???????\n???????\n???????\n02Jan60\n");
  EXPECT_EQ(r.err,
            "fmthost: line 1: \"2026-03-09\\x00\": the value holds a NUL byte\n"
            "fmthost: line 2: \"0\\x00\": the value holds a NUL byte\n"
            "fmthost: line 3: \"\\x00\": the value holds a NUL byte\n"
            "fmthost: 3 errors: 3 bad values\n");
}

TEST(BadInput, Utf16InputIsNamedAsSuch) {
  // With a byte-order mark the input is refused as a whole; without one,
  // each value says it is UTF-16 text.
  const std::string marked("\xFF\xFE" "2\0" "0\0" "2\0" "6\0" "\n\0", 12);
  const run_result r = run({"format", "DTDATE"}, marked);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "fmthost: standard input is UTF-16 text (it starts with a UTF-16 byte-order mark); fmthost "
                   "reads UTF-8 (iconv -f UTF-16 -t UTF-8 converts it)\n");
  const run_result bare = run({"format", "DTDATE"}, marked.substr(2));
  EXPECT_EQ(bare.status, 1);
  EXPECT_TRUE(contains(bare.err, "line 1: \"2\\x000\\x002\\x006\\x00\": the value holds NUL bytes between its "
                                 "characters: the input is UTF-16 text")) << bare.err;
}

TEST(BadInput, AnOptionAfterTheFormatIsToldWhereOptionsGo) {
  const run_result r = run({"format", "DTDATE", "-w", "7"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "???????\n01Jan60\n");
  EXPECT_TRUE(contains(r.err, "value 1: \"-w\": not a number of seconds, an ISO date (2026-03-09), a date-time "
                              "(2026-03-09T14:30:00), @UNIX-SECONDS, now or '.' (\"-w\" comes after the FORMAT, "
                              "where every word is a VALUE: options stand before it)\n")) << r.err;
  // A value that only looks like one, such as -1.5, gets no hint.
  EXPECT_FALSE(contains(run({"format", "DTDATE", "-1.5x"}).err, "comes after the FORMAT"));
}

// The day of now, as the C library shows the current time in UTC.
std::string todays_field() {
  const time_t now = time(nullptr);
  struct tm tm;
  char field[16];
  if (!gmtime_r(&now, &tm) || std::strftime(field, sizeof field, "%d%b%Y\n", &tm) != 10) return "";
  return field;
}

TEST(FormatCommand, NowIsTheMomentOfReading) {
  // Read twice, in case the day changes during the run.
  const std::string before = todays_field();
  const run_result r = run({"format", "--unix", "-w", "9", "DTDATE", "now"}, "");
  const run_result from_input = run({"format", "-w", "9", "DTDATE"}, "now\n");
  const std::string after = todays_field();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == before || r.out == after) << r.out << " is neither " << before << " nor " << after;
  EXPECT_TRUE(from_input.out == before || from_input.out == after) << from_input.out;
}

TEST(FormatCommand, SaysOnceWhichValueDoesNotFitItsWidth) {
  // Five-digit years with the longest English names are cut at 17 and 29;
  // the first is named with the width that holds it, and nothing fails.
  const run_result cut = run({"format", "-w", "29", "DTWKDATX", "2026-03-09", "13819-09-25", "13819-09-27"});
  EXPECT_EQ(cut.status, 0);
  EXPECT_EQ(cut.out, "         Monday, 9 March 2026\n Wednesday, 25 September 1381\n   Friday, 27 September 13819\n");
  EXPECT_EQ(cut.err,
            "fmthost: value 2: \"13819-09-25\" does not fit width 29 of DTWKDATX, which shows it as \" Wednesday, 25 "
            "September 1381\"; width 30 holds it (fmthost widths DTWKDATX VALUE shows every width)\n");
  const run_result lines = run({"format", "-w", "17", "--field", "2", "DTWKDATX"}, "a\t2026-03-09\nb\t13819-09-25\n");
  EXPECT_EQ(lines.status, 0);
  EXPECT_EQ(lines.out, "a\t  Mon, 9 Mar 2026\nb\t Wed, 25 Sep 1381\n");
  EXPECT_TRUE(contains(lines.err, "line 2, field 2: \"13819-09-25\" does not fit width 17 of DTWKDATX")) << lines.err;
  // Stars for a year no width holds; none for a day outside the range.
  const run_result stars = run({"format", "-w", "9", "DTDATE", "-11928470401", "13819-09-25"});
  EXPECT_EQ(stars.out, "*********\n25Sep****\n");
  EXPECT_EQ(stars.err,
            "fmthost: value 2: \"13819-09-25\" does not fit width 9 of DTDATE, which shows it as \"25Sep****\"; no "
            "width holds it whole (fmthost widths DTDATE VALUE shows every width)\n");
  EXPECT_EQ(run({"format", "-w", "9", "DTDATE", "-11928470401", "9999-12-31"}).err, "");
}

TEST(BadInput, ALeapDayOnlyInALeapYear) {
  EXPECT_EQ(run({"format", "DTDATE", "2024-02-29"}).out, "29Feb24\n");
  EXPECT_EQ(run({"format", "DTDATE", "2000-02-29"}).out, "29Feb00\n");
  EXPECT_EQ(run({"format", "DTDATE", "1900-02-29"}).status, 1);
}

struct refusal_case {
  std::vector<std::string> args;
  std::string message;
};
void PrintTo(const refusal_case& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << a << ' ';
}

class Refusals : public ::testing::TestWithParam<refusal_case> {};

TEST_P(Refusals, EndTheCommandWithAClearMessage) {
  const run_result r = run(GetParam().args, "2026-03-09\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(contains(r.err, GetParam().message)) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Refusals,
    ::testing::Values(
        refusal_case{{"format", "-w", "40", "DTWKDATX"}, "width 40 is above the maximum 37 of DTWKDATX"},
        refusal_case{{"format", "-w", "2", "DTWKDATX"}, "width 2 is below the minimum 3 of DTWKDATX"},
        refusal_case{{"format", "-w", "10", "DTDATE"}, "width 10 is above the maximum 9 of DTDATE"},
        refusal_case{{"format", "-w", "-3", "DTDATE"}, "width -3 is below the minimum 5 of DTDATE"},
        refusal_case{{"format", "-w", "99999", "DTDATE"}, "width 99999 is above the maximum 9 of DTDATE"},
        refusal_case{{"format", "-w", "99999999999", "DTDATE"}, "width 99999999999 is above the maximum 9 of DTDATE"},
        refusal_case{{"format", "-w", "-99999999999999999999", "DTWKDATX"},
                     "width -99999999999999999999 is below the minimum 3 of DTWKDATX"},
        refusal_case{{"format", "-w", "seven", "DTDATE"}, "width \"seven\" is not a whole number"},
        refusal_case{{"format", "-w", "7.0", "DTDATE"}, "width \"7.0\" is not a whole number"},
        refusal_case{{"format", "DTNOPE"}, "unknown format \"DTNOPE\"; known formats: DTDATE, DTWKDATX"},
        refusal_case{{"format", "--names", "xx", "DTDATE"}, "no name set \"xx\": neither a built-in set (en, nl), "},
        refusal_case{{"format", "--names", "", "DTDATE"}, "no name set \"\": neither a built-in set (en, nl), "},
        refusal_case{{"format", "--names", "xx_NOWHERE.UTF-8", "DTDATE"},
                     "locale -a lists the system's; those of the directories LOCPATH names count too)"},
        refusal_case{{"format", "--bogus", "DTDATE"}, "unknown option \"--bogus\""},
        refusal_case{{"frobnicate"}, "unknown command \"frobnicate\""},
        refusal_case{{"format", "--n", "x", "DTDATE"}, "option \"--n\" is ambiguous"},
        refusal_case{{"format", "-w"}, "option -w needs a value"},
        refusal_case{{"format", "--field", "0", "DTDATE"}, "field \"0\" is not a field number (1 or more)"},
        refusal_case{{"format", "--field", "x", "DTDATE"},
                     "--field \"x\" names a field by its header: it needs --header"},
        refusal_case{{"format", "--field", "3,,5", "DTDATE"}, "--field \"3,,5\" has an empty item"},
        refusal_case{{"format", "--field", "3,", "DTDATE"}, "--field \"3,\" has an empty item"},
        refusal_case{{"format", "--field", "2-4", "DTDATE"}, "--field \"2-4\": a range is not taken"},
        refusal_case{{"format", "--field", "3", "--field", "1,3", "DTDATE"}, "field \"3\" is chosen twice"},
        refusal_case{{"format", "--field", "2", "-w", "7,9", "DTDATE"},
                     "width \"7,9\" is not a whole number: one width serves every field of --field"},
        refusal_case{{"format", "--field", "2", "-d", "\\t", "DTDATE"},
                     "delimiter \\t is two characters, a backslash and 't': type -d $'\\t' for the character it "
                     "stands for (or leave -d out: tab is the default)"},
        refusal_case{{"format", "-d", ";", "DTDATE"},
                     "--delimiter says how the fields of a line are told apart: it needs --field LIST"},
        refusal_case{{"format", "--max-errors", "0", "DTDATE"}, "--max-errors \"0\" is not a count"},
        refusal_case{{"format", "--line-limit", "2G", "DTDATE"}, "line limit \"2G\" is not a number of bytes"},
        refusal_case{{"format", "--csv", "--header", "--field", "nope", "DTDATE"},
                     "line 1: no field of the header is named \"nope\" (its fields: \"2026-03-09\")"},
        refusal_case{{"format", "--field", "2", "-d", "ab", "DTDATE"}, "delimiter \"ab\" is not one character"},
        refusal_case{{"format", "--csv", "DTDATE"}, "--csv says how the fields of a line are told apart: it needs "
                                                    "--field LIST, the fields to format"},
        refusal_case{{"format", "--header", "DTDATE", "0"}, "--header reads lines of input, not VALUE arguments"},
        refusal_case{{"widths", "--header", "DTDATE", "0"}, "widths takes no --header"},
        refusal_case{{"format", "--field", "2", "DTDATE", "0"}, "--field reads lines of input, not VALUE arguments"},
        refusal_case{{"format", "-f", "-", "DTDATE", "0"}, "format takes VALUEs or input files (-f), not both"},
        refusal_case{{"format", "--field", "2", "DTDATE", "-f", "in.tsv"},
                     "--field reads lines of input, not VALUE arguments (\"-f\" comes after the FORMAT, where every "
                     "word is a VALUE: options stand before it)"},
        refusal_case{{"format", "--json", "DTDATE"}, "format takes no --json"},
        refusal_case{{"info", "--csv", "kelvamit"}, "info takes no --csv"},
        refusal_case{{"formats", "DTDATE"}, "formats takes no arguments"},
        refusal_case{{"info", "-w", "5", "kelvanor"}, "info takes no --width (-w)"},
        refusal_case{{"info", "--unix", "kelvanor"}, "info takes no --unix"},
        refusal_case{{"widths", "--drop-bad-lines", "DTDATE", "0"}, "widths takes no --drop-bad-lines"}));

TEST(Modules, AFileThatIsNotAModuleSaysWhy) {
  const fs::path text = write_file("notes.so", "just some text\n");
  const run_result r = run({"format", "--module", text.string(), "DTDATE", "2026-03-09"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, text.string() + " is not a module: ")) << r.err;

  const run_result info = run({"info", text.string()});
  EXPECT_EQ(info.status, 2);
  EXPECT_TRUE(contains(info.err, "is not a module: not an ELF file")) << info.err;
}

TEST(Modules, AreFoundThroughTheOptionThePathOrTheBuild) {
  const std::string dir = host::build_module_dir();
  // --module names exactly the modules that are loaded.
  const run_result only_date =
      run({"--module", module_file("kelvamit.so"), "format", "DTWKDATX", "2026-03-09"});
  EXPECT_EQ(only_date.status, 2);
  EXPECT_TRUE(contains(only_date.err, "known formats: DTDATE\n")) << only_date.err;
  // KELV_MODULE_PATH: directories, searched in order; an empty one is no error.
  const fs::path empty = scratch() / "empty";
  fs::create_directories(empty);
  EXPECT_EQ(run({"format", "DTDATE", "2026-03-09"}, "", empty.string() + ":" + dir).out, "09Mar26\n");
  const run_result none = run({"format", "DTDATE", "2026-03-09"}, "", empty.string());
  EXPECT_EQ(none.status, 2);
  EXPECT_TRUE(contains(none.err, "no modules found in " + empty.string())) << none.err;
  // Without either, the build's own directory.
  EXPECT_EQ(run({"format", "DTDATE", "2026-03-09"}).out, "09Mar26\n");
}

// ---- widths ------------------------------------------------------------------------

TEST(WidthsCommand, ShowsEveryWidthOfTheFormat) {
  const run_result r = run({"widths", "DTWKDATX", "2026-03-09"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = lines_of(r.out);
  ASSERT_EQ(rows.size(), 35u);  // widths 3 to 37
  auto row = [](int width, const std::string& text) {
    char label[8];
    std::snprintf(label, sizeof label, "%2d  ", width);
    return label + std::string(width - text.size(), ' ') + text;
  };
  const struct {
    int width;
    const char* text;
  } expected[] = {{3, "Mon"},
                  {8, "Mon"},
                  {9, "Monday"},
                  {14, "Monday"},
                  {15, "Mon, 9 Mar 26"},
                  {16, "Mon, 9 Mar 26"},
                  {17, "Mon, 9 Mar 2026"},
                  {22, "Mon, 9 Mar 2026"},
                  {23, "Monday, 9 Mar 2026"},
                  {28, "Monday, 9 Mar 2026"},
                  {29, "Monday, 9 March 2026"},
                  {37, "Monday, 9 March 2026"}};
  for (const auto& e : expected) EXPECT_EQ(rows[e.width - 3], row(e.width, e.text)) << "width " << e.width;
}

TEST(WidthsCommand, TakesEveryValueForm) {
  EXPECT_EQ(run({"widths", "--unix", "DTDATE", "0"}).out, "5  01Jan\n6   01Jan\n7  01Jan70\n8   01Jan70\n9  01Jan1970\n");
  EXPECT_EQ(run({"widths", "DTDATE", "2026-03-09 23:30:00-01:00"}).out,
            "5  10Mar\n6   10Mar\n7  10Mar26\n8   10Mar26\n9  10Mar2026\n");
  EXPECT_EQ(run({"widths", "--as-written", "DTDATE", "2026-03-09 23:30:00-01:00"}).out,
            "5  09Mar\n6   09Mar\n7  09Mar26\n8   09Mar26\n9  09Mar2026\n");
}

TEST(WidthsCommand, ShowsBlanksOnRequestInTheTerminalsCharacterSet) {
  const struct {
    const char* locale;
    const char* blank;
  } cases[] = {{"C.UTF-8", "\u2423"}, {"C", "_"}, {"POSIX", "_"}, {"xx_NOWHERE.UTF-8", "_"}};
  for (const auto& c : cases) {
    kelv_test::run_options options;
    options.env["LC_ALL"] = c.locale;
    const run_result r = run_with({"widths", "-b", "DTDATE", "2026-03-09"}, options);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string b = c.blank;
    EXPECT_EQ(r.out, "5  09Mar\n6  " + b + "09Mar\n7  09Mar26\n8  " + b + "09Mar26\n9  09Mar2026\n") << c.locale;
  }
}

// ---- info --------------------------------------------------------------------------

struct info_case {
  const char* module;
  std::vector<std::string> parts;
};
void PrintTo(const info_case& c, std::ostream* os) { *os << c.module; }

class InfoCommand : public ::testing::TestWithParam<info_case> {};

TEST_P(InfoCommand, DecodesTheModulesRecords) {
  const run_result r = run({"info", GetParam().module});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string& part : GetParam().parts) EXPECT_TRUE(contains(r.out, part)) << part << "\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    BothModules, InfoCommand,
    ::testing::Values(
        info_case{"kelvanor",
                  {"(mcn_main)", "symbolic, full RELRO, stack not executable",
                   "marker              \"KAV_Image_Information=\"", "magic               0xB0BDEBED",
                   "word count          8", "descriptor list     mcn_pcns", "level               \"001\"",
                   "entry descriptor (pcn_KELVANOR)", "head                00 00 FF FF FF FF FF FF",
                   "entry name          \"kelvanor\"", "entry               kelvanor\n",
                   "interface level     9683", "descriptor kind     15",
                   "DTWKDATX            widths 3 to 37, default 29, item kind 1, function zfmdtwk",
                   "result              0", "\"base\" (4 characters), \"base\" (4 characters)",
                   "\"version\" (7 characters), \"::\" (2 characters)", "words 17 to 25      zero"}},
        info_case{"kelvamit",
                  {"entry descriptor (pcn_KELVAMIT)", "entry               kelvamit\n",
                   "DTDATE              widths 5 to 9, default 7, item kind 1, function zfmdtda",
                   "hotfix field        \"KAV_VERSION_HOTFIX_NUMBER=", "(65 characters)"}}));

// ---- check -------------------------------------------------------------------------

// The checks that fail, by name.
std::vector<std::string> failed_checks(const std::string& out) {
  std::vector<std::string> failed;
  for (const std::string& line : lines_of(out)) {
    if (line.rfind("FAIL  ", 0) != 0) continue;
    const std::string name = line.substr(6, line.find(':') - 6);
#ifdef KELV_SANITIZED
    // Sanitizer builds give every global a red zone and the modules the
    // sanitizers' run-time libraries: those checks rightly fail there.
    if (name == "no C++ runtime needed" || name == "exports the frame's names and host stubs" ||
        name.rfind("entry descriptor (", 0) == 0) {
      continue;
    }
#endif
    failed.push_back(name);
  }
  return failed;
}

TEST(CheckCommand, PassesBothModules) {
  for (const char* name : {"kelvanor.so", "kelvamit.so"}) {
    const run_result r = run({"check", module_file(name)});
    EXPECT_EQ(failed_checks(r.out), std::vector<std::string>{}) << name << "\n" << r.out << r.err;
#ifndef KELV_SANITIZED
    EXPECT_EQ(r.status, 0) << name;
#endif
    for (const char* check : {"pass  ELF entry address is mcn_main", "pass  symbolic binding",
                              "pass  registration request 1", "pass  registration request 2",
                              "pass  version record layout"}) {
      EXPECT_TRUE(contains(r.out, check)) << check << "\n" << r.out;
    }
  }
}

TEST(CheckCommand, SurvivesAModuleThatCrashes) {
  const run_result r = run({"check", TRAPPING_MODULE_PATH});
  EXPECT_EQ(r.status, 1);
  // Killed by the trap's signal, or, under a sanitizer that catches the
  // signal, ended with the sanitizer's status.
  EXPECT_TRUE(contains(r.out, "FAIL  mcn_main answers vi_mcn: mcn_main was killed by signal") ||
              contains(r.out, "FAIL  mcn_main answers vi_mcn: mcn_main ended the process with status"))
      << r.out;
  EXPECT_TRUE(contains(r.out, TRAPPING_MODULE_PATH ": ")) << "the summary follows the crash\n" << r.out;
}

struct failing_check_case {
  const char* label;
  std::function<std::string()> file;  // made when the test runs
  std::vector<std::string> failed;    // the checks that must fail, and only these
};
void PrintTo(const failing_check_case& c, std::ostream* os) { *os << c.label; }

class CheckFails : public ::testing::TestWithParam<failing_check_case> {};

TEST_P(CheckFails, NamesExactlyWhatIsWrong) {
  const run_result r = run({"check", GetParam().file()});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(failed_checks(r.out), GetParam().failed) << r.out;
}

std::string truncated_module() {
  const std::string bytes = slurp(module_file("kelvamit.so"));
  // Cut inside the first loadable segment.
  return write_file("truncated.so", bytes.substr(0, 2000)).string();
}

INSTANTIATE_TEST_SUITE_P(
    Files, CheckFails,
    ::testing::Values(
        failing_check_case{"NoSymbolicBinding", [] { return std::string(UNBOUND_MODULE_PATH); }, {"symbolic binding"}},
        failing_check_case{"NoEntryLazyExecutableStack",
                           [] { return std::string(LOOSE_MODULE_PATH); },
                           {"ELF entry address is mcn_main", "full RELRO", "stack not executable"}},
        failing_check_case{"TextFile", [] { return write_file("text.so", "not a module\n").string(); },
                           {"ELF64 x86-64 shared object"}},
        failing_check_case{"TruncatedModule", truncated_module, {"ELF64 x86-64 shared object"}}));

// ---- interactive input ---------------------------------------------------------

// A child fmthost whose standard input and output are pipes, to talk to
// it a line at a time as a terminal or `tail -f` does.
class piped_fmthost {
 public:
  explicit piped_fmthost(const std::vector<std::string>& args) {
    kelv_test::run_options options;
    options.input_pipe = true;
    std::vector<std::string> argv = {FMTHOST_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    child_ = kelv_test::start_program(argv, options);
  }
  ~piped_fmthost() {
    if (child_.pid > 0) finish();
  }

  void send(const std::string& text) {
    ASSERT_EQ(write(child_.in, text.data(), text.size()), ssize_t(text.size()));
  }
  void close_input() {
    if (child_.in >= 0) close(child_.in);
    child_.in = -1;
  }

  // What the child writes until n bytes have come, or "" after a long
  // wait: only a child that never writes makes this test slow.
  std::string receive(size_t n) {
    std::string got;
    while (got.size() < n) {
      pollfd p{child_.out, POLLIN, 0};
      if (poll(&p, 1, 20000) != 1) return "";
      char block[256];
      const ssize_t k = read(child_.out, block, sizeof block);
      if (k <= 0) return got;
      got.append(block, static_cast<size_t>(k));
    }
    return got;
  }

  // Closes the input, reads what is left and waits for the child.
  int finish() {
    const kelv_test::program_run rest = kelv_test::finish_program(child_);
    child_.pid = -1;
    return rest.status;
  }

 private:
  kelv_test::running_program child_;
};

TEST(InteractiveInput, EachFieldComesBeforeTheNextLineIsRead) {
  piped_fmthost tool({"format", "DTDATE"});
  tool.send("2026-03-09\n");
  EXPECT_EQ(tool.receive(8), "09Mar26\n");
  tool.send("2026-02-04\nnonsense\n");
  EXPECT_EQ(tool.receive(16), "04Feb26\n???????\n");
  tool.send("0");  // a last line without its newline waits for the end
  tool.close_input();
  EXPECT_EQ(tool.receive(8), "01Jan60\n");
  EXPECT_EQ(tool.finish(), 1);
}

// ---- exit statuses ------------------------------------------------------------

struct exit_case {
  const char* label;
  std::vector<std::string> args;
  io_paths io;
  int status;
  std::string message;  // part of standard error
};
void PrintTo(const exit_case& c, std::ostream* os) { *os << c.label; }

class ExitStatus : public ::testing::TestWithParam<exit_case> {};

TEST_P(ExitStatus, FollowsTheTable) {
  const run_result r = run(GetParam().args, "", "", GetParam().io);
  EXPECT_EQ(r.status, GetParam().status) << r.err;
  EXPECT_TRUE(contains(r.err, GetParam().message)) << r.err;
  // Bad values of format are counted in a last line.
  const bool counted = GetParam().args[0] == "format" && GetParam().status == 1;
  EXPECT_EQ(lines_of(r.err).size(), counted ? 2u : 1u) << r.err;
}

const io_paths kFullDisk{"", "/dev/full"};

// A file of 400,000 lines, a good value and a bad one in turn: far more
// output than one buffer, and a message for every second line that were
// it all read.
std::string many_lines_file() {
  static const std::string path = [] {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "86400\nnot a value\n";
    return write_file("many_lines.txt", text).string();
  }();
  return path;
}
const io_paths kDirectoryAsInput{"/", ""};
const io_paths kNoOutput{"", "", true};

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitStatus,
    ::testing::Values(
        exit_case{"HelpToAFullDisk", {"--help"}, kFullDisk, 2, "fmthost: cannot write the output: No space left on device"},
        exit_case{"CommandHelpToAFullDisk", {"format", "--help"}, kFullDisk, 2, "cannot write the output: No space"},
        exit_case{"VersionToAFullDisk", {"--version"}, kFullDisk, 2, "cannot write the output: No space"},
        exit_case{"FormatToAFullDisk", {"format", "DTDATE", "0"}, kFullDisk, 2, "cannot write the output: No space"},
        exit_case{"WidthsToAFullDisk", {"widths", "DTDATE", "0"}, kFullDisk, 2, "cannot write the output: No space"},
        exit_case{"InfoToAFullDisk", {"info", "kelvamit"}, kFullDisk, 2, "cannot write the output: No space"},
        exit_case{"HelpToAClosedOutput", {"--help"}, kNoOutput, 2, "cannot write the output: Bad file descriptor"},
        exit_case{"FormatToAClosedOutput", {"format", "DTDATE", "0"}, kNoOutput, 2,
                  "cannot write the output: Bad file descriptor"},
        exit_case{"UnreadableInput", {"format", "DTDATE"}, kDirectoryAsInput, 2,
                  "fmthost: cannot read standard input: Is a directory"},
        exit_case{"InfoOfAMissingFile", {"info", "/nonexistent/missing.so"}, {}, 2, "/nonexistent/missing.so"},
        exit_case{"CheckOfAMissingFile", {"check", "/nonexistent/missing.so"}, {}, 2, "/nonexistent/missing.so"},
        exit_case{"CheckOfAModuleFoundNowhere", {"check", "nosuch"}, {}, 2,
                  "fmthost: no module \"nosuch\": no file of that name in the current directory, and no nosuch.so in "},
        // No exception or abort: whatever goes wrong ends in one message.
        exit_case{"InfoOfADirectory", {"info", "/"}, {}, 2, "fmthost: "},
        exit_case{"FormatWithADirectoryAsModule", {"--module", "/", "format", "DTDATE", "0"}, {}, 2, "fmthost: "},
        // A bad value fails every command that takes values alike.
        exit_case{"FormatOfABadValue", {"format", "DTDATE", "2026-02-30"}, {}, 1, "day 30 is not in 1..28"},
        exit_case{"WidthsOfABadValue", {"widths", "DTDATE", "2026-02-30"}, {}, 1, "day 30 is not in 1..28"},
        exit_case{"WidthsOfAnotherBadValue", {"widths", "DTDATE", "bad"}, {}, 1, "value \"bad\": not a number"},
        exit_case{"FormatsToAFullDisk", {"formats"}, kFullDisk, 2, "cannot write the output: No space"},
        // A write error ends the command at once, whatever the input is:
        // no more lines are read and no more messages written.
        exit_case{"FormatFromAFileToAFullDisk", {"format", "DTDATE"}, {many_lines_file(), "/dev/full"}, 2,
                  "fmthost: cannot write the output: No space left on device"},
        exit_case{"ColumnsFromAFileToAFullDisk", {"format", "--field", "1", "DTDATE"},
                  {many_lines_file(), "/dev/full"}, 2, "fmthost: cannot write the output: No space left on device"}));

TEST(ExitStatus, AWriteErrorEndsInputFromAPipeThatStaysOpen) {
  kelv_test::run_options options;
  options.input_pipe = true;
  options.output_path = "/dev/full";
  const kelv_test::running_program p = kelv_test::start_program({FMTHOST_PATH, "format", "DTDATE"}, options);
  const std::string lines = "0\n86400\n";
  ASSERT_EQ(write(p.in, lines.data(), lines.size()), ssize_t(lines.size()));
  // The input is not closed: the tool ends by itself, or the run's alarm
  // ends it with a signal.
  std::string err;
  EXPECT_TRUE(kelv_test::read_until(p.err, err, "\n"));
  EXPECT_EQ(kelv_test::wait_status(p.pid), 2);
  EXPECT_EQ(err, "fmthost: cannot write the output: No space left on device\n");
  close(p.in);
  close(p.out);
  close(p.err);
}

TEST(ExitStatus, AWriteErrorEndsEndlessInput) {
  // Before, this never ended; each bad line is reported only while the
  // output still takes what came before it.
  const run_result r = run({"format", "DTDATE"}, "", "", {"/dev/urandom", "/dev/full"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.ends_with("fmthost: cannot write the output: No space left on device\n")) << r.err;
  EXPECT_LE(lines_of(r.err).size(), 2u) << r.err;
}

TEST(ExitStatus, HelpAndToolPageShowTheSameTable) {
  const run_result help = run({"--help"});
  ASSERT_EQ(help.status, 0);
  const std::vector<std::string> expected = {
      "  0  all went well",
      "  1  some values or checks failed, or a file of KELV_MODULE_PATH did not",
      "  2  the command could not run: a usage error, an unknown format or name",
  };
  for (const std::string& row : expected) EXPECT_TRUE(contains(help.out, row)) << row << "\n" << help.out;
  // The tool's page, docs/fmthost.md, says the same, row for row, words
  // for words.
  auto words = [](const std::string& text) {
    std::istringstream in(text);
    std::string out, word;
    while (in >> word) out += (out.empty() ? "" : " ") + word;
    return out;
  };
  const std::string table = help.out.substr(help.out.find("Exit status:\n") + 13);
  const std::string page = slurp(fs::path(KELV_SOURCE_DIR) / "docs" / "fmthost.md");
  std::string page_table;
  for (const std::string& line : lines_of(page)) {
    if (line.rfind("| ", 0) == 0 && line.size() > 5 && line[2] >= '0' && line[2] <= '2' && line[3] == ' ') {
      page_table += " " + line.substr(2, 1) + " " + line.substr(line.find('|', 3) + 1);
    }
  }
  for (char& c : page_table) {
    if (c == '|') c = ' ';
  }
  std::erase(page_table, '`');  // code marks of Markdown
  EXPECT_EQ(words(page_table), words(table));
}

// ---- help and version --------------------------------------------------------------

TEST(Help, ForTheToolAndEachCommand) {
  const run_result tool = run({"--help"});
  EXPECT_EQ(tool.status, 0);
  EXPECT_EQ(tool.out.rfind("Usage: fmthost ", 0), 0u) << tool.out;
  // Which help lists which option is the option table's test.
  for (const char* command : {"format", "widths", "formats", "info", "check"}) {
    const run_result r = run({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_EQ(r.out.rfind(std::string("Usage: fmthost ") + command, 0), 0u) << r.out;
  }
  const run_result version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("fmthost ", 0), 0u);
  const run_result nothing = run({});
  EXPECT_EQ(nothing.status, 2);
  EXPECT_TRUE(contains(nothing.err, "no command given")) << nothing.err;
}

// ---- columns and files ---------------------------------------------------------

struct column_case {
  const char* label;
  std::vector<std::string> options;  // before the FORMAT
  std::string format;
  std::string input;
  int status;
  std::string out;
  std::string err;  // all of standard error
};
void PrintTo(const column_case& c, std::ostream* os) { *os << c.label; }

class ColumnMode : public ::testing::TestWithParam<column_case> {};

TEST_P(ColumnMode, FormatsOneFieldAndKeepsTheRest) {
  std::vector<std::string> args = {"format"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  args.push_back(GetParam().format);
  const run_result r = run(args, GetParam().input);
  EXPECT_EQ(r.status, GetParam().status) << r.err;
  EXPECT_EQ(r.out, GetParam().out);
  EXPECT_EQ(r.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ColumnMode,
    ::testing::Values(
        column_case{"TabsByDefault", {"--field", "2"}, "DTDATE", "a\t2026-03-09\t z \n\t0\n", 0,
                    "a\t09Mar26\t z \n\t01Jan60\n", ""},
        column_case{"CarriageReturnStays", {"--field", "2"}, "DTDATE", "a\t 0 \r\n", 0, "a\t01Jan60\r\n", ""},
        column_case{"OtherDelimiter", {"-d", ";", "--field", "1"}, "DTDATE", "2026-03-09;x;;\n", 0,
                    "09Mar26;x;;\n", ""},
        column_case{"LastOfEmptyFields", {"--delimiter=:", "--field", "3"}, "DTDATE", "::86400\n", 0,
                    "::02Jan60\n", ""},
        column_case{"BadFieldGetsItsMarks", {"--field", "2"}, "DTDATE", "a\t2026-13-01\tc\nb\t0\tc\n", 1,
                    "a\t???????\tc\nb\t01Jan60\tc\n",
                    "fmthost: line 1, field 2: \"2026-13-01\": month 13 is not in 1..12\n"
                    "fmthost: 1 error: 1 bad value\n"},
        column_case{"MissingFieldKeepsItsLine", {"--field", "3"}, "DTDATE", "a\tb\nx\ty\t0\n", 1,
                    "a\tb\nx\ty\t01Jan60\n",
                    "fmthost: line 1: \"a\\x09b\": no field 3 (the line has 2)\nfmthost: 1 error: 1 line without its field\n"},
        column_case{"BadLinesDropped", {"--drop-bad-lines", "--field", "1"}, "DTDATE", "bad\t1\n0\t2\n", 1,
                    "01Jan60\t2\n", "fmthost: line 1, field 1: \"bad\": not a number of seconds, an ISO date "
                    "(2026-03-09), a date-time (2026-03-09T14:30:00), @UNIX-SECONDS, now or '.'\n"
                    "fmthost: 1 error: 1 bad value\n"},
        // CSV: quotes undone for the value, the field written in quotes
        // when it holds the delimiter, every other byte kept.
        column_case{"CsvQuotedFields", {"--csv", "--field", "2"}, "DTWKDATX",
                    "1,\"2026-03-09\",\"say \"\"hi\"\", ok\"\n\"a,b\",1960-01-01,x\n", 0,
                    "1,\"         Monday, 9 March 2026\",\"say \"\"hi\"\", ok\"\n"
                    "\"a,b\",\"       Friday, 1 January 1960\",x\n", ""},
        column_case{"CsvNoQuotesNeeded", {"--csv", "--field", "2"}, "DTDATE", "\"x,y\",\" 0 \"\r\n", 0,
                    "\"x,y\",01Jan60\r\n", ""},
        column_case{"CsvOtherDelimiter", {"--csv", "-d", ";", "--field", "2"}, "DTWKDATX",
                    "\"a;b\";2026-03-09;\"c,d\"\n", 0, "\"a;b\";         Monday, 9 March 2026;\"c,d\"\n", ""},
        column_case{"CsvRecordOverTwoLines", {"--csv", "--field", "2"}, "DTDATE",
                    "\"two\nlines\",0\nnext,86400\nbad,x\n", 1, "\"two\nlines\",01Jan60\nnext,02Jan60\nbad,???????\n",
                    "fmthost: line 4, field 2: \"x\": not a number of seconds, an ISO date (2026-03-09), a "
                    "date-time (2026-03-09T14:30:00), @UNIX-SECONDS, now or '.'\nfmthost: 1 error: 1 bad value\n"},
        column_case{"CsvTextAfterAClosingQuote", {"--csv", "--field", "2"}, "DTDATE", "\"ab\"c,0\n1,0\n", 1,
                    "\"ab\"c,0\n1,01Jan60\n",
                    "fmthost: line 1, field 1: \"\\x22ab\\x22c\": not a CSV record: a quoted field goes on after "
                    "its closing quote\nfmthost: 1 error: 1 bad CSV record\n"},
        column_case{"CsvQuoteNeverClosed", {"--csv", "--field", "2"}, "DTDATE", "0,\"open\n", 1, "0,\"open\n",
                    "fmthost: line 1, field 2: \"\\x22open\": not a CSV record: a quoted field has no closing quote "
                    "before the end of the input\nfmthost: 1 error: 1 bad CSV record\n"},
        // A header: the first record is written as it is, even one that
        // spans lines; the lines after it are formatted.
        column_case{"CsvHeaderKept", {"--csv", "--header", "--field", "2"}, "DTDATE",
                    "id,\"when,\nwhere\"\n1,0\n", 0, "id,\"when,\nwhere\"\n1,01Jan60\n", ""},
        column_case{"HeaderOfWholeLines", {"--header"}, "DTDATE", "when\n0\nwhen\n", 1,
                    "when\n01Jan60\n???????\n",
                    "fmthost: line 3: \"when\": not a number of seconds, an ISO date (2026-03-09), a date-time "
                    "(2026-03-09T14:30:00), @UNIX-SECONDS, now or '.'\nfmthost: 1 error: 1 bad value\n"},
        // Several fields in one pass, by number, in any order, repeated
        // or listed; a second --field adds one.
        column_case{"TwoFieldsRepeated", {"--field", "1", "--field", "3"}, "DTDATE", "0\tx\t86400\n", 0,
                    "01Jan60\tx\t02Jan60\n", ""},
        column_case{"TwoFieldsListed", {"--field", "3,1"}, "DTDATE", "0\tx\t86400\n", 0, "01Jan60\tx\t02Jan60\n", ""},
        column_case{"CsvFieldsByHeaderAndNumber", {"--csv", "--header", "--field", "shipped,2"}, "DTDATE",
                    "id,ordered,\" shipped \"\r\n1,0,86400\r\n2,\"2026-03-09\",x\r\n", 1,
                    "id,ordered,\" shipped \"\r\n1,01Jan60,02Jan60\r\n2,09Mar26,???????\r\n",
                    "fmthost: line 3, field 3: \"x\": not a number of seconds, an ISO date (2026-03-09), a date-time "
                    "(2026-03-09T14:30:00), @UNIX-SECONDS, now or '.'\nfmthost: 1 error: 1 bad value\n"},
        column_case{"EveryBadFieldOfALine", {"--unix", "--field", "1,2,3"}, "DTDATE", "x\t0\ty\n", 1,
                    "???????\t01Jan70\t???????\n",
                    "fmthost: line 1, field 1: \"x\": not a number of seconds, an ISO date (2026-03-09), a date-time "
                    "(2026-03-09T14:30:00), @UNIX-SECONDS, now or '.'\nfmthost: line 1, field 3: \"y\": not a number "
                    "of seconds, an ISO date (2026-03-09), a date-time (2026-03-09T14:30:00), @UNIX-SECONDS, now or "
                    "'.'\nfmthost: 2 errors: 2 bad values\n"},
        // A stray quote after the field formatted: that record is reported
        // with its field, written as it came, and the next line is read as
        // a record of its own.
        column_case{"CsvStrayQuoteAfterTheField", {"--csv", "--header", "--field", "3"}, "DTDATE",
                    "id,name,d,note,amt\n9,\"Nowak, A\",2026-03-09,\"ok,1.00\n"
                    "10,\"Smith, B\",2026-03-10,\"paid, in full\",2.00\n", 1,
                    "id,name,d,note,amt\n9,\"Nowak, A\",2026-03-09,\"ok,1.00\n"
                    "10,\"Smith, B\",10Mar26,\"paid, in full\",2.00\n",
                    "fmthost: line 2, field 4: \"\\x22ok,1.00\": not a CSV record: a quoted field has no closing "
                    "quote\nfmthost: 1 error: 1 bad CSV record\n"},
        column_case{"CsvOpenQuoteToTheEnd", {"--csv", "--field", "2"}, "DTDATE", "1,2026-03-09,\"open\n2,0\n", 1,
                    "1,2026-03-09,\"open\n2,01Jan60\n",
                    "fmthost: line 1, field 3: \"\\x22open\": not a CSV record: a quoted field has no closing quote "
                    "before the end of the input\nfmthost: 1 error: 1 bad CSV record\n"},
        column_case{"CsvTextAfterAQuoteAfterTheField", {"--csv", "--field", "1"}, "DTDATE", "0,\"x\"y\n0,z\n", 1,
                    "0,\"x\"y\n01Jan60,z\n",
                    "fmthost: line 1, field 2: \"\\x22x\\x22y\": not a CSV record: a quoted field goes on after its "
                    "closing quote\nfmthost: 1 error: 1 bad CSV record\n"},
        // Without --csv a field that holds the delimiter would add a field.
        column_case{"FieldHoldingTheDelimiter", {"-d", ",", "--field", "2"}, "DTWKDATX", "1,2026-03-09,y\n", 1,
                    "1," + std::string(29, '?') + ",y\n",
                    "fmthost: line 1, field 2: \"2026-03-09\": the field \"         Monday, 9 March 2026\" holds the "
                    "delimiter \",\", which would add a field (--csv writes such a field in quotes)\n"
                    "fmthost: 1 error: 1 field holding the delimiter\n"},
        // Lines over the limit keep the fields within it; one whose field
        // lies beyond it is written as it came.
        column_case{"OverTheLimitFieldWithin", {"--line-limit", "16", "--field", "1"}, "DTDATE",
                    "2026-03-09\t" + std::string(30, 'x') + "\n0\n", 0,
                    "09Mar26\t" + std::string(30, 'x') + "\n01Jan60\n", ""},
        column_case{"OverTheLimitFieldBeyond", {"--line-limit", "16", "--field", "2"}, "DTDATE",
                    std::string(20, 'x') + "\t0\n1\t0\n", 1, std::string(20, 'x') + "\t0\n1\t01Jan60\n",
                    "fmthost: line 1, field 2: \"" + std::string(16, 'x') + "\": the field lies beyond the line limit "
                    "of 16 bytes: the line is written as it came (--line-limit raises the limit)\n"
                    "fmthost: 1 error: 1 line over the line limit\n"},
        column_case{"OverTheLimitCsvBreaksBeyond", {"--line-limit", "8", "--csv", "--field", "1"}, "DTDATE",
                    "0,\"abcdefgh\"z\n0\n", 1, "01Jan60,\"abcdefgh\"z\n01Jan60\n",
                    "fmthost: line 1: \"0,\\x22abcde\": not a CSV record beyond the line limit of 8 bytes: a quoted "
                    "field goes on after its closing quote\nfmthost: 1 error: 1 bad CSV record\n"},
        // --max-errors: the run stops after that many, with status 1.
        column_case{"StopsAfterMaxErrors", {"--max-errors", "2"}, "DTDATE", "x\n0\ny\nz\n0\n", 1,
                    "???????\n01Jan60\n???????\n",
                    "fmthost: line 1: \"x\": not a number of seconds, an ISO date (2026-03-09), a date-time "
                    "(2026-03-09T14:30:00), @UNIX-SECONDS, now or '.'\nfmthost: line 3: \"y\": not a number of "
                    "seconds, an ISO date (2026-03-09), a date-time (2026-03-09T14:30:00), @UNIX-SECONDS, now or "
                    "'.'\nfmthost: stopped after 2 errors (--max-errors 2): 2 bad values\n"}));

TEST(ColumnMode, ALineOverTheLimitKeepsItsFieldsWithinIt) {
  // A field within the first 65536 bytes is formatted; the rest of the
  // line is written as it came, not replaced by question marks.
  const std::string tail(70000, 'x');
  const run_result kept = run({"format", "--field", "1", "DTDATE"}, "2026-03-09\t" + tail + "\n0\n");
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_TRUE(kept.out == "09Mar26\t" + tail + "\n01Jan60\n") << kept.out.substr(0, 80);
  EXPECT_EQ(kept.err, "");

  // A record whose quote does not close within the limit: its first line
  // is the bad record, the overlong line after it keeps what it can.
  const std::string input = "a,\"open\n" + std::string(70000, 'x') + "\nnext,0\n";
  const run_result r = run({"format", "--csv", "--field", "2", "DTDATE"}, input);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out == "a,\"open\n" + std::string(70000, 'x') + "\nnext,01Jan60\n") << r.out.substr(0, 80);
  EXPECT_EQ(r.err,
            "fmthost: line 1, field 2: \"\\x22open\": not a CSV record: a quoted field has no closing quote within "
            "the line limit of 65536 bytes (--line-limit raises it)\n"
            "fmthost: line 2, field 2: \"" + std::string(60, 'x') + "...\": the field lies beyond the line limit of "
            "65536 bytes: the line is written as it came (--line-limit raises the limit)\n"
            "fmthost: 2 errors: 1 bad CSV record, 1 line over the line limit\n");
}

TEST(InputFiles, AreReadInTurnAndNamedInMessages) {
  const fs::path first = write_file("first.txt", "0\nnope\n");
  const fs::path second = write_file("second.csv", "\xEF\xBB\xBF" "x,86400\n");
  const run_result r = run({"format", "-f", first.string(), "--file", "-", "-f", first.string(), "DTDATE"},
                           "2026-03-09\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "01Jan60\n???????\n09Mar26\n01Jan60\n???????\n");
  const std::string nope = ": \"nope\": not a number of seconds";
  EXPECT_TRUE(contains(r.err, "fmthost: " + first.string() + ", line 2" + nope)) << r.err;
  EXPECT_EQ(lines_of(r.err).size(), 3u) << r.err;

  // Each file has its own first line; one that cannot be read is
  // reported, the others are still read, and the status is 2.
  const run_result columns = run({"format", "-f", second.string(), "-f", "/nonexistent/in.csv", "-f",
                                  second.string(), "--csv", "--field", "2", "DTDATE"});
  EXPECT_EQ(columns.status, 2);
  EXPECT_EQ(columns.out, "x,02Jan60\nx,02Jan60\n");

  // With --header, each file's first line is its header.
  const run_result headers = run({"format", "--header", "-f", first.string(), "-f", first.string(), "DTDATE"});
  EXPECT_EQ(headers.status, 1);
  EXPECT_EQ(headers.out, "0\n???????\n0\n???????\n");
  EXPECT_EQ(columns.err, "fmthost: cannot open /nonexistent/in.csv: No such file or directory\n");

  const run_result directory = run({"format", "-f", "/", "DTDATE"});
  EXPECT_EQ(directory.status, 2);
  EXPECT_EQ(directory.err, "fmthost: cannot read /: Is a directory\n");
}

// ---- command line ---------------------------------------------------------------

TEST(CommandLine, OptionsEndAtTheFormatName) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      // A value that starts with '-' is a value after the FORMAT ...
      {{"format", "-w", "5", "DTDATE", "-1.5", "-86400"}, 0, "31Dec\n31Dec\n"},
      // ... and so is a word that reads like an option.
      {{"format", "DTDATE", "-w", "5"}, 1, "???????\n01Jan60\n"},
      // The first "--" ends the options, wherever it stands; a second one
      // is a (bad) value.
      {{"format", "DTDATE", "--", "-1", "--"}, 1, "31Dec59\n???????\n"},
      // Before it, options stand before or after the command, in any
      // spelling getopt_long takes, "--" ending them.
      {{"-w5", "--module", "kelvamit", "format", "--drop-bad-lines", "DTDATE", "x", "0"}, 1, "01Jan\n"},
      {{"format", "--wid=6", "--", "DTDATE", "0"}, 0, " 01Jan\n"},
      {{"--", "format", "DTDATE", "0"}, 0, "01Jan60\n"},
  };
  for (const auto& c : cases) {
    const run_result r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1] << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[1];
  }
}

// ---- formats ----------------------------------------------------------------------

TEST(FormatsCommand, ListsEveryFormatOfTheModulesFound) {
  const run_result table = run({"formats"});
  EXPECT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.out,
            "FORMAT    MODULE    WIDTHS  DEFAULT\n"
            "DTDATE    kelvamit  5-9     7\n"
            "DTWKDATX  kelvanor  3-37    29\n");

  const run_result json = run({"formats", "--json", "--module", module_file("kelvanor.so")});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out, "[\n  {\"format\": \"DTWKDATX\", \"module\": \"kelvanor\", \"path\": \"" +
                          module_file("kelvanor.so") +
                          "\", \"min_width\": 3, \"max_width\": 37, \"default_width\": 29}\n]\n");

  // A path is any bytes: the JSON stays valid, escaping what is no UTF-8.
  const fs::path odd = scratch() / "say \"\xFF\xC3\xA9\"";
  fs::create_directories(odd);
  fs::copy_file(module_file("kelvamit.so"), odd / "kelvamit.so", fs::copy_options::overwrite_existing);
  const run_result escaped = run({"formats", "--json"}, "", odd.string());
  EXPECT_EQ(escaped.status, 0) << escaped.err;
  EXPECT_TRUE(contains(escaped.out, "/say \\\"\\u00ff\xC3\xA9\\\"/kelvamit.so\"")) << escaped.out;

  // A module of the search path that does not load is reported, and the
  // others are listed.
  const fs::path searched = scratch() / "formats_searched";
  fs::create_directories(searched);
  fs::copy_file(module_file("kelvamit.so"), searched / "kelvamit.so", fs::copy_options::overwrite_existing);
  write_file("formats_searched/notes.so", "not a module\n");
  const run_result skipped = run({"formats"}, "", searched.string());
  EXPECT_EQ(skipped.status, 1);
  EXPECT_EQ(skipped.out, "FORMAT  MODULE    WIDTHS  DEFAULT\nDTDATE  kelvamit  5-9     7\n");
  EXPECT_TRUE(contains(skipped.err, "notes.so is not a module")) << skipped.err;
}

// ---- resources ----------------------------------------------------------------------

TEST(Resources, RunningOutIsTheToolsFailureNotTheModules) {
#ifdef KELV_SANITIZED
  GTEST_SKIP() << "the sanitizers' run-time needs descriptors of its own";
#endif
  // Five descriptors: enough to read a module file, too few to load it.
  kelv_test::run_options options;
  options.open_files = 5;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"format", "DTDATE", "0"}, std::vector<std::string>{"formats"}}) {
    const run_result r = run_with(args, options);
    EXPECT_EQ(r.status, 2) << args[0] << "\n" << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, "Too many open files")) << r.err;
    EXPECT_FALSE(contains(r.err, "(skipped)")) << r.err;
    EXPECT_FALSE(contains(r.err, "unknown format")) << r.err;
    EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
  }
}

}  // namespace
