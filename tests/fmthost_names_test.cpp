// Month and weekday names from locales: read into a single-byte character
// set by the reference host, and shown by fmthost in the user's one. The
// locales are compiled once, at the start, from the system's locale
// sources into a directory of their own that LOCPATH names, so that no
// installed locale is needed; without the sources every test is skipped.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/refhost/locale_names.h"
#include "tests/run_program.h"

extern char** environ;

// glibc's newlocale() keeps the split LOCPATH when it finds no locale;
// under LeakSanitizer that is no leak of this test's or the tool's.
constexpr const char* kGlibcLocaleLeak = "leak:argz_add_sep\n";
extern "C" const char* __lsan_default_suppressions() { return kGlibcLocaleLeak; }

namespace {

namespace fs = std::filesystem;

constexpr const char* kLocaleSources = "/usr/share/i18n/locales";

// A locale of its own whose names mix Greek (month 3) and Cyrillic
// (weekday 1): ISO-8859-7 holds all of them but that one Cyrillic letter.
constexpr const char* kMixedSource = R"(comment_char %
escape_char /
LC_IDENTIFICATION
copy "de_DE"
END LC_IDENTIFICATION
LC_CTYPE
copy "de_DE"
END LC_CTYPE
LC_COLLATE
copy "de_DE"
END LC_COLLATE
LC_MONETARY
copy "de_DE"
END LC_MONETARY
LC_NUMERIC
copy "de_DE"
END LC_NUMERIC
LC_TIME
abday "So";"Mo";"Di";"Mi";"Do";"Fr";"Sa"
day "Воскресенье";"Montag";"Dienstag";"Mittwoch";"Donnerstag";"Freitag";"Samstag"
abmon "Jan";"Feb";"Μάρ";"Apr";"Mai";"Jun";"Jul";"Aug";"Sep";"Okt";"Nov";"Dez"
mon "Januar";"Februar";"Μάρτιος";"April";"Mai";"Juni";"Juli";"August";"September";"Oktober";"November";"Dezember"
d_t_fmt "%a %d %b %Y %T"
d_fmt "%d.%m.%Y"
t_fmt "%T"
am_pm "";""
t_fmt_ampm ""
END LC_TIME
LC_MESSAGES
copy "de_DE"
END LC_MESSAGES
LC_PAPER
copy "de_DE"
END LC_PAPER
LC_NAME
copy "de_DE"
END LC_NAME
LC_ADDRESS
copy "de_DE"
END LC_ADDRESS
LC_TELEPHONE
copy "de_DE"
END LC_TELEPHONE
LC_MEASUREMENT
copy "de_DE"
END LC_MEASUREMENT
)";

struct compiled_locale {
  const char* source;   // a locale source of the system, or a file's path
  const char* charmap;
  const char* name;     // the directory made under LOCPATH
};

constexpr compiled_locale kLocales[] = {
    {"de_DE", "UTF-8", "de_DE.UTF-8"},    {"de_DE", "ISO-8859-1", "de_DE.ISO-8859-1"},
    {"ru_RU", "UTF-8", "ru_RU.UTF-8"},    {"ru_RU", "KOI8-R", "ru_RU.KOI8-R"},
    {"tr_TR", "UTF-8", "tr_TR.UTF-8"},    {"el_GR", "UTF-8", "el_GR.UTF-8"},
    {nullptr, "UTF-8", "mixed_XX.UTF-8"},  // kMixedSource
    {"C", "UTF-8", "C.UTF-8"},             // the user's locale of most tests
};

// Compiles kLocales into a temporary directory, all at once, and sets
// LOCPATH to it for this process and the programs it runs.
class compiled_locales : public ::testing::Environment {
 public:
  static const compiled_locales* get() { return instance_; }
  const std::string& skip_reason() const { return skip_reason_; }
  const std::string& failure() const { return failure_; }

