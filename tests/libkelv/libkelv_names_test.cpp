// Names for a host through the library: the built-in sets, the caller's
// own in UTF-8 or a single-byte set, a locale compiled for the test, and
// the names it refuses; fields shown in UTF-8.
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <filesystem>

#include "tests/libkelv/libkelv_fixture.h"

// Shows which month and weekday names a host writes into its date fields, and which name sets are
// turned down. The tests install names in the fixture's host with use() and read the effect back
// through march9(), which formats one fixed Monday and converts the field to UTF-8. A field itself
// holds one byte a character in the set that kelv_charset() reports, so raw field bytes and
// converted text are checked apart. The locale test also runs localedef as a child process, with
// the environment declared here, and looks the result up through LOCPATH.
extern char** environ;

// glibc's newlocale() keeps the split LOCPATH when it finds no locale.
extern "C" const char* __lsan_default_suppressions() { return "leak:argz_add_sep\n"; }

namespace {

namespace fs = std::filesystem;
using libkelv_test::module_dir;
using libkelv_test::opened_host;

// Day 0 is 1 January 1960: 66 years of 365 days and 17 leap days make 24107 for 1 January 2026,
// and 31 + 28 + 8 more give 24174.
constexpr double kMarch9 = 24174.0;  // Monday 9 March 2026, in days

const char* const kEnglishMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
// Sunday comes first, so index 1 is Monday, the weekday of the sample date.
const char* const kEnglishWeekdays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

class LibkelvNames : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on with a host that did
  // not open.
  void SetUp() override { ASSERT_EQ(h_.status, KELV_OK) << h_.message; }

  // The host's DTWKDATX field of 9 March 2026 at width 37, in UTF-8.
  std::string march9() {
    char field[37];
    EXPECT_EQ(kelv_format(h_.host, "DTWKDATX", 37, KELV_UNIT_DAYS, kMarch9, field, sizeof field, nullptr), KELV_OK);
    // A character takes at most four bytes in UTF-8, and the last byte is for the NUL.
    char text[4 * 37 + 1];
    size_t n = 0;
    EXPECT_EQ(kelv_to_utf8(h_.host, field, sizeof field, text, sizeof text, &n), KELV_OK) << kelv_errmsg();
    std::string shown(text, n);
    // The text stands at the right of the field: "Monday, 9 March 2026" has 20 characters, so 17
    // blanks are cut at width 37. An all-blank field would make substr() throw, which also fails
    // the test.
    return shown.substr(shown.find_first_not_of(' '));
  }

  // Sets names and frees them, as a caller may at once.
  void use(kelv_names* names) {
    // A fatal failure leaves only this function, not the test that called it.
    ASSERT_EQ(kelv_set_names(h_.host, names), KELV_OK);
    kelv_names_free(names);
  }

  // The framework builds a new fixture object for each test, so names set in one test never reach
  // another.
  opened_host h_{module_dir()};
};

TEST_F(LibkelvNames, BuiltInSetsAndEnglishAgain) {
  EXPECT_EQ(march9(), "Monday, 9 March 2026");
  EXPECT_STREQ(kelv_charset(h_.host), "ASCII");
  kelv_names* nl = nullptr;
  ASSERT_EQ(kelv_names_named("nl", &nl), KELV_OK);
  use(nl);
  EXPECT_EQ(march9(), "maandag, 9 maart 2026");
  char field[7];
  ASSERT_EQ(kelv_format(h_.host, "DTDATE", 7, KELV_UNIT_DAYS, kMarch9, field, 7, nullptr), KELV_OK);
  EXPECT_EQ(std::string(field, 7), "09maa26");
  ASSERT_EQ(kelv_set_names(h_.host, nullptr), KELV_OK);
  EXPECT_EQ(march9(), "Monday, 9 March 2026");
}

