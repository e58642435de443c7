// The static records every module hands the host: image information, the
// descriptor list, the entry descriptor and the format item, byte for byte.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "frame/host_records.h"
#include "tests/module_fixture.h"

namespace {

using kelv_test::world;

// Checks the fixed-layout records of both loaded modules by reading raw memory at byte offsets, so
// that a field shifted by one byte is caught. A parameterised test takes one row of kModules,
// finds the loaded module through module_for, looks up its exported symbols by name and compares
// their bytes with the row. In the image and format item checks each range starts where the last
// one ended, so padding is checked along with content. The last test compares the two modules with
// each other instead. All tests share the modules held by world() and only read them.
struct module_case {
  const char* entry;       // registration entry name
  const char* descriptor;  // exported descriptor name
  const char* format;      // format name
  int16_t min_width, max_width, default_width;
  const char* function;    // format function
  uint32_t module_value;   // the descriptor's word at 64: "KVNR" and "KVMT" in hexadecimal character codes
};

const module_case kModules[] = {
    {"kelvanor", "pcn_KELVANOR", "DTWKDATX", 3, 37, 29, "zfmdtwk", 0x4B564E52u},
    {"kelvamit", "pcn_KELVAMIT", "DTDATE", 5, 9, 7, "zfmdtda", 0x4B564D54u},
};

// Compares as std::string because == on two char pointers would compare addresses. Any name other
// than "kelvanor" ends up at kelvamit, so a row for a third module needs a branch of its own.
host::loaded_module& module_for(const module_case& c) {
  return std::string(c.entry) == "kelvanor" ? *world().kelvanor : *world().kelvamit;
}

const unsigned char* bytes(const void* p) { return static_cast<const unsigned char*>(p); }

// Copies the eight bytes with memcpy, which works at any alignment and whatever type the record
// has; a cast to uint64_t* would promise neither.
uint64_t word(const void* base, size_t offset) {
  uint64_t w;
  std::memcpy(&w, bytes(base) + offset, sizeof w);
  return w;
}

bool all_zero(const void* base, size_t from, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes(base)[from + i] != 0) return false;
  }
  return true;
}

// The parameter type turns a negative char into a value from 0 to 255, the range std::isdigit
// requires.
bool is_digit(unsigned char c) { return std::isdigit(c) != 0; }
bool is_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }

// "d.dd"
bool is_release(const char* t) {
  // The length is tested first, so the four indexes exist. "9.04" passes, while "9.4" fails with
  // length 3.
  return std::strlen(t) == 4 && is_digit(t[0]) && t[1] == '.' && is_digit(t[2]) && is_digit(t[3]);
}

// release, '.', two digits, letter, digit, letter, six digits
bool is_maintenance_tag(const char* t) {
  // 4 + 1 + 2 + 1 + 1 + 1 + 6 characters make 16. Testing this first keeps all the indexes below
  // inside the string.
  if (std::strlen(t) != 16) return false;
  const std::string s(t);
  if (!is_release(s.substr(0, 4).c_str()) || s[4] != '.' || !is_digit(s[5]) || !is_digit(s[6])) return false;
  if (!std::isalpha(static_cast<unsigned char>(s[7])) || !is_digit(s[8]) ||
      !std::isalpha(static_cast<unsigned char>(s[9])))
    return false;
  for (size_t i = 10; i < 16; ++i) {
    if (!is_digit(s[i])) return false;
  }
  return true;
}

// GoogleTest finds this by argument-dependent lookup and shows the entry name for a parameter
// instead of its raw bytes.
void PrintTo(const module_case& c, std::ostream* os) { *os << c.entry; }

class FrameRecords : public ::testing::TestWithParam<module_case> {};

