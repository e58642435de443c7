// ELF64 little-endian reader: headers, segments, the dynamic section, the
// dynamic symbol table and the dynamic relocations. Every offset, size and
// count comes from the file, so each one is checked against the bytes
// before it is used; arithmetic that could wrap is done by subtraction.
#include "host/elf_image.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace host {
namespace {

// ELF constants (System V gABI and the x86-64 psABI).
constexpr uint8_t kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr uint8_t kClass64 = 2;
constexpr uint8_t kData2Lsb = 1;
// The sizes below are the ELF64 on-disk record sizes. The fixed field offsets used later all lie
// within them, so checking a whole record's range covers each field read from it.
constexpr size_t kHeaderSize = 64;
constexpr size_t kProgramHeaderSize = 56;
constexpr size_t kSectionHeaderSize = 64;
constexpr size_t kSymbolSize = 24;
constexpr size_t kRelaSize = 24;
constexpr size_t kDynamicSize = 16;

constexpr uint32_t PT_LOAD = 1;
constexpr uint32_t PT_DYNAMIC = 2;
constexpr uint32_t PT_GNU_STACK = 0x6474E551;
constexpr uint32_t PT_GNU_RELRO = 0x6474E552;
constexpr uint32_t PF_X = 1;

constexpr uint32_t SHT_DYNSYM = 11;

constexpr int64_t DT_NULL = 0;
constexpr int64_t DT_NEEDED = 1;
constexpr int64_t DT_PLTRELSZ = 2;
constexpr int64_t DT_HASH = 4;
constexpr int64_t DT_STRTAB = 5;
constexpr int64_t DT_SYMTAB = 6;
constexpr int64_t DT_RELA = 7;
constexpr int64_t DT_RELASZ = 8;
constexpr int64_t DT_STRSZ = 10;
constexpr int64_t DT_SYMBOLIC = 16;
constexpr int64_t DT_PLTREL = 20;
constexpr int64_t DT_JMPREL = 23;
constexpr int64_t DT_BIND_NOW = 24;
constexpr int64_t DT_FLAGS = 30;
constexpr int64_t DT_GNU_HASH = 0x6FFFFEF5;
constexpr int64_t DT_FLAGS_1 = 0x6FFFFFFB;
constexpr uint64_t DF_SYMBOLIC = 0x2;
constexpr uint64_t DF_BIND_NOW = 0x8;
constexpr uint64_t DF_1_NOW = 0x1;

constexpr uint8_t STB_GLOBAL = 1;
constexpr uint8_t STB_WEAK = 2;
constexpr uint8_t STV_DEFAULT = 0;
constexpr uint8_t STV_PROTECTED = 3;
constexpr uint16_t SHN_UNDEF = 0;

constexpr uint32_t R_X86_64_64 = 1;
constexpr uint32_t R_X86_64_GLOB_DAT = 6;
constexpr uint32_t R_X86_64_JUMP_SLOT = 7;
constexpr uint32_t R_X86_64_RELATIVE = 8;

// Bounds-checked little-endian reads from the file's bytes.
class byte_view {
 public:
  // The view holds a reference, not a copy, so the vector must outlive it.
  explicit byte_view(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  // In a file of 100 bytes, offset 96 with size 8 fails because only 4 bytes remain, while offset
  // 100 with size 0 passes: an empty range may sit at the very end.
  bool contains(uint64_t offset, uint64_t size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }

  // On failure out keeps its previous value. The copy goes through memcpy since the offset need
  // not be aligned for T.
  template <typename T>
  bool get(uint64_t offset, T& out) const {
    if (!contains(offset, sizeof(T))) return false;
    std::memcpy(&out, bytes_.data() + offset, sizeof(T));  // the host is little-endian
    return true;
  }

  // A NUL-terminated text that starts at offset and ends before limit.
  bool text(uint64_t offset, uint64_t limit, std::string& out) const {
    // An offset at or past the limit never enters the loop and counts as unterminated, which
    // leaves out unchanged.
    if (limit > bytes_.size()) limit = bytes_.size();
    for (uint64_t i = offset; i < limit; ++i) {
      if (bytes_[i] == 0) {
        out.assign(reinterpret_cast<const char*>(bytes_.data()) + offset, i - offset);
        return true;
      }
    }
    return false;
  }

 private:
  const std::vector<uint8_t>& bytes_;
};

// Raw values of the dynamic entries, gathered before any is interpreted because tags may come in
// any order. Tables are given as virtual addresses, needed_offsets as positions in the string
// table. The has_ flags tell an absent tag from one whose value is 0.
struct dynamic_values {
  uint64_t strtab = 0, strsz = 0, symtab = 0, hash = 0, gnu_hash = 0;
  uint64_t rela = 0, relasz = 0, jmprel = 0, pltrelsz = 0, pltrel = 0;
  uint64_t flags = 0, flags_1 = 0;
  bool has_strtab = false, has_symtab = false, has_hash = false, has_gnu_hash = false;
  bool symbolic = false, bind_now = false;
  std::vector<uint64_t> needed_offsets;
};

}  // namespace

// The first match in symbol table order wins. The pointer refers into exported_, so it must not be
// used after the image is gone.
const elf_symbol* elf_image::find_export(std::string_view name) const {
  for (const elf_symbol& s : exported_) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

// Only a symbol's exact start address matches, since its size is not consulted; aliases of one
// address are all returned, in symbol table order.
std::vector<std::string> elf_image::names_at(uint64_t address) const {
  std::vector<std::string> names;
  for (const elf_symbol& s : exported_) {
    if (s.value == address) names.push_back(s.name);
  }
  return names;
}

// Nothing reaches out until the whole range is covered, so a failed read leaves the caller's
// buffer as it was. Size 0 succeeds at every address.
bool elf_image::read(uint64_t address, void* out, size_t size) const {
  // Assemble the range segment by segment, so that it may span two
  // adjacent segments; every byte must be covered.
  std::vector<uint8_t> staged(size);
  uint64_t done = 0;
  while (done < size) {
    const uint64_t at = address + done;
    if (at < address) return false;  // wrapped past the top of the address space
    const segment* hit = nullptr;
    for (const segment& s : loads_) {
      // The comparison on the distance from vaddr needs no end address. Where segments overlap,
      // the first in program header order supplies the byte.
      if (at >= s.vaddr && at - s.vaddr < s.memory_size) {
        hit = &s;
        break;
      }
    }
    if (!hit) return false;
    const uint64_t into = at - hit->vaddr;
    // For a segment at 0x1000 with 0x20 bytes of memory, a read of 0x10 at 0x1018 takes 8 bytes
    // here; the next pass looks for a segment holding 0x1020.
    uint64_t chunk = hit->memory_size - into;
    if (chunk > size - done) chunk = size - done;
    for (uint64_t i = 0; i < chunk; ++i) {
      const uint64_t k = into + i;
      // Memory beyond the file's part of a segment, such as .bss, reads as zero. The index stays
      // inside bytes_ because read_elf_image accepted the segment only with its file range in
      // bounds.
      staged[done + i] = k < hit->file_size ? bytes_[hit->offset + k] : 0;
    }
    done += chunk;
  }
  if (size) std::memcpy(out, staged.data(), size);
  return true;
}

// Gives the 8-byte word at address as it would stand after relocation with a load base of 0.
// Relocations are consulted first because these tables carry their own addends, so the word stored
// in the file need not hold the final value. The first entry for exactly this address decides.
std::optional<uint64_t> elf_image::address_at(uint64_t address) const {
  for (const relocation& r : relocations_) {
    if (r.offset != address) continue;
    if (r.type == R_X86_64_RELATIVE) return static_cast<uint64_t>(r.addend);
    if (r.type == R_X86_64_64 || r.type == R_X86_64_GLOB_DAT || r.type == R_X86_64_JUMP_SLOT) {
      // A stored value of 0 stands for an undefined symbol, whose address depends on another
      // library, so no answer is given.
      if (r.symbol >= symbol_values_.size() || symbol_values_[r.symbol] == 0) return std::nullopt;
      // The psABI defines only the 64-bit absolute type as symbol plus addend; the other two take
      // the symbol alone. With symbol 0x2000 and addend 8 the results are 0x2008 and 0x2000.
      const uint64_t addend = r.type == R_X86_64_64 ? static_cast<uint64_t>(r.addend) : 0;
      return symbol_values_[r.symbol] + addend;
    }
    return std::nullopt;  // a relocation this reader cannot resolve statically
  }
  uint64_t word;
  if (!read(address, &word, sizeof word)) return std::nullopt;
  return word;
}

std::optional<std::string> elf_image::text_at(uint64_t address, size_t max_length) const {
  std::string text;
  // The extra pass leaves room for the terminator: with max_length 3, "abc" is returned and "abcd"
  // is refused. Reading byte by byte lets a text end right at a segment's end without touching
  // what follows.
  for (size_t i = 0; i <= max_length; ++i) {
    char c;
    if (!read(address + i, &c, 1)) return std::nullopt;
    if (c == '\0') return text;
    text.push_back(c);
  }
  return std::nullopt;
}

elf_read_result read_elf_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {nullptr, "cannot open the file"};
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return {nullptr, "cannot read the file"};
  return read_elf_image(std::move(bytes));
}

elf_read_result read_elf_image(std::vector<uint8_t> bytes) {
  auto image = std::unique_ptr<elf_image>(new elf_image());
  // The bytes move into the image before b and v are bound, so both refer to the vector the image
  // owns.
  image->bytes_ = std::move(bytes);
  const std::vector<uint8_t>& b = image->bytes_;
  const byte_view v(b);
  // Each failure returns no image at all, so a caller never sees a partly filled one.
  auto fail = [](std::string why) { return elf_read_result{nullptr, std::move(why)}; };

  // ---- File header --------------------------------------------------------
  if (b.size() < 4 || std::memcmp(b.data(), kElfMagic, 4) != 0) return fail("not an ELF file");
  // From here on the header reads need no checks of their own: the last one ends at byte 62 of 64.
  if (b.size() < kHeaderSize) return fail("truncated ELF header");
  if (b[4] != kClass64) return fail("not a 64-bit ELF file");
  if (b[5] != kData2Lsb) return fail("not a little-endian ELF file");
  uint64_t phoff = 0, shoff = 0;
  uint16_t phentsize = 0, phnum = 0, shentsize = 0, shnum = 0;
  v.get(16, image->file_type_);
  v.get(18, image->machine_);
  v.get(24, image->entry_);
  v.get(32, phoff);
  v.get(40, shoff);
  v.get(54, phentsize);
  v.get(56, phnum);
  v.get(58, shentsize);
  v.get(60, shnum);
  if (phnum == 0) return fail("no program headers");
  if (phentsize != kProgramHeaderSize) return fail("unexpected program header size");
  if (!v.contains(phoff, uint64_t{phnum} * kProgramHeaderSize)) return fail("program headers lie outside the file");

  // ---- Program headers ----------------------------------------------------
  uint64_t dynamic_offset = 0, dynamic_size = 0;
  bool has_dynamic = false;
  for (uint16_t i = 0; i < phnum; ++i) {
    const uint64_t at = phoff + uint64_t{i} * kProgramHeaderSize;
    uint32_t type = 0, flags = 0;
    uint64_t offset = 0, vaddr = 0, file_size = 0, memory_size = 0;
    v.get(at, type);
    v.get(at + 4, flags);
    v.get(at + 8, offset);
    v.get(at + 16, vaddr);
    v.get(at + 32, file_size);
    v.get(at + 40, memory_size);
    if (type == PT_LOAD) {
      // This check is what lets read and file_offset turn an address within the file part into an
      // index without checking the file size again.
      if (!v.contains(offset, file_size)) return fail("a loadable segment lies outside the file");
      if (file_size > memory_size) return fail("a loadable segment has more file than memory bytes");
      if (memory_size > UINT64_MAX - vaddr) return fail("a loadable segment wraps the address space");
      image->loads_.push_back({vaddr, offset, file_size, memory_size});
    } else if (type == PT_DYNAMIC) {
      if (!v.contains(offset, file_size)) return fail("the dynamic segment lies outside the file");
      has_dynamic = true;
      dynamic_offset = offset;
      dynamic_size = file_size;
    } else if (type == PT_GNU_RELRO) {
      image->relro_segment_ = true;
    } else if (type == PT_GNU_STACK) {
      // Two fields are kept so that a file without this header can be told from one whose header
      // leaves the execute flag clear.
      image->stack_segment_ = true;
      image->stack_executable_ = (flags & PF_X) != 0;
    }
  }
  if (image->loads_.empty()) return fail("no loadable segments");

  // A virtual address range that lies wholly in the file bytes of one
  // loadable segment, as a file offset.
  auto file_offset = [&](uint64_t vaddr, uint64_t size, uint64_t& out) {
    for (const auto& s : image->loads_) {
      // With vaddr 0x2000, offset 0x1000 and file_size 0x100, address 0x20F0 and size 0x10 give
      // 0x10F0, while size 0x11 is refused. The zero-filled tail of a segment never qualifies, as
      // it has no file bytes.
      if (vaddr >= s.vaddr && vaddr - s.vaddr <= s.file_size && size <= s.file_size - (vaddr - s.vaddr)) {
        out = s.offset + (vaddr - s.vaddr);
        return true;
      }
    }
    return false;
  };

  // ---- Dynamic section ------------------------------------------------------
  if (!has_dynamic) return fail("no dynamic section");
  dynamic_values d;
  // The remaining size cannot wrap, because a step is taken only when a full entry was left. A
  // 40-byte section yields two entries at most and its last 8 bytes are ignored.
  for (uint64_t at = dynamic_offset; dynamic_size - (at - dynamic_offset) >= kDynamicSize; at += kDynamicSize) {
    int64_t tag = 0;
    uint64_t value = 0;
    v.get(at, tag);
    v.get(at + 8, value);
    if (tag == DT_NULL) break;
    // A repeated tag overwrites the earlier value, except DT_NEEDED, which collects each entry in
    // file order.
    switch (tag) {
      case DT_NEEDED: d.needed_offsets.push_back(value); break;
      case DT_STRTAB: d.strtab = value; d.has_strtab = true; break;
      case DT_STRSZ: d.strsz = value; break;
      case DT_SYMTAB: d.symtab = value; d.has_symtab = true; break;
      case DT_HASH: d.hash = value; d.has_hash = true; break;
      case DT_GNU_HASH: d.gnu_hash = value; d.has_gnu_hash = true; break;
      case DT_RELA: d.rela = value; break;
      case DT_RELASZ: d.relasz = value; break;
      case DT_JMPREL: d.jmprel = value; break;
      case DT_PLTRELSZ: d.pltrelsz = value; break;
      case DT_PLTREL: d.pltrel = value; break;
      case DT_SYMBOLIC: d.symbolic = true; break;
      case DT_BIND_NOW: d.bind_now = true; break;
      case DT_FLAGS: d.flags = value; break;
      case DT_FLAGS_1: d.flags_1 = value; break;
      default: break;
    }
  }
  // A linker may record these properties as a tag of their own or as a bit in a flags word, so
  // either form counts.
  image->symbolic_ = d.symbolic || (d.flags & DF_SYMBOLIC) != 0;
  image->bind_now_ = d.bind_now || (d.flags & DF_BIND_NOW) != 0 || (d.flags_1 & DF_1_NOW) != 0;

  if (!d.has_strtab || !d.has_symtab) return fail("no dynamic symbol table");
  uint64_t strtab_offset = 0;
  // Without DT_STRSZ the size stays 0, and then each name lookup below fails.
  if (!file_offset(d.strtab, d.strsz, strtab_offset)) return fail("the dynamic string table lies outside the file");
  const uint64_t strtab_end = strtab_offset + d.strsz;
  auto dynamic_string = [&](uint64_t index, std::string& out) {
    // The index is tested first so that adding it to the table's offset cannot wrap.
    return index < d.strsz && v.text(strtab_offset + index, strtab_end, out);
  };

  for (uint64_t index : d.needed_offsets) {
    std::string name;
    if (!dynamic_string(index, name)) return fail("a needed library's name lies outside the string table");
    image->needed_.push_back(std::move(name));
  }

  // ---- Number of dynamic symbols: section header, else DT_HASH, else DT_GNU_HASH
  uint64_t symtab_offset = 0;
  // Size 0 checks only where the table starts, as its length is not known yet; the full extent is
  // checked once the symbols are counted.
  if (!file_offset(d.symtab, 0, symtab_offset)) return fail("the dynamic symbol table lies outside the file");
  uint64_t symbol_count = 0;
  bool counted = false;
  // Section headers are not needed for loading and may be stripped, so unusable ones lead on to
  // the hash tables instead of failing.
  if (shnum != 0 && shentsize == kSectionHeaderSize && v.contains(shoff, uint64_t{shnum} * kSectionHeaderSize)) {
    for (uint16_t i = 0; i < shnum && !counted; ++i) {
      const uint64_t at = shoff + uint64_t{i} * kSectionHeaderSize;
      uint32_t type = 0;
      uint64_t size = 0, entsize = 0;
      v.get(at + 4, type);
      v.get(at + 32, size);
      v.get(at + 56, entsize);
      if (type == SHT_DYNSYM && entsize == kSymbolSize) {
        symbol_count = size / kSymbolSize;
        counted = true;
      }
    }
  }
  // The second word of this table is the chain count, which the gABI defines as equal to the
  // number of symbol table entries.
  if (!counted && d.has_hash) {
    uint64_t hash_offset = 0;
    uint32_t nchain = 0;
    if (file_offset(d.hash, 8, hash_offset) && v.get(hash_offset + 4, nchain)) {
      symbol_count = nchain;
      counted = true;
    }
  }
  if (!counted && d.has_gnu_hash) {
    // The highest symbol index is at the end of the longest chain reached
    // from a bucket; a chain ends at a word with its low bit set.
    uint64_t at = 0;
    uint32_t nbuckets = 0, symoffset = 0, bloom_size = 0;
    if (file_offset(d.gnu_hash, 16, at) && v.get(at, nbuckets) && v.get(at + 4, symoffset) &&
        v.get(at + 8, bloom_size)) {
      // The header is four 32-bit words, followed by 8-byte filter words, the buckets and the
      // chains. With bloom_size 1 and nbuckets 2, the buckets start at byte 24 of the table and
      // the chains at 32.
      const uint64_t buckets = at + 16 + uint64_t{bloom_size} * 8;
      const uint64_t chains = buckets + uint64_t{nbuckets} * 4;
      if (v.contains(buckets, uint64_t{nbuckets} * 4)) {
        uint32_t highest = 0;
        for (uint32_t i = 0; i < nbuckets; ++i) {
          uint32_t first = 0;
          v.get(buckets + uint64_t{i} * 4, first);
          if (first > highest) highest = first;
        }
        // An empty bucket holds 0, so this is the case with no hashed symbols: the table then ends
        // with the symoffset unhashed ones. It also keeps index - symoffset below from wrapping.
        if (highest < symoffset) {
          symbol_count = symoffset;
          counted = true;
        } else {
          // Chain words start at symbol symoffset. With symoffset 5 and highest 9, an even word at
          // position 4 and an odd one at position 5 stop the walk at index 10, which makes 11
          // symbols.
          uint64_t index = highest;
          uint32_t word = 0;
          while (v.get(chains + (index - symoffset) * 4, word) && (word & 1) == 0) ++index;
          // The loop also stops when the file runs out; word then still has its low bit clear, and
          // the count is not accepted.
          if ((word & 1) != 0) {
            symbol_count = index + 1;
            counted = true;
          }
        }
      }
    }
  }
  if (!counted) return fail("the number of dynamic symbols is not given");
  // From offset 400 in a 1000-byte file at most 25 symbols fit. Checking this first keeps the
  // reads below in range and bounds the size of symbol_values_ by the file's size.
  if (!v.contains(symtab_offset, 0) || symbol_count > (b.size() - symtab_offset) / kSymbolSize) {
    return fail("the dynamic symbol table runs past the end of the file");
  }

  // ---- Dynamic symbols ------------------------------------------------------
  image->symbol_values_.assign(symbol_count, 0);
  for (uint64_t i = 0; i < symbol_count; ++i) {
    const uint64_t at = symtab_offset + i * kSymbolSize;
    uint32_t name_index = 0;
    uint8_t info = 0, other = 0;
    uint16_t shndx = 0;
    uint64_t value = 0, size = 0;
    v.get(at, name_index);
    v.get(at + 4, info);
    v.get(at + 5, other);
    v.get(at + 6, shndx);
    v.get(at + 8, value);
    v.get(at + 16, size);
    if (shndx == SHN_UNDEF) continue;  // leaves the value 0: not resolvable here
    // Stored before the export filters, because relocations may refer to local or hidden symbols
    // as well.
    image->symbol_values_[i] = value;
    // The high four bits of info are the binding and the low four the type: 0x12 is a global
    // symbol of type 2.
    const uint8_t binding = info >> 4;
    const uint8_t visibility = other & 3;
    if (binding != STB_GLOBAL && binding != STB_WEAK) continue;
    if (visibility != STV_DEFAULT && visibility != STV_PROTECTED) continue;
    std::string name;
    // Names are looked up only for symbols that pass the filters, so a bad name index on a local
    // symbol does not reject the file.
    if (!dynamic_string(name_index, name)) return fail("a symbol's name lies outside the string table");
    if (name.empty()) continue;
    image->exported_.push_back({std::move(name), value, size, static_cast<uint8_t>(info & 0xF), binding, visibility});
  }

  // ---- Dynamic relocations (with addends) -----------------------------------
  auto read_relocations = [&](uint64_t vaddr, uint64_t size) {
    // An absent table has size 0 and address 0; without this exit, a file with no segment at
    // address 0 would be refused for lacking relocations.
    if (size == 0) return true;
    uint64_t at = 0;
    if (!file_offset(vaddr, size, at)) return false;
    for (uint64_t k = 0; size - k >= kRelaSize; k += kRelaSize) {
      uint64_t offset = 0, info = 0;
      int64_t addend = 0;
      v.get(at + k, offset);
      // The low half is the type and the high half the symbol index: 0x0000000500000006 is a
      // GLOB_DAT for symbol 5. The index is not checked here; address_at does that when it uses
      // it.
      v.get(at + k + 8, info);
      v.get(at + k + 16, addend);
      image->relocations_.push_back(
          {offset, static_cast<uint32_t>(info & 0xFFFFFFFFu), static_cast<uint32_t>(info >> 32), addend});
    }
    return true;
  };
  if (!read_relocations(d.rela, d.relasz)) return fail("the relocation table lies outside the file");
  // Linkage relocations are read only when DT_PLTREL says they carry addends. If that tag is
  // absent, pltrel stays 0 and the table is skipped without an error.
  if (d.pltrel == DT_RELA && !read_relocations(d.jmprel, d.pltrelsz)) {
    return fail("the procedure linkage relocations lie outside the file");
  }

  return {std::move(image), ""};
}

}  // namespace host