TEST_F(LibkelvNames, CustomNamesInUtf8OrASingleByteSet) {
  std::array<const char*, 12> months;
  std::copy(std::begin(kEnglishMonths), std::end(kEnglishMonths), months.begin());
  std::array<const char*, 7> weekdays;
  std::copy(std::begin(kEnglishWeekdays), std::end(kEnglishWeekdays), weekdays.begin());
  // Index 2 is March and weekday 1 is Monday, the two names that the sample date shows; the other
  // names stay English.
  months[2] = "M\xC3\xA4rz";    // UTF-8
  weekdays[1] = "Montag";
  kelv_names* names = nullptr;
  ASSERT_EQ(kelv_names_custom(months.data(), weekdays.data(), nullptr, &names), KELV_OK) << kelv_errmsg();
  use(names);
  EXPECT_STREQ(kelv_charset(h_.host), "ISO-8859-1");
  EXPECT_EQ(march9(), "Montag, 9 M\xC3\xA4rz 2026");
  char field[7];
  ASSERT_EQ(kelv_format(h_.host, "DTDATE", 7, KELV_UNIT_DAYS, kMarch9, field, 7, nullptr), KELV_OK);
  // The three characters of the month take three bytes here; in UTF-8 they would take four and the
  // field would not fit its width of 7.
  EXPECT_EQ(std::string(field, 7), "09M\xE4r26") << "one byte a character in the field";

  months[2] = "\xCD\xC1\xD2\xD4";  // KOI8-R: "март"
  // "Montag" stays in the list: its letters are ASCII and have the same bytes in KOI8-R.
  ASSERT_EQ(kelv_names_custom(months.data(), weekdays.data(), "KOI8-R", &names), KELV_OK) << kelv_errmsg();
  use(names);
  EXPECT_STREQ(kelv_charset(h_.host), "KOI8-R");
  EXPECT_EQ(march9(), "Montag, 9 \xD0\xBC\xD0\xB0\xD1\x80\xD1\x82 2026");
}

TEST_F(LibkelvNames, RefusesNamesItCannotUse) {
  std::array<const char*, 12> months;
  std::copy(std::begin(kEnglishMonths), std::end(kEnglishMonths), months.begin());
  const std::string long_name(256, 'x');
  // Only month 3 and the character set vary, so a refusal can come from nothing else. In the
  // second case E4 opens a three-byte UTF-8 sequence, but an "r" follows it.
  const struct {
    const char* month3;
    const char* charset;
    kelv_status status;
    const char* message;
  } cases[] = {
      {"\xE6\x9C\x88", nullptr, KELV_ERR_NAMES,
       "the custom names fit no single-byte character set: U+6708 of month 3 is in none of ISO-8859-1 to "
       "ISO-8859-16, KOI8-R and CP1251"},
      {"M\xE4rz", "UTF-8", KELV_ERR_NAMES, "the custom names are not valid UTF-8"},
      {"March", "UTF-16", KELV_ERR_NAMES,
       "the character set \"UTF-16\" is not a single-byte set that iconv knows; name UTF-8 or a single-byte set"},
      {"March", "NO-SUCH-SET", KELV_ERR_NAMES,
       "the character set \"NO-SUCH-SET\" is not a single-byte set that iconv knows; name UTF-8 or a single-byte set"},
      {"\x81", "CP1252", KELV_ERR_NAMES, "the names are not valid CP1252"},
      {"", nullptr, KELV_ERR_ARGUMENT, "custom names: month 3 has 0 bytes; a name has 1 to 255"},
      {long_name.c_str(), nullptr, KELV_ERR_ARGUMENT, "custom names: month 3 has 256 bytes; a name has 1 to 255"},
      {nullptr, nullptr, KELV_ERR_ARGUMENT, "custom names: month 3 is a null pointer"},
  };
  for (const auto& c : cases) {
    months[2] = c.month3;
    // The pointer starts out as some address other than null, so the check below proves that a
    // refusal writes null; it is never read through.
    kelv_names* names = reinterpret_cast<kelv_names*>(&months);  // must become null
    EXPECT_EQ(kelv_names_custom(months.data(), kEnglishWeekdays, c.charset, &names), c.status) << c.message;
    EXPECT_STREQ(kelv_errmsg(), c.message);
    EXPECT_EQ(names, nullptr);
  }
  kelv_names* names = nullptr;
  EXPECT_EQ(kelv_names_named("xx_NOWHERE.UTF-8", &names), KELV_ERR_NAMES);
  EXPECT_STREQ(kelv_errmsg(), "no name set \"xx_NOWHERE.UTF-8\": neither a built-in set (en, nl), locale (the "
                              "locale of LC_TIME) nor an installed locale (locale -a lists the system's; those "
                              "of the directories LOCPATH names count too)");
  EXPECT_EQ(names, nullptr);
  EXPECT_EQ(kelv_names_named(nullptr, &names), KELV_ERR_ARGUMENT);
  EXPECT_EQ(march9(), "Monday, 9 March 2026") << "a refusal leaves the host as it was";
}