TEST_P(FrameRecords, ImageInformationIsByteExact) {
  const host::loaded_module& m = module_for(GetParam());
  const void* vi = m.symbol("vi_mcn");
  ASSERT_NE(vi, nullptr);
  EXPECT_EQ(vi, m.image()) << "mcn_main answers the address of vi_mcn";

  // The marker has 22 characters, and the two written NULs fill it up to 24, where the magic
  // number starts.
  EXPECT_EQ(std::memcmp(vi, "KAV_Image_Information=\0\0", 24), 0);
  const unsigned char magic[4] = {0xED, 0xEB, 0xBD, 0xB0};
  EXPECT_EQ(std::memcmp(bytes(vi) + 24, magic, 4), 0);
  EXPECT_TRUE(all_zero(vi, 28, 4));
  EXPECT_EQ(word(vi, 32), 8u);

  // Four characters at 40 to 43. is_release uses strlen, so it also relies on the zero at byte 44.
  const char* release = reinterpret_cast<const char*>(bytes(vi) + 40);
  EXPECT_TRUE(is_release(release)) << release;
  EXPECT_TRUE(all_zero(vi, 44, 2));
  // Sixteen characters from 46 end at 61, and the zeros from 62 terminate them.
  const char* maintenance = reinterpret_cast<const char*>(bytes(vi) + 46);
  EXPECT_TRUE(is_maintenance_tag(maintenance)) << maintenance;
  EXPECT_EQ(std::strncmp(maintenance, release, 4), 0) << "the maintenance tag starts with the release";
  EXPECT_TRUE(all_zero(vi, 62, 4));

  // "Mmm dd yyyy" and one NUL
  const std::string date(reinterpret_cast<const char*>(bytes(vi) + 66));
  // Stops the test on a wrong length, before the single characters are indexed.
  ASSERT_EQ(date.size(), 11u) << date;
  EXPECT_TRUE(is_upper(date[0]) && std::islower(static_cast<unsigned char>(date[1])) && date[3] == ' ' &&
              date[6] == ' ')
      << date;
  // Byte 77, which is 66 + 11, is the NUL of the date; 18 zeros more reach byte 95, just before
  // the address at 96.
  EXPECT_TRUE(all_zero(vi, 77, 1 + 18));

  EXPECT_EQ(word(vi, 96), reinterpret_cast<uint64_t>(m.symbol("mcn_pcns")));
  const char* rights = reinterpret_cast<const char*>(word(vi, 104));
  ASSERT_NE(rights, nullptr);
  EXPECT_EQ(std::strlen(rights), 88u);
  EXPECT_EQ(rights[0], ' ');
  // These eight bytes end at 120, the size the export list gives for vi_mcn.
  EXPECT_EQ(std::memcmp(bytes(vi) + 112, "001\0\0\0\0\0", 8), 0);
}

TEST_P(FrameRecords, DescriptorListHoldsOneDescriptorNamingTheEntry) {
  const module_case& c = GetParam();
  const host::loaded_module& m = module_for(c);
  const void* pcns = m.symbol("mcn_pcns");
  const void* desc = m.symbol(c.descriptor);
  ASSERT_NE(pcns, nullptr);
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(word(pcns, 0), reinterpret_cast<uint64_t>(desc));
  EXPECT_EQ(word(pcns, 8), 0u) << "the list ends after one descriptor";

  const unsigned char head[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(desc, head, 8), 0);
  EXPECT_EQ(word(desc, 8), 1024u);
  EXPECT_EQ(word(desc, 16), 1024u);
  EXPECT_EQ(std::memcmp(bytes(desc) + 24, c.entry, 8), 0) << "8 characters, no terminator";
  EXPECT_EQ(word(desc, 32), 0u);
  // The descriptor holds the address of the function exported under the entry name itself.
  EXPECT_EQ(word(desc, 40), reinterpret_cast<uint64_t>(m.symbol(c.entry)));
  EXPECT_EQ(word(desc, 48), 1u);
  EXPECT_EQ(word(desc, 56), 9683u);
  EXPECT_EQ(word(desc, 64), c.module_value);
  EXPECT_EQ(word(desc, 72), 15u);
}

TEST_P(FrameRecords, FormatItemIsByteExact) {
  const module_case& c = GetParam();
  const host::loaded_module& m = module_for(c);
  ASSERT_EQ(m.formats().size(), 1u);
  const host::format_entry& f = m.formats()[0];
  EXPECT_EQ(f.name, c.format);
  const void* item = f.item;
  const size_t name_len = std::strlen(c.format);
  EXPECT_EQ(std::memcmp(item, c.format, name_len), 0);
  // Zeros pad the name to 38 bytes: DTDATE has 6 characters, so bytes 6 to 37 must be zero.
  EXPECT_TRUE(all_zero(item, name_len, 38 - name_len));
  // Four 16-bit values fill bytes 38 to 45, so the next zero check starts at 46.
  int16_t widths[4];
  std::memcpy(widths, bytes(item) + 38, sizeof widths);
  EXPECT_EQ(widths[0], c.min_width);
  EXPECT_EQ(widths[1], c.max_width);
  EXPECT_EQ(widths[2], c.default_width);
  EXPECT_EQ(widths[3], 1);
  EXPECT_TRUE(all_zero(item, 46, 8));
  EXPECT_EQ(reinterpret_cast<void*>(f.function), m.symbol(c.function));
}

TEST(FrameRecords, TwoModulesShareTextsButNotDescriptors) {
  const void* a = world().kelvanor->image();
  const void* b = world().kelvamit->image();
  // 96 bytes stop right before the address of the descriptor list, which differs per module. The
  // build date lies inside the range, so both modules must be built on the same day.
  EXPECT_EQ(std::memcmp(a, b, 96), 0) << "marker, release, tag and build date agree";
  // Compares the texts, not the two addresses, as each module may hold its own copy.
  EXPECT_STREQ(reinterpret_cast<const char*>(word(a, 104)), reinterpret_cast<const char*>(word(b, 104)));
  const void* da = world().kelvanor->descriptor();
  const void* db = world().kelvamit->descriptor();
  EXPECT_NE(word(da, 64), word(db, 64)) << "each module holds its own value";
}

INSTANTIATE_TEST_SUITE_P(BothModules, FrameRecords, ::testing::ValuesIn(kModules));

}  // namespace
