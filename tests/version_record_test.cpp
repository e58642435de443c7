// The version record that tkvercn1 hands the host.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <cstring>
#include <ctime>
#include <string>

#include "frame/host_records.h"
#include "tests/module_fixture.h"

namespace {

using kelv_test::world;

// Checks the record that a module's tkvercn1 export fills in, by calling it through a loaded
// module and reading the words back. The parameterised tests take a row of kCases, turn it into a
// module with module_of and usually fetch the record with query. Its text words are pointers into
// the module, so they can be read only while that module stays loaded. Some expectations compare
// the texts and others the addresses, and the build time is checked against two separate date
// texts. The last two tests compare the modules with each other and query a private copy.
struct version_case {
  const char* file;
  size_t token3_length;
};

const version_case kCases[] = {{"kelvanor.so", 20}, {"kelvamit.so", 18}};

const host::loaded_module& module_of(const version_case& c) {
  return std::string(c.file) == "kelvanor.so" ? *world().kelvanor : *world().kelvamit;
}

verinfo query(const host::loaded_module& m) {
  verinfo v;
  EXPECT_EQ(m.function<version_query>("tkvercn1")(&v), 0);
  return v;
}

// True for an empty string, so callers check the length separately.
bool only(const std::string& s, bool (*allowed)(unsigned char)) {
  for (unsigned char c : s) {
    if (!allowed(c)) return false;
  }
  return true;
}

bool alnum(unsigned char c) { return std::isalnum(c) != 0; }
bool lower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool tree_char(unsigned char c) { return (c >= 'a' && c <= 'z') || std::isdigit(c) || c == '-' || c == '/' || c == ':'; }

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// version_case; failures then show the file name.
void PrintTo(const version_case& c, std::ostream* os) { *os << c.file; }

class VersionRecord : public ::testing::TestWithParam<version_case> {};

TEST_P(VersionRecord, CopiesExactly208BytesToAnyAlignment) {
  const host::loaded_module& m = module_of(GetParam());
  // The record fills buffer[3] to buffer[210], which leaves buffer[2] and buffer[211] as the
  // neighbours that must keep 0xC3.
  unsigned char buffer[208 + 3 + 16];
  std::memset(buffer, 0xC3, sizeof buffer);
  EXPECT_EQ(m.function<version_query>("tkvercn1")(buffer + 3), 0);
  EXPECT_EQ(buffer[2], 0xC3);
  EXPECT_EQ(buffer[3 + 208], 0xC3) << "the byte after the record is left alone";
  verinfo v;
  // Copied out rather than read through a cast, since buffer + 3 need not be aligned for a
  // verinfo.
  std::memcpy(&v, buffer + 3, sizeof v);
  const verinfo again = query(m);
  // A bytewise comparison covers the pointers too, so both calls must give the same addresses, not
  // just equal texts.
  EXPECT_EQ(std::memcmp(&v, &again, sizeof v), 0) << "the same record on every call";
}

TEST_P(VersionRecord, WordsHoldTheirTexts) {
  const version_case& c = GetParam();
  const host::loaded_module& m = module_of(c);
  const verinfo v = query(m);

  for (uint64_t w : v.reserved) EXPECT_EQ(w, 0u);
  // Compares the pointers themselves; the next check compares the characters.
  EXPECT_EQ(v.base4, v.base6) << "words 4 and 6 address one text";
  EXPECT_STREQ(v.base4, "base");
  EXPECT_STREQ(v.empty2, "");
  EXPECT_STREQ(v.empty8, "");
  EXPECT_STREQ(v.empty11, "");
  EXPECT_STREQ(v.version9, "version");
  EXPECT_STREQ(v.colons10, "::");

  const std::string tag(v.release_build_tag);
  const char* maintenance = reinterpret_cast<const char*>(m.image()) + 46;
  ASSERT_EQ(tag.size(), 18u);
  // The comparison runs to the NUL, so the image text at offset 46 must be exactly the tag's first
  // 16 characters.
  EXPECT_EQ(tag.substr(0, 16), maintenance);
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(tag[16])) && std::isdigit(static_cast<unsigned char>(tag[17])));

  const std::string tree(v.build_tree);
  EXPECT_EQ(tree.size(), 30u);
  EXPECT_TRUE(only(tree, tree_char)) << tree;
  const size_t colon = tree.find(':');
  // Fatal, because npos + 1 wraps to 0 and the searches below would lose their meaning.
  ASSERT_NE(colon, std::string::npos);
  EXPECT_EQ(tree.find(':', colon + 1), std::string::npos);
  EXPECT_NE(tree.substr(0, colon).find('/'), std::string::npos) << "path-like parts";
  EXPECT_NE(tree.substr(colon + 1).find('/'), std::string::npos);

  const std::string hotfix(v.hotfix_field), description(v.image_description);
  // 26 characters and 39 blanks make 65; the description reaches the same length with 25 and 40.
  EXPECT_EQ(hotfix, "KAV_VERSION_HOTFIX_NUMBER=" + std::string(39, ' '));
  EXPECT_EQ(description, "VERCON_IMAGE_DESCRIPTION=" + std::string(40, ' '));

  const std::string token1(v.token1), token2(v.token2), token3(v.token3);
  EXPECT_EQ(token1.size(), 8u);
  EXPECT_TRUE(only(token1, alnum)) << token1;
  EXPECT_EQ(token2.size(), 19u);
  EXPECT_EQ(std::count(token2.begin(), token2.end(), '-'), 1);
  EXPECT_EQ(std::count(token2.begin(), token2.end(), '/'), 1);
  EXPECT_EQ(token3.size(), c.token3_length);
  EXPECT_EQ(std::count(token3.begin(), token3.end(), '$'), 3);
  EXPECT_EQ(token3[0], '$');
  // Writing i + 1 < size avoids the unsigned wrap that size - 1 would have on an empty token.
  for (size_t i = 0; i + 1 < token3.size(); ++i) EXPECT_FALSE(token3[i] == '$' && token3[i + 1] == '$') << token3;

  const std::string build_host(v.build_host);
  EXPECT_EQ(build_host.size(), 5u);
  EXPECT_TRUE(only(build_host, lower)) << build_host;
}