TEST_F(LibkelvNames, ToUtf8NeedsRoomAndValidBytes) {
  char out[8];
  // A start value that no call here gives, so a length left unwritten would show.
  size_t n = 99;
  EXPECT_EQ(kelv_to_utf8(h_.host, "09Mar26", 7, out, sizeof out, &n), KELV_OK);
  EXPECT_STREQ(out, "09Mar26");
  EXPECT_EQ(n, 7u);
  // Seven characters need eight bytes with the NUL; the count given back in n leaves the NUL out.
  EXPECT_EQ(kelv_to_utf8(h_.host, "09Mar26", 7, out, 7, &n), KELV_ERR_ARGUMENT);
  EXPECT_STREQ(kelv_errmsg(), "the field's 7 bytes of UTF-8 and a NUL do not fit 7 bytes");
  // The host still has its English names, whose set is ASCII, so a byte above 7F belongs to no
  // character.
  EXPECT_EQ(kelv_to_utf8(h_.host, "\xE4", 1, out, sizeof out, &n), KELV_ERR_ARGUMENT);
  EXPECT_STREQ(kelv_errmsg(), "the field holds bytes that are not ASCII");
}

// A locale compiled from the system's sources into a directory of its own.
TEST_F(LibkelvNames, ALocalesNamesInASingleByteSet) {
  if (!fs::exists("/usr/share/i18n/locales/de_DE")) GTEST_SKIP() << "no locale sources (package locales)";
  // mkdtemp() writes the name it chose over the X's, so this must be an array that can be changed.
  char pattern[] = "/tmp/libkelv_names_test.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  std::string output = (dir / "de_DE.UTF-8").string();
  std::vector<std::string> args = {"localedef", "-i", "de_DE", "-f", "UTF-8", output};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must neither change nor go away before the
  // spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  ASSERT_EQ(posix_spawnp(&pid, "localedef", nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  // The compiled file decides, not the exit status, which is shown only to explain a failure.
  ASSERT_TRUE(fs::exists(dir / "de_DE.UTF-8" / "LC_TIME")) << "localedef status " << status;
  setenv("LOCPATH", dir.c_str(), 1);
  kelv_names* names = nullptr;
  const kelv_status named = kelv_names_named("de_DE.UTF-8", &names);
  // LOCPATH and the directory are cleared away before the result is asserted, so a failed lookup
  // leaves neither behind. The names must then work without the files they came from.
  unsetenv("LOCPATH");
  fs::remove_all(dir);
  ASSERT_EQ(named, KELV_OK) << kelv_errmsg();
  use(names);
  EXPECT_STREQ(kelv_charset(h_.host), "ISO-8859-1");
  EXPECT_EQ(march9(), "Montag, 9 M\xC3\xA4rz 2026");
}

}  // namespace