  void SetUp() override {
    instance_ = this;
    for (const char* needed : {"de_DE", "ru_RU", "tr_TR", "el_GR", "C"}) {
      if (!fs::exists(fs::path(kLocaleSources) / needed)) {
        skip_reason_ = std::string("no locale source ") + kLocaleSources + "/" + needed +
                       " (the package locales provides them)";
        return;
      }
    }
    char pattern[] = "/tmp/fmthost_names_test.XXXXXX";
    if (!mkdtemp(pattern)) {
      failure_ = "cannot make a temporary directory";
      return;
    }
    dir_ = pattern;
    const fs::path mixed = dir_ / "mixed_XX";
    std::ofstream(mixed) << kMixedSource;

    std::vector<pid_t> children;
    for (const compiled_locale& l : kLocales) {
      // The output is a path, never a bare name: a bare name would go into
      // the system's locale archive.
      const std::string source = l.source ? l.source : mixed.string();
      const std::string output = (dir_ / l.name).string();
      std::vector<std::string> args = {"localedef", "-i", source, "-f", l.charmap, output};
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      pid_t pid;
      if (posix_spawnp(&pid, "localedef", nullptr, nullptr, argv.data(), environ) != 0) {
        skip_reason_ = "localedef cannot be run";
        return;
      }
      children.push_back(pid);
    }
    for (size_t i = 0; i < children.size(); ++i) {
      int status = 0;
      waitpid(children[i], &status, 0);
      if (!fs::exists(dir_ / kLocales[i].name / "LC_TIME")) {
        failure_ += std::string("localedef made no ") + kLocales[i].name + " (status " +
                    std::to_string(status) + "); ";
      }
    }
    setenv("LOCPATH", dir_.c_str(), 1);
    suppressions_ = dir_ / "lsan_suppressions";  // for the tool
    std::ofstream(suppressions_) << kGlibcLocaleLeak;
  }

  const fs::path& leak_suppressions() const { return suppressions_; }

  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

 private:
  static inline const compiled_locales* instance_ = nullptr;
  fs::path dir_;
  fs::path suppressions_;
  std::string skip_reason_;
  std::string failure_;
};

const ::testing::Environment* const kRegistered = ::testing::AddGlobalTestEnvironment(new compiled_locales);

#define NEEDS_COMPILED_LOCALES()                                                               \
  do {                                                                                         \
    if (!compiled_locales::get()->skip_reason().empty()) {                                     \
      GTEST_SKIP() << "locales cannot be compiled: " << compiled_locales::get()->skip_reason(); \
    }                                                                                          \
    ASSERT_EQ(compiled_locales::get()->failure(), "");                                         \
  } while (0)

// ---- the reference host: names in a single-byte character set --------------

struct charset_case {
  const char* locale;
  const char* charset;
  int month;          // 1 to 12
  const char* bytes;  // that month's name in charset
  const char* monday;
};
void PrintTo(const charset_case& c, std::ostream* os) { *os << c.locale; }

class LocaleNames : public ::testing::TestWithParam<charset_case> {};

TEST_P(LocaleNames, AreBytesOfOneSingleByteCharacterSet) {
  NEEDS_COMPILED_LOCALES();
  const charset_case& c = GetParam();
  host::locale_names found;
  ASSERT_EQ(host::read_locale_names(c.locale, found), host::locale_names_status::ok);
  EXPECT_EQ(found.charset, c.charset);
  EXPECT_EQ(found.names.id, c.locale);
  EXPECT_EQ(found.names.months[static_cast<size_t>(c.month - 1)], c.bytes);
  EXPECT_EQ(found.names.weekdays[1], c.monday);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleNames,
    ::testing::Values(
        // A locale's own single-byte set is kept; else the first candidate
        // that holds all: Latin-1 for German, Cyrillic ISO-8859-5 before
        // KOI8-R, ISO-8859-3 (the first with ğ and ş) for Turkish.
        charset_case{"de_DE.ISO-8859-1", "ISO-8859-1", 3, "M\xE4rz", "Montag"},
        charset_case{"de_DE.UTF-8", "ISO-8859-1", 3, "M\xE4rz", "Montag"},
        charset_case{"ru_RU.KOI8-R", "KOI8-R", 3, "\xCD\xC1\xD2\xD4\xC1",
                     "\xF0\xCF\xCE\xC5\xC4\xC5\xCC\xD8\xCE\xC9\xCB"},
        charset_case{"ru_RU.UTF-8", "ISO-8859-5", 3, "\xDC\xD0\xE0\xE2\xD0",
                     "\xBF\xDE\xDD\xD5\xD4\xD5\xDB\xEC\xDD\xD8\xDA"},
        charset_case{"tr_TR.UTF-8", "ISO-8859-3", 8, "A\xBBustos", "Pazartesi"},
        charset_case{"el_GR.UTF-8", "ISO-8859-7", 3, "\xCC\xE1\xF1\xF4\xDF\xEF\xF5",
                     "\xC4\xE5\xF5\xF4\xDD\xF1\xE1"}));

