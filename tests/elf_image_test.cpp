// The ELF reader on the module files and on damaged copies of them: what
// it reads must match the file, and no damaged file may crash it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/host_records.h"
#include "host/protocol/elf_image.h"
#include "host/loader/module_loader.h"

namespace {

std::vector<uint8_t> module_bytes(const char* name) {
  std::ifstream in(host::build_module_dir() + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ElfImage, ReadsTheStaticRecordsWithoutLoading) {
  host::elf_read_result r = host::read_elf_image(module_bytes("kelvanor.so"));
  ASSERT_TRUE(r.image) << r.error;
  const host::elf_image& elf = *r.image;
  const host::elf_symbol* vi = elf.find_export("vi_mcn");
  const host::elf_symbol* pcns = elf.find_export("mcn_pcns");
  const host::elf_symbol* desc = elf.find_export("pcn_KELVANOR");
  const host::elf_symbol* entry = elf.find_export("kelvanor");
  ASSERT_TRUE(vi && pcns && desc && entry);

  image_info ii;
  ASSERT_TRUE(elf.read(vi->value, &ii, sizeof ii));
  EXPECT_EQ(std::memcmp(ii.marker, "KAV_Image_Information=\0\0", 24), 0);
  EXPECT_EQ(ii.magic, IMAGE_INFO_MAGIC);
  // Addresses in the records come out as the loader would set them.
  EXPECT_EQ(elf.address_at(vi->value + offsetof(image_info, pcns)), pcns->value);
  EXPECT_EQ(elf.address_at(pcns->value), desc->value);
  EXPECT_EQ(elf.address_at(pcns->value + 8), 0u);
  EXPECT_EQ(elf.address_at(desc->value + offsetof(pcn_desc, entry)), entry->value);
  const std::optional<uint64_t> notice = elf.address_at(vi->value + offsetof(image_info, rights_notice));
  ASSERT_TRUE(notice);
  const std::optional<std::string> text = elf.text_at(*notice, 200);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), 88u);
  EXPECT_EQ(elf.text_at(*notice, 10), std::nullopt) << "no NUL within 10 characters";
  EXPECT_EQ(elf.names_at(entry->value), std::vector<std::string>{"kelvanor"});
}

TEST(ElfImage, ReadsOnlyInsideTheSegments) {
  host::elf_read_result r = host::read_elf_image(module_bytes("kelvamit.so"));
  ASSERT_TRUE(r.image) << r.error;
  char byte = 'x';
  EXPECT_FALSE(r.image->read(UINT64_MAX, &byte, 1));
  EXPECT_FALSE(r.image->read(UINT64_MAX - 3, &byte, 8));
  EXPECT_FALSE(r.image->read(1ull << 40, &byte, 1));
  EXPECT_EQ(byte, 'x');
  EXPECT_EQ(r.image->address_at(1ull << 40), std::nullopt);
  EXPECT_EQ(r.image->text_at(1ull << 40, 4), std::nullopt);
}

TEST(ElfImage, RejectsWhatIsNoElf64LittleEndianFile) {
  const struct {
    std::vector<uint8_t> bytes;
    const char* error;
  } cases[] = {
      {{}, "not an ELF file"},
      {{'#', '!', '/', 'b'}, "not an ELF file"},
      {{0x7F, 'E', 'L', 'F', 2, 1, 1}, "truncated ELF header"},
  };
  for (const auto& c : cases) {
    const host::elf_read_result r = host::read_elf_image(c.bytes);
    EXPECT_FALSE(r.image);
    EXPECT_EQ(r.error, c.error);
  }
  std::vector<uint8_t> big_endian = module_bytes("kelvamit.so");
  big_endian[5] = 2;
  EXPECT_EQ(host::read_elf_image(big_endian).error, "not a little-endian ELF file");
  std::vector<uint8_t> elf32 = module_bytes("kelvamit.so");
  elf32[4] = 1;
  EXPECT_EQ(host::read_elf_image(elf32).error, "not a 64-bit ELF file");
}

// Every prefix of a module, and the module with any one byte of its
// headers, program headers or dynamic data replaced: an error or an
// image, never a crash or a read outside the bytes (the sanitizer and
// valgrind builds watch the reads).
TEST(ElfImage, SurvivesTruncatedAndDamagedFiles) {
  const std::vector<uint8_t> bytes = module_bytes("kelvamit.so");
  ASSERT_GT(bytes.size(), 4096u);
  host::elf_read_result whole = host::read_elf_image(bytes);
  ASSERT_TRUE(whole.image) << whole.error;
  std::vector<std::string> whole_names;
  for (const host::elf_symbol& s : whole.image->exported_symbols()) whole_names.push_back(s.name);
  const uint64_t vi = whole.image->find_export("vi_mcn")->value;
  image_info whole_vi;
  ASSERT_TRUE(whole.image->read(vi, &whole_vi, sizeof whole_vi));
  // Every byte of the headers, then a thousand lengths across the rest.
  for (size_t n = 0; n < bytes.size(); n += n < 4096 ? 1 : bytes.size() / 1000) {
    const host::elf_read_result r = host::read_elf_image({bytes.begin(), bytes.begin() + static_cast<long>(n)});
    if (!r.image) {
      EXPECT_FALSE(r.error.empty());
      continue;
    }
    // A prefix is accepted only when it keeps every loadable byte: then it
    // reads exactly what the whole file does.
    std::vector<std::string> names;
    for (const host::elf_symbol& s : r.image->exported_symbols()) names.push_back(s.name);
    EXPECT_EQ(names, whole_names) << "prefix of " << n << " bytes";
    image_info prefix_vi;
    ASSERT_TRUE(r.image->read(vi, &prefix_vi, sizeof prefix_vi)) << "prefix of " << n << " bytes";
    EXPECT_EQ(std::memcmp(&prefix_vi, &whole_vi, sizeof whole_vi), 0) << "prefix of " << n << " bytes";
  }
  for (size_t at = 0; at < 4096; ++at) {
    for (const uint8_t value : {uint8_t{0xFF}, uint8_t{0x80}}) {
      std::vector<uint8_t> damaged = bytes;
      damaged[at] = value;
      const host::elf_read_result r = host::read_elf_image(std::move(damaged));
      if (r.image) {
        for (const host::elf_symbol& s : r.image->exported_symbols()) r.image->address_at(s.value);
      }
    }
  }
}

}  // namespace
