// The library's functions for tools: bound formatters, hosts built a
// module at a time, each module's own records, and the host's calendar.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/libkelv/libkelv_fixture.h"

namespace {

using libkelv_test::module_dir;
using libkelv_test::opened_host;

const std::string kModules = module_dir();

// A host that closes on leaving the scope, opened empty.
struct empty_host {
  kelv_host* host = nullptr;
  // EXPECT, because a constructor cannot use ASSERT. If the call fails, host stays null and
  // kelv_close() accepts that.
  empty_host() { EXPECT_EQ(kelv_open_empty(&host), KELV_OK); }
  ~empty_host() { kelv_close(host); }
};

// Takes the length from the caller, since the text of a field is bounded by its width and not by a
// NUL.
std::string field_of(const char* bytes, size_t n) { return std::string(bytes, n); }

TEST(LibkelvFormatter, GivesTheBytesAndStatusOfKelvFormat) {
  opened_host h(kModules.c_str());
  ASSERT_EQ(h.status, KELV_OK) << h.message;
  // Width 0 asks for the format's default, 29 for DTWKDATX, so nine blanks precede 20 characters.
  // 951782400 Unix seconds are 11016 days after 1970, which is 29 February 2000. Day -200000
  // cannot be shown, so the field fills with asterisks.
  const struct {
    const char* format;
    int width;
    kelv_unit unit;
    double value;
    const char* field;
    int32_t status;
  } cases[] = {
      {"DTWKDATX", 0, KELV_UNIT_DAYS, 24174, "         Monday, 9 March 2026", RC_OK},
      {"dtdate", 9, KELV_UNIT_UNIX_SECONDS, 951782400.0, "29Feb2000", RC_OK},
      {"DTDATE", 7, KELV_UNIT_HOST_SECONDS, 0.0, "01Jan60", RC_OK},
      {"DTDATE", 7, KELV_UNIT_DAYS, -200000, "*******", RC_OUT_OF_RANGE},
  };
  for (const auto& c : cases) {
    kelv_formatter* f = nullptr;
    ASSERT_EQ(kelv_formatter_open(h.host, c.format, c.width, c.unit, &f), KELV_OK) << kelv_errmsg();
    // The width is read back from the formatter, which turns a requested 0 into the real one; the
    // expected field must be just as long.
    const size_t width = static_cast<size_t>(kelv_formatter_width(f));
    ASSERT_EQ(width, std::strlen(c.field)) << c.format;
    // Twice, so that a record left changed by the first call shows.
    for (int round = 0; round < 2; ++round) {
      char bound[64], once[64];
      // The start values differ, so two statuses that were never written cannot pass as equal.
      int32_t bound_status = -1, once_status = -2;
      // The call itself succeeds even for a value out of range; what the format made of the value
      // arrives separately in bound_status.
      ASSERT_EQ(kelv_formatter_call(f, c.value, bound, &bound_status), KELV_OK);
      ASSERT_EQ(kelv_format(h.host, c.format, c.width, c.unit, c.value, once, sizeof once, &once_status), KELV_OK);
      EXPECT_EQ(field_of(bound, width), c.field) << c.format;
      EXPECT_EQ(field_of(bound, width), field_of(once, width)) << c.format;
      EXPECT_EQ(bound_status, c.status) << c.format;
      EXPECT_EQ(bound_status, once_status) << c.format;
    }
    // Closed inside the loop, while the host it was opened on is still open.
    kelv_formatter_close(f);
  }
}

TEST(LibkelvFormatter, RefusesAsKelvFormatDoes) {
  opened_host h(kModules.c_str());
  ASSERT_EQ(h.status, KELV_OK) << h.message;
  // Starts as an address that is not null, so the first refusal must clear it for the check to
  // pass; it is never read through.
  kelv_formatter* f = reinterpret_cast<kelv_formatter*>(&h);  // must come back null
  EXPECT_EQ(kelv_formatter_open(h.host, "DTNOPE", 0, KELV_UNIT_DAYS, &f), KELV_ERR_FORMAT);
  EXPECT_EQ(f, nullptr);
  // One more than 9, the widest DTDATE.
  EXPECT_EQ(kelv_formatter_open(h.host, "DTDATE", 10, KELV_UNIT_DAYS, &f), KELV_ERR_WIDTH);
  EXPECT_EQ(kelv_formatter_open(h.host, "DTDATE", 7, static_cast<kelv_unit>(3), &f), KELV_ERR_UNIT);
  EXPECT_EQ(kelv_formatter_open(h.host, "DTDATE", 7, KELV_UNIT_DAYS, nullptr), KELV_ERR_ARGUMENT);
  char field[8];
  EXPECT_EQ(kelv_formatter_call(nullptr, 0.0, field, nullptr), KELV_ERR_ARGUMENT);
  kelv_formatter_close(nullptr);
}

TEST(LibkelvModules, AHostBuiltAModuleAtATime) {
  empty_host h;
  // An empty host is valid: it counts nothing, and looking up a format is an ordinary failure.
  EXPECT_EQ(kelv_module_count(h.host), 0u);
  EXPECT_EQ(kelv_format_count(h.host), 0u);
  EXPECT_EQ(kelv_find_format(h.host, "DTDATE", nullptr), KELV_ERR_FORMAT);

  const std::string amit = kModules + "/kelvamit.so", anor = kModules + "/kelvanor.so";
  ASSERT_EQ(kelv_add_module(h.host, amit.c_str()), KELV_OK) << kelv_errmsg();
  // A file that is no module is refused, naming it, and the host keeps
  // what it had.
  const std::string text = ::testing::TempDir() + "/libkelv_not_a_module.so";
  // The temporary stream closes here, so the text is on disk before the host tries the file.
  std::ofstream(text) << "no module\n";
  EXPECT_EQ(kelv_add_module(h.host, text.c_str()), KELV_ERR_MODULE);
  EXPECT_NE(std::string(kelv_errmsg()).find(text), std::string::npos) << kelv_errmsg();
  std::filesystem::remove(text);
  ASSERT_EQ(kelv_add_module(h.host, anor.c_str()), KELV_OK) << kelv_errmsg();
  // The same file again registers DTDATE a second time: listed once as a
  // format, twice by module.
  ASSERT_EQ(kelv_add_module(h.host, amit.c_str()), KELV_OK) << kelv_errmsg();

  ASSERT_EQ(kelv_module_count(h.host), 3u);
  ASSERT_EQ(kelv_format_count(h.host), 2u);
  // Modules are listed in the order they were added, repeats included, unlike formats, which are
  // listed once.
  const char* expected[][2] = {{"kelvamit.so", "DTDATE"}, {"kelvanor.so", "DTWKDATX"}, {"kelvamit.so", "DTDATE"}};
  for (size_t m = 0; m < 3; ++m) {
    kelv_module_info module{};
    ASSERT_EQ(kelv_module_at(h.host, m, &module), KELV_OK);
    EXPECT_EQ(std::filesystem::path(module.path).filename(), expected[m][0]);
    ASSERT_EQ(module.format_count, 1u);
    EXPECT_EQ(std::memcmp(module.image->marker, IMAGE_INFO_MARKER, sizeof IMAGE_INFO_MARKER), 0);
    // The same address, not an equal copy: the descriptor is the one that the module's own image
    // record points to.
    EXPECT_EQ(module.image->pcns->first, module.descriptor);
    kelv_format_info info{};
    const fmtitem* item = nullptr;
    const void* function = nullptr;
    ASSERT_EQ(kelv_module_format_at(h.host, m, 0, &info, &item, &function), KELV_OK);
    EXPECT_STREQ(info.name, expected[m][1]);
    EXPECT_STREQ(item->name, expected[m][1]);
    // The host's description of the format must agree with the module's own record of it.
    EXPECT_EQ(info.min_width, item->min_width);
    EXPECT_NE(function, nullptr);
    EXPECT_STREQ(info.module, module.path);
  }
  kelv_module_info none{};
  // Three modules have indexes 0 to 2, and module 0 has a single format, so index 1 in the next
  // call is out of range too.
  EXPECT_EQ(kelv_module_at(h.host, 3, &none), KELV_ERR_ARGUMENT);
  EXPECT_EQ(kelv_module_format_at(h.host, 0, 1, nullptr, nullptr, nullptr), KELV_ERR_ARGUMENT);

  // Formats through the host built so: the first module's DTDATE.
  char field[16];
  int32_t status = -1;
  // Width 0 gives DTDATE its default of 7, so only the first 7 of the 16 bytes are compared.
  ASSERT_EQ(kelv_format(h.host, "DTDATE", 0, KELV_UNIT_DAYS, 24174, field, sizeof field, &status), KELV_OK);
  EXPECT_EQ(field_of(field, 7), "09Mar26");
}

TEST(LibkelvModules, VersionRecordAsTheModuleCopiesIt) {
  opened_host h((kModules + "/kelvanor.so").c_str());
  ASSERT_EQ(h.status, KELV_OK) << h.message;
  // Eight bytes more than the record, so that a write past its end lands in the array where the
  // test can see it. The alignment suits a verinfo placed at the start.
  alignas(verinfo) unsigned char record[VERINFO_SIZE + 8];
  // A fill byte that shows which bytes the call has written; the first byte past the record must
  // still hold it afterwards.
  std::memset(record, 0xA5, sizeof record);
  int32_t answer = -1;
  ASSERT_EQ(kelv_module_version(h.host, 0, record, VERINFO_SIZE, &answer), KELV_OK);
  EXPECT_EQ(answer, 0);
  verinfo v;
  std::memcpy(&v, record, sizeof v);
  EXPECT_STREQ(v.version9, "version");
  EXPECT_EQ(std::strncmp(v.hotfix_field, VERINFO_HOTFIX_MARKER, std::strlen(VERINFO_HOTFIX_MARKER)), 0);
  EXPECT_EQ(record[VERINFO_SIZE], 0xA5) << "nothing past the record";
  // One byte too few is refused outright. The next call names module 1, but a host opened from one
  // file has only module 0.
  EXPECT_EQ(kelv_module_version(h.host, 0, record, VERINFO_SIZE - 1, &answer), KELV_ERR_ARGUMENT);
  EXPECT_EQ(kelv_module_version(h.host, 1, record, VERINFO_SIZE, &answer), KELV_ERR_ARGUMENT);
}

TEST(LibkelvModules, SearchDirectoriesAreThoseOfTheModulePath) {
  const char* old = std::getenv("KELV_MODULE_PATH");
  // Copied before the environment changes, since the pointer from getenv() may not stay valid.
  const std::string saved = old ? old : "";
  // Splits into /a, an empty part, /b/c and another empty part. Empty parts take no index, so /b/c
  // is number 1 and number 2 is null.
  setenv("KELV_MODULE_PATH", "/a::/b/c:", 1);
  EXPECT_STREQ(kelv_module_search_dir(0), "/a");
  EXPECT_STREQ(kelv_module_search_dir(1), "/b/c");
  EXPECT_EQ(kelv_module_search_dir(2), nullptr);
  // Unset: the build's modules, beside the library in its build tree.
  unsetenv("KELV_MODULE_PATH");
  ASSERT_NE(kelv_module_search_dir(0), nullptr);
  // Both sides are brought to canonical form, because one directory can be spelled in several
  // ways.
  EXPECT_EQ(std::filesystem::weakly_canonical(kelv_module_search_dir(0)), std::filesystem::weakly_canonical(kModules));
  EXPECT_EQ(kelv_module_search_dir(1), nullptr);
  // Nothing to do if the variable was unset before, as it is unset at this point.
  if (old) setenv("KELV_MODULE_PATH", saved.c_str(), 1);
}

TEST(LibkelvCalendar, DayNumbersOfTheHostsCalendar) {
  // Day numbers from Python's datetime (proleptic Gregorian), but the host
  // has no 29 February 4000: its 1 March 4000 is one day earlier.
  const struct {
    int64_t year;
    int month, day;
    int64_t days;
  } dates[] = {{1960, 1, 1, 0},           {1959, 12, 31, -1},     {2026, 3, 9, 24174},
               {2000, 2, 29, 14669},      {1582, 10, 15, -137774}, {2400, 2, 29, 160766},
               {3999, 12, 31, 745094},    {1, 1, 1, -715509},     {4000, 2, 28, 745153},
               {4000, 3, 1, 745154}};
  // Days before 1960 are negative. Around the odd leap year, 31 December 3999 is 745094, and 31 +
  // 28 days later 28 February 4000 is 745153; the next day is already 1 March, 745154.
  for (const auto& d : dates) {
    int64_t days = 0;
    EXPECT_EQ(kelv_day_number(d.year, d.month, d.day, &days), KELV_OK) << d.year << "-" << d.month << "-" << d.day;
    EXPECT_EQ(days, d.days) << d.year << "-" << d.month << "-" << d.day;
  }
  // Besides 29 February in 4000 and 1900, these are a day or month just outside its range and a
  // year too large for the calendar.
  const struct {
    int64_t year;
    int month, day;
  } refused[] = {{4000, 2, 29}, {1900, 2, 29}, {2026, 4, 31}, {2026, 13, 1}, {2026, 0, 1}, {2026, 1, 0},
                 {2026, 1, 32}, {2000000000, 1, 1}};
  for (const auto& r : refused) {
    // A refused date must leave the caller's variable alone, so it starts with a value to
    // recognise.
    int64_t days = 42;
    EXPECT_EQ(kelv_day_number(r.year, r.month, r.day, &days), KELV_ERR_ARGUMENT) << r.year << "-" << r.month;
    EXPECT_EQ(days, 42);
  }
  EXPECT_EQ(kelv_day_number(2026, 1, 1, nullptr), KELV_ERR_ARGUMENT);
  // A month outside 1 to 12 has 0 days here, since this function returns no status.
  const struct {
    int64_t year;
    int month, days;
  } lengths[] = {{2000, 2, 29}, {1900, 2, 28}, {2024, 2, 29}, {4000, 2, 28}, {2026, 4, 30}, {2026, 12, 31},
                 {2026, 13, 0}, {2026, 0, 0}};
  for (const auto& l : lengths) EXPECT_EQ(kelv_days_in_month(l.year, l.month), l.days) << l.year << "-" << l.month;
}

}  // namespace
