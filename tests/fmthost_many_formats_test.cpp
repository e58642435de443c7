// A module of 100 formats in every command of fmthost: format and formats
// load it, and check passes it, each format checked on its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

constexpr int kFormats = 100;

std::string format_name(int i) {
  char name[8];
  std::snprintf(name, sizeof name, "DAY%03d", i);
  return name;
}

kelv_test::program_run fmthost(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {FMTHOST_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  kelv_test::run_options options;
  options.env.emplace("KELV_MODULE_PATH", HUNDRED_FORMATS_DIR);
  options.seconds = 120;
  return kelv_test::run_program(argv, options);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The lines of check's report that fail. Sanitizer builds give every
// global a red zone and the modules the sanitizers' run-time libraries:
// the checks of those rightly fail there, for every module.
std::string failed_lines(const std::string& out) {
  std::string failed;
  for (size_t at = 0, end; at < out.size(); at = end + 1) {
    end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    if (!line.starts_with("FAIL  ")) continue;
#ifdef KELV_SANITIZED
    if (line.starts_with("FAIL  no C++ runtime needed") || line.starts_with("FAIL  exports the frame's names") ||
        line.starts_with("FAIL  entry descriptor (")) {
      continue;
    }
#endif
    failed += line + "\n";
  }
  return failed;
}

TEST(HundredFormats, FormatFindsEachOfThem) {
  // 0 is 1 January 1960; 86400 * 366 the first day of 1961.
  for (const int i : {0, 1, 57, kFormats - 1}) {
    const kelv_test::program_run r = fmthost({"format", format_name(i), "0", "31622400"});
    EXPECT_EQ(r.status, 0) << format_name(i) << ": " << r.err;
    EXPECT_EQ(r.out, "01Jan60\n01Jan61\n") << format_name(i);
  }
  // Names are matched without regard to case, as for any module.
  const kelv_test::program_run lower = fmthost({"format", "-w", "9", "day042", "0"});
  EXPECT_EQ(lower.status, 0) << lower.err;
  EXPECT_EQ(lower.out, "01Jan1960\n");
}

TEST(HundredFormats, FormatsListsEveryOne) {
  const kelv_test::program_run r = fmthost({"formats"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string expected = "FORMAT  MODULE    WIDTHS  DEFAULT\n";
  for (int i = 0; i < kFormats; ++i) expected += format_name(i) + "  kelvcent  5-9     7\n";
  EXPECT_EQ(r.out, expected);
}

TEST(HundredFormats, CheckPassesEveryCheckOfEveryFormat) {
  const kelv_test::program_run r = fmthost({"check", std::string(HUNDRED_FORMATS_DIR) + "/kelvcent.so"});
  EXPECT_EQ(failed_lines(r.out), "") << r.out << r.err;
  EXPECT_FALSE(contains(r.out, "skip")) << r.out;
#ifndef KELV_SANITIZED
  EXPECT_EQ(r.status, 0) << r.err;
#endif
  std::string listed = "pass  registration request 1 (format list): formats DAY000";
  for (int i = 1; i < kFormats; ++i) listed += ", " + format_name(i);
  EXPECT_TRUE(contains(r.out, listed + "\n")) << r.out;
  for (int i = 0; i < kFormats; ++i) {
    EXPECT_TRUE(contains(r.out, "pass  format " + format_name(i) + ": width limits and field: refuses widths 4 and 10"))
        << format_name(i);
  }
}

}  // namespace