TEST(LocaleNames, NamesFitNoSetTellsTheCharacterThatStoppedTheBestCandidate) {
  NEEDS_COMPILED_LOCALES();
  host::locale_names found;
  EXPECT_EQ(host::read_locale_names("mixed_XX.UTF-8", found), host::locale_names_status::no_single_byte_charset);
  EXPECT_EQ(found.misfit, U'\u0412');  // the В of Воскресенье, past every Greek name
  EXPECT_EQ(found.misfit_name, "weekday 1");
  EXPECT_EQ(host::read_locale_names("xx_YY.UTF-8", found), host::locale_names_status::unknown_locale);
  // No name is no locale, not the environment's.
  EXPECT_EQ(host::read_locale_names("", found), host::locale_names_status::unknown_locale);
}

// ---- fmthost: the field converted for the terminal ----------------------

kelv_test::program_run run_fmthost(const std::vector<std::string>& args,
                                   std::map<std::string, std::optional<std::string>> env) {
  kelv_test::run_options options;
  for (const char* variable : {"LC_ALL", "LC_TIME", "LC_CTYPE", "LANG", "KELV_MODULE_PATH"}) {
    options.env.emplace(variable, std::nullopt);
  }
  for (auto& [name, value] : env) options.env[name] = value;
  options.env["LSAN_OPTIONS"] =
      "print_suppressions=0:suppressions=" + compiled_locales::get()->leak_suppressions().string();
  std::vector<std::string> argv = {FMTHOST_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return kelv_test::run_program(argv, options);
}

struct shown_case {
  std::vector<std::string> args;
  const char* user_locale;  // LC_ALL
  std::string out;
};
void PrintTo(const shown_case& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << a << ' ';
  *os << "under " << c.user_locale;
}

class ShownFields : public ::testing::TestWithParam<shown_case> {};

TEST_P(ShownFields, KeepTheirWidthInTheUsersCharacterSet) {
  NEEDS_COMPILED_LOCALES();
  const shown_case& c = GetParam();
  const kelv_test::program_run r = run_fmthost(c.args, {{"LC_ALL", c.user_locale}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, ShownFields,
    ::testing::Values(
        // 29 characters each, whatever bytes the terminal needs for them.
        shown_case{{"format", "--names", "de_DE.UTF-8", "DTWKDATX", "2026-03-09"}, "C.UTF-8",
                   "          Montag, 9 März 2026\n"},
        shown_case{{"format", "--names", "ru_RU.UTF-8", "DTWKDATX", "2026-03-09"}, "C.UTF-8",
                   "    Понедельник, 9 марта 2026\n"},
        shown_case{{"format", "--names", "ru_RU.KOI8-R", "DTWKDATX", "2026-03-09"}, "C.UTF-8",
                   "    Понедельник, 9 марта 2026\n"},
        shown_case{{"format", "--names", "tr_TR.UTF-8", "DTWKDATX", "2026-08-05"}, "C.UTF-8",
                   "     Çarşamba, 5 Ağustos 2026\n"},
        shown_case{{"format", "--names", "el_GR.UTF-8", "DTWKDATX", "2026-03-09"}, "C.UTF-8",
                   "      Δευτέρα, 9 Μαρτίου 2026\n"},
        // The first three characters of the month, not bytes.
        shown_case{{"format", "--names", "de_DE.UTF-8", "DTDATE", "2026-03-09", "2026-05-02"}, "C.UTF-8",
                   "09Mär26\n02Mai26\n"},
        shown_case{{"format", "--names", "el_GR.UTF-8", "-w", "9", "DTDATE", "2026-05-02"}, "C.UTF-8",
                   "02Μαΐ2026\n"},
        shown_case{{"widths", "--names", "ru_RU.UTF-8", "DTDATE", "2026-03-09"}, "C.UTF-8",
                   "5  09мар\n6   09мар\n7  09мар26\n8   09мар26\n9  09мар2026\n"},
        // Into a single-byte terminal: its own bytes, or ? where it has
        // no such character.
        shown_case{{"format", "--names", "de_DE.UTF-8", "DTWKDATX", "2026-03-09"}, "de_DE.ISO-8859-1",
                   "          Montag, 9 M\xE4rz 2026\n"},
        shown_case{{"format", "--names", "ru_RU.UTF-8", "DTWKDATX", "2026-03-09"}, "ru_RU.KOI8-R",
                   "    \xF0\xCF\xCE\xC5\xC4\xC5\xCC\xD8\xCE\xC9\xCB, 9 \xCD\xC1\xD2\xD4\xC1 2026\n"},
        shown_case{{"format", "--names", "de_DE.UTF-8", "DTWKDATX", "2026-03-09"}, "C",
                   "          Montag, 9 M?rz 2026\n"},
        shown_case{{"format", "--names", "ru_RU.UTF-8", "DTDATE", "2026-03-09"}, "C", "09???26\n"},
        // The built-in names need no conversion.
        shown_case{{"format", "--names", "nl", "DTWKDATX", "2026-03-09"}, "ru_RU.KOI8-R",
                   "        maandag, 9 maart 2026\n"}));

TEST(NamesOfLcTime, FollowLcAllThenLcTimeThenLang) {
  NEEDS_COMPILED_LOCALES();
  const std::vector<std::string> args = {"format", "--names", "locale", "DTWKDATX", "2026-03-09"};
  // The names of LC_TIME, shown in the character set of LANG's LC_CTYPE.
  kelv_test::program_run r = run_fmthost(args, {{"LC_TIME", "ru_RU.KOI8-R"}, {"LANG", "C.UTF-8"}});
  EXPECT_EQ(r.out, "    Понедельник, 9 марта 2026\n") << r.err;
  r = run_fmthost(args, {{"LANG", "de_DE.UTF-8"}});
  EXPECT_EQ(r.out, "          Montag, 9 März 2026\n") << r.err;
  r = run_fmthost(args, {{"LC_ALL", "de_DE.UTF-8"}, {"LC_TIME", "ru_RU.KOI8-R"}});
  EXPECT_EQ(r.out, "          Montag, 9 März 2026\n") << r.err;
  // Nothing set: the C locale's English names.
  r = run_fmthost(args, {});
  EXPECT_EQ(r.out, "         Monday, 9 March 2026\n") << r.err;

  r = run_fmthost(args, {{"LC_TIME", "xx_YY.UTF-8"}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "fmthost: the locale \"xx_YY.UTF-8\" (of LC_TIME) is not installed (locale -a lists the system's "
            "locales; those of the directories LOCPATH names count too)\n");
}

TEST(NamesOfALocale, ThatFitNoSingleByteSetAreRefusedInOneLine) {
  NEEDS_COMPILED_LOCALES();
  // The character by its number, whatever the terminal can show.
  for (const auto& [user_locale, character] : {std::pair{"C.UTF-8", "U+0412"}, std::pair{"C", "U+0412"}}) {
    const kelv_test::program_run r =
        run_fmthost({"format", "--names", "mixed_XX.UTF-8", "DTDATE", "0"}, {{"LC_ALL", user_locale}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("fmthost: the names of locale \"mixed_XX.UTF-8\" fit no single-byte character set: ") +
                         character + " of weekday 1 is in none of ISO-8859-1 to ISO-8859-16, KOI8-R and CP1251\n");
  }
}

}  // namespace