TEST_P(VersionRecord, BuildTimeAndBuildDateNameTheSameMoment) {
  const host::loaded_module& m = module_of(GetParam());
  const verinfo v = query(m);
  const std::string text(v.build_date_text);
  // Fatal, since substr(20, 3) throws on a text shorter than 20 characters.
  ASSERT_EQ(text.size(), 28u) << text;
  // "Www Mmm dd hh:mm:ss ZZZ yyyy", in the zone the text names.
  ASSERT_EQ(text.substr(20, 3), "UTC") << text;
  const time_t moment = static_cast<time_t>(v.build_time);
  tm parts{};
  ASSERT_NE(gmtime_r(&moment, &parts), nullptr);
  char expected[64];
  std::strftime(expected, sizeof expected, "%a %b %d %H:%M:%S UTC %Y", &parts);
  EXPECT_EQ(text, expected);

  char image_date[16];
  // %d pads with a zero, so the fifth of a month must read "05" in the image.
  std::strftime(image_date, sizeof image_date, "%b %d %Y", &parts);
  EXPECT_STREQ(reinterpret_cast<const char*>(m.image()) + 66, image_date)
      << "the image information names the build day";
}

TEST(VersionRecords, ModulesDifferOnlyInTheirTokens) {
  const verinfo a = query(*world().kelvanor);
  const verinfo b = query(*world().kelvamit);
  EXPECT_STRNE(a.token1, b.token1);
  EXPECT_STRNE(a.token3, b.token3);
  EXPECT_STREQ(a.token2, b.token2);
  EXPECT_STREQ(a.release_build_tag, b.release_build_tag);
  EXPECT_STREQ(a.build_tree, b.build_tree);
  EXPECT_STREQ(a.build_host, b.build_host);
  // Compares addresses: equal texts at one shared address would fail here.
  EXPECT_NE(a.base4, b.base4) << "each record addresses its own module's texts";
}

TEST(VersionRecords, AnswerBeforeMcnMain) {
  // A fresh copy under another path, which nobody has started: no anchor
  // is needed.
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("kelv-version-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path path = dir / "kelvamit-copy.so";
  // dlopen hands back the existing instance for a file already loaded, so only a separate copy is
  // sure to have an anchor of its own.
  fs::copy_file(host::build_module_dir() + "/kelvamit.so", path, fs::copy_options::overwrite_existing);
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto query_fn = reinterpret_cast<version_query>(dlsym(handle, "tkvercn1"));
  ASSERT_NE(query_fn, nullptr);
  verinfo v{};
  EXPECT_EQ(query_fn(&v), 0);
  EXPECT_STREQ(v.version9, "version");
  // dlsym yields the variable's address, hence the dereference; reading it after the query also
  // shows that the call left it null.
  EXPECT_EQ(*static_cast<void**>(dlsym(handle, "v_global_gcb_anchor")), nullptr) << "not started";
  // Comes after the last use of v, whose texts go away with the module.
  dlclose(handle);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(BothModules, VersionRecord, ::testing::ValuesIn(kCases));

}  // namespace
