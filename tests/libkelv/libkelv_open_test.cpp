// Opening a host: where the library looks for modules, what it says when
// it finds none or a file that is no module, and the formats it lists.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/libkelv/libkelv_fixture.h"

namespace {

namespace fs = std::filesystem;
using libkelv_test::module_dir;
using libkelv_test::opened_host;

// A scratch directory, removed with everything in it.
struct scratch_dir {
  fs::path path;
  scratch_dir() {
    // mkdtemp() changes this array in place and returns a pointer to it; the assignment to path
    // takes a copy that outlives the constructor.
    char pattern[] = "/tmp/libkelv_test.XXXXXX";
    path = mkdtemp(pattern);
  }
  ~scratch_dir() { fs::remove_all(path); }
};

// Sets or unsets KELV_MODULE_PATH for one test, and puts back what was.
struct module_path_env {
  std::string saved;
  // Tells a variable that was unset from one set to an empty string, which saved alone cannot do.
  bool had;
  explicit module_path_env(const char* value) {
    const char* old = std::getenv("KELV_MODULE_PATH");
    had = old != nullptr;
    // The text is copied before the environment changes, since setenv() and unsetenv() may
    // invalidate what getenv() returned.
    if (had) saved = old;
    if (value) setenv("KELV_MODULE_PATH", value, 1); else unsetenv("KELV_MODULE_PATH");
  }
  // Runs on an early return from a failed ASSERT too, so the next test sees the old environment.
  ~module_path_env() {
    if (had) setenv("KELV_MODULE_PATH", saved.c_str(), 1); else unsetenv("KELV_MODULE_PATH");
  }
};

// Gives the names in the host's own index order. EXPECT is used because ASSERT works only in
// functions that return void.
std::vector<std::string> format_names(const kelv_host* host) {
  std::vector<std::string> names;
  for (size_t i = 0; i < kelv_format_count(host); ++i) {
    kelv_format_info info{};
    EXPECT_EQ(kelv_format_at(host, i, &info), KELV_OK);
    names.push_back(info.name);
  }
  return names;
}

const std::string kModules = std::string(module_dir());
// Whole vectors are compared, so the order counts as well as the names.
const std::vector<std::string> kBothFormats = {"DTDATE", "DTWKDATX"};

TEST(LibkelvOpen, FindsTheModulesWhereverItIsPointed) {
  // Splits at the colons into two empty parts, the directory and a last empty part; only the
  // directory may count. The string must outlive the cases, which keep a pointer into it.
  const std::string with_empty_parts = "::" + kModules + ":";
  // The "a directory" case sets the variable to a path that does not exist and still expects both
  // formats, so the argument must win over the variable.
  const struct {
    const char* what;
    const char* env;   // KELV_MODULE_PATH, null for unset
    std::string path;  // the argument, empty for NULL
    std::vector<std::string> formats;
  } cases[] = {
      {"beside the library", nullptr, "", kBothFormats},
      {"empty KELV_MODULE_PATH counts as unset", "", "", kBothFormats},
      {"KELV_MODULE_PATH with empty parts", with_empty_parts.c_str(), "", kBothFormats},
      {"a directory", "/nonexistent", kModules, kBothFormats},
      {"a file", nullptr, kModules + "/kelvamit.so", {"DTDATE"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Must come before the host, which reads the variable while it opens.
    module_path_env env(c.env);
    opened_host h(c.path.empty() ? nullptr : c.path.c_str());
    ASSERT_EQ(h.status, KELV_OK) << h.message;
    EXPECT_EQ(format_names(h.host), c.formats);
    EXPECT_EQ(kelv_skipped(h.host, 0), nullptr);
  }
}

TEST(LibkelvOpen, NamesWhereItLookedWhenNothingLoads) {
  scratch_dir empty, junk;
  // The temporary stream closes at the end of the statement, so the text is in the file before a
  // host looks at it.
  std::ofstream(junk.path / "notes.so") << "not a module\n";
  const std::string junk_file = (junk.path / "notes.so").string();
  // A directory that yields nothing gives KELV_ERR_NO_MODULES, while a single file named as the
  // path gives KELV_ERR_MODULE, whether it is missing or no module.
  const struct {
    const char* what;
    std::string env;
    std::string path;
    kelv_status status;
    std::vector<std::string> message_parts;
  } cases[] = {
      {"an empty KELV_MODULE_PATH directory", empty.path.string(), "", KELV_ERR_NO_MODULES,
       {"no modules found in " + empty.path.string() + " (KELV_MODULE_PATH)"}},
      {"an empty directory named", "", empty.path.string(), KELV_ERR_NO_MODULES,
       {"no modules found in " + empty.path.string()}},
      {"a directory whose one file is no module", "", junk.path.string(), KELV_ERR_NO_MODULES,
       {"1 did not load", junk_file + " is not a module"}},
      {"a missing file", "", "/nonexistent/kelvanor.so", KELV_ERR_MODULE,
       {"cannot open /nonexistent/kelvanor.so: No such file or directory"}},
      {"a file that is no module", "", junk_file, KELV_ERR_MODULE, {junk_file + " is not a module"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty env means unset here, so the cases that name a path run without the variable.
    module_path_env env(c.env.empty() ? nullptr : c.env.c_str());
    opened_host h(c.path.empty() ? nullptr : c.path.c_str());
    EXPECT_EQ(h.status, c.status);
    EXPECT_EQ(h.host, nullptr);
    // Looks for parts rather than the whole message, as the text around them may vary from case to
    // case.
    for (const std::string& part : c.message_parts) EXPECT_NE(h.message.find(part), std::string::npos) << h.message;
  }
}

TEST(LibkelvOpen, PassesOverAFileOfADirectoryThatIsNoModule) {
  scratch_dir dir;
  // Only one real module is copied, so DTWKDATX alone must be listed although the other file fails
  // to load.
  fs::copy_file(kModules + "/kelvanor.so", dir.path / "kelvanor.so");
  std::ofstream(dir.path / "broken.so") << "not a module\n";
  opened_host h(dir.path.c_str());
  ASSERT_EQ(h.status, KELV_OK) << h.message;
  EXPECT_EQ(format_names(h.host), std::vector<std::string>{"DTWKDATX"});
  // Fatal, because the next line builds a string from this pointer and must not get null.
  ASSERT_NE(kelv_skipped(h.host, 0), nullptr);
  EXPECT_EQ(std::string(kelv_skipped(h.host, 0)), (dir.path / "broken.so").string() + " is not a module: not an ELF file");
  // Null marks the end of the skipped files: there was just one.
  EXPECT_EQ(kelv_skipped(h.host, 1), nullptr);
}

TEST(LibkelvFormats, ListsEachFormatOnceWithItsWidthsAndTheFirstModule) {
  // Two copies of one module: the format is the first file's.
  scratch_dir dir;
  // Both copies register DTDATE. The file names settle which is first, and the expected module
  // below is a_copy.so.
  for (const char* name : {"a_copy.so", "b_copy.so"}) fs::copy_file(kModules + "/kelvamit.so", dir.path / name);
  fs::copy_file(kModules + "/kelvanor.so", dir.path / "kelvanor.so");
  opened_host h(dir.path.c_str());
  ASSERT_EQ(h.status, KELV_OK) << h.message;
  // Three files but two formats: the second DTDATE adds no entry. Fatal, since the loop below
  // reads both entries.
  ASSERT_EQ(kelv_format_count(h.host), 2u);
  const struct {
    const char* name;
    int min, max, default_width;
    std::string module;
  } expected[] = {{"DTDATE", 5, 9, 7, (dir.path / "a_copy.so").string()},
                  {"DTWKDATX", 3, 37, 29, (dir.path / "kelvanor.so").string()}};
  for (size_t i = 0; i < 2; ++i) {
    kelv_format_info info{};
    ASSERT_EQ(kelv_format_at(h.host, i, &info), KELV_OK);
    EXPECT_STREQ(info.name, expected[i].name);
    EXPECT_EQ(info.min_width, expected[i].min);
    EXPECT_EQ(info.max_width, expected[i].max);
    EXPECT_EQ(info.default_width, expected[i].default_width);
    EXPECT_EQ(info.module, expected[i].module);
  }
  kelv_format_info info{};
  // Index 2 equals the count, so it is the first one out of range.
  EXPECT_EQ(kelv_format_at(h.host, 2, &info), KELV_ERR_ARGUMENT);
  EXPECT_STREQ(kelv_errmsg(), "no format 2: the host has 2");
}

TEST(LibkelvFormats, FindsAFormatWithoutRegardToCase) {
  opened_host h(module_dir());
  ASSERT_EQ(h.status, KELV_OK) << h.message;
  for (const char* name : {"DTWKDATX", "dtwkdatx", "DtWkDatX"}) {
    kelv_format_info info{};
    ASSERT_EQ(kelv_find_format(h.host, name, &info), KELV_OK) << name;
    // The name comes back as the module spells it, not as the caller typed it.
    EXPECT_STREQ(info.name, "DTWKDATX");
    EXPECT_EQ(info.default_width, 29);
  }
  // A null info pointer is allowed, which makes the call a plain test of whether a format exists.
  EXPECT_EQ(kelv_find_format(h.host, "DTDATE", nullptr), KELV_OK);
  // A name one letter short, an empty one and one with a letter too many: a match must cover the
  // whole name.
  for (const char* name : {"DTWKDAT", "", "DTDATEX"}) {
    EXPECT_EQ(kelv_find_format(h.host, name, nullptr), KELV_ERR_FORMAT) << name;
    EXPECT_EQ(std::string(kelv_errmsg()), "unknown format \"" + std::string(name) + "\"; known formats: DTDATE, DTWKDATX");
  }
}

TEST(LibkelvFormats, TakesAModuleOfAHundredFormats) {
  opened_host h(KELV_TEST_HUNDRED_FORMATS_DIR);
  ASSERT_EQ(h.status, KELV_OK) << h.message;
  const std::vector<std::string> names = format_names(h.host);
  EXPECT_EQ(names.size(), 100u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // adjacent_find() sees only neighbours that are equal, so it proves there are no duplicates only
  // because the names are sorted.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST(LibkelvErrors, NullArgumentsFailWithAMessage) {
  EXPECT_EQ(kelv_open(nullptr, nullptr), KELV_ERR_ARGUMENT);
  EXPECT_STREQ(kelv_errmsg(), "kelv_open: a null host pointer");
  // Functions that return no status answer null with a neutral value instead: 0, an empty string
  // or a null pointer.
  EXPECT_EQ(kelv_format_count(nullptr), 0u);
  EXPECT_EQ(kelv_find_format(nullptr, "DTDATE", nullptr), KELV_ERR_ARGUMENT);
  EXPECT_EQ(kelv_set_names(nullptr, nullptr), KELV_ERR_ARGUMENT);
  EXPECT_EQ(kelv_set_missing(nullptr, "x"), KELV_ERR_ARGUMENT);
  EXPECT_STREQ(kelv_charset(nullptr), "");
  EXPECT_EQ(kelv_skipped(nullptr, 0), nullptr);
  // These two return nothing; the test passes if null does no harm.
  kelv_close(nullptr);
  kelv_names_free(nullptr);
}

TEST(LibkelvErrors, StatusesHaveTextsAndTheVersionIsTheHeaders) {
  EXPECT_STREQ(kelv_status_text(KELV_ERR_WIDTH), "width out of range");
  // The list is kept by hand, so a new status must be added here to have its text checked.
  for (kelv_status s : {KELV_OK, KELV_ERR_ARGUMENT, KELV_ERR_NO_MODULES, KELV_ERR_MODULE, KELV_ERR_FORMAT,
                         KELV_ERR_WIDTH, KELV_ERR_UNIT, KELV_ERR_NAMES, KELV_ERR_MEMORY, KELV_ERR_SYSTEM}) {
    EXPECT_STRNE(kelv_status_text(s), "unknown status") << s;
  }
  EXPECT_STREQ(kelv_version(), KELV_VERSION);
  // Two digits each for minor and patch: 1.2.3 would be 10203.
  EXPECT_EQ(KELV_VERSION_NUMBER, KELV_VERSION_MAJOR * 10000 + KELV_VERSION_MINOR * 100 + KELV_VERSION_PATCH);
}

}  // namespace
