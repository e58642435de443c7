// The ELF reader on any bytes: a module file cut short, damaged or made up.
// The reader either refuses the bytes with a reason or gives an image whose
// every answer comes from inside them; the sanitizers watch the reads.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/protocol/elf_image.h"

namespace {

constexpr size_t kLongestText = 64;

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "elf reader: %s\n", what);
  std::abort();
}

// What the tools ask of an image, at each exported symbol and the entry.
void ask_everything(const host::elf_image& elf) {
  for (const host::elf_symbol& s : elf.exported_symbols()) {
    require(!s.name.empty(), "an exported symbol without a name");
    require(elf.find_export(s.name) != nullptr, "an exported symbol that find_export misses");
    uint8_t first[16], again[16];
    const size_t n = s.size < sizeof first ? static_cast<size_t>(s.size) : sizeof first;
    if (elf.read(s.value, first, n)) {
      require(elf.read(s.value, again, n) && std::memcmp(first, again, n) == 0, "two reads of one range differ");
    }
    elf.address_at(s.value);
    elf.text_at(s.value, kLongestText);
  }
  elf.names_at(elf.entry());
  elf.address_at(elf.entry());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  const host::elf_read_result r = host::read_elf_image(bytes);
  if (!r.image) {
    require(!r.error.empty(), "a refusal without a reason");
    return 0;
  }
  require(r.error.empty(), "an image with an error");
  require(r.image->bytes() == bytes, "the image does not keep the bytes it was given");
  ask_everything(*r.image);
  return 0;
}
