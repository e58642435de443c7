// ELF64 little-endian reader on <elf.h>'s own records: the file header, the
// program headers, the dynamic table, the dynamic symbols and the dynamic
// relocations, each read by a function of its own. Every offset, size and
// count comes from the file, so each one is checked against the bytes
// before it is used; sums that could wrap are done by subtraction.
#include "host/protocol/elf_image.h"

#include <elf.h>

#include <cstring>

#include "host/protocol/module_file.h"

namespace host {
namespace {

static_assert(elf_image::kMachineX86_64 == EM_X86_64);
static_assert(elf_image::kTypeShared == ET_DYN);
static_assert(elf_image::kSymbolObject == STT_OBJECT);
static_assert(elf_image::kSymbolFunction == STT_FUNC);

// Bounds-checked reads of whole records from the file's bytes.
class byte_view {
 public:
  explicit byte_view(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  uint64_t size() const { return bytes_.size(); }

  bool contains(uint64_t offset, uint64_t size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }

  // count records of entry_size bytes each from offset, all in the file.
  bool contains_table(uint64_t offset, uint64_t count, uint64_t entry_size) const {
    return contains(offset, 0) && count <= (bytes_.size() - offset) / entry_size;
  }

  // The record at offset; false when any byte of it lies past the end.
  template <typename T>
  bool get(uint64_t offset, T& out) const {
    if (!contains(offset, sizeof(T))) return false;
    std::memcpy(&out, bytes_.data() + offset, sizeof(T));  // the host is little-endian, as the file
    return true;
  }

  // A NUL-terminated text that starts at offset and ends before limit.
  bool text(uint64_t offset, uint64_t limit, std::string& out) const {
    if (limit > bytes_.size()) limit = bytes_.size();
    if (offset >= limit) return false;
    const void* nul = std::memchr(bytes_.data() + offset, 0, limit - offset);
    if (!nul) return false;
    out.assign(reinterpret_cast<const char*>(bytes_.data()) + offset, static_cast<const uint8_t*>(nul) - (bytes_.data() + offset));
    return true;
  }

 private:
  const std::vector<uint8_t>& bytes_;
};

// What the program headers say beyond the loadable segments.
struct program_facts {
  bool has_dynamic = false;
  uint64_t dynamic_offset = 0, dynamic_vaddr = 0, dynamic_size = 0;
};

// The entries of the dynamic table this reader uses.
struct dynamic_values {
  uint64_t strtab = 0, strsz = 0, symtab = 0, hash = 0, gnu_hash = 0;
  uint64_t rela = 0, relasz = 0, jmprel = 0, pltrelsz = 0, pltrel = 0;
  uint64_t flags = 0, flags_1 = 0;
  bool has_strtab = false, has_symtab = false, has_hash = false, has_gnu_hash = false;
  bool symbolic = false, bind_now = false;
  std::vector<uint64_t> needed_offsets;
};

// The dynamic string table as a range of file offsets.
struct string_table {
  uint64_t offset = 0, size = 0;

  bool get(const byte_view& v, uint64_t index, std::string& out) const {
    return index < size && v.text(offset + index, offset + size, out);
  }
};

using fail_text = const char*;  // null: no failure

}  // namespace

// The reading steps, friends of elf_image through elf_reader.
class elf_reader {
 public:
  elf_reader(elf_image& image) : image_(image), v_(image.bytes_) {}

  fail_text read_file_header(Elf64_Ehdr& header) const {
    const std::vector<uint8_t>& b = image_.bytes_;
    if (b.size() < SELFMAG || std::memcmp(b.data(), ELFMAG, SELFMAG) != 0) return "not an ELF file";
    if (!v_.get(0, header)) return "truncated ELF header";
    if (header.e_ident[EI_CLASS] != ELFCLASS64) return "not a 64-bit ELF file";
    if (header.e_ident[EI_DATA] != ELFDATA2LSB) return "not a little-endian ELF file";
    image_.file_type_ = header.e_type;
    image_.machine_ = header.e_machine;
    image_.entry_ = header.e_entry;
    return nullptr;
  }

  fail_text read_program_headers(const Elf64_Ehdr& header, program_facts& facts) const {
    if (header.e_phnum == 0) return "no program headers";
    if (header.e_phentsize != sizeof(Elf64_Phdr)) return "unexpected program header size";
    if (!v_.contains_table(header.e_phoff, header.e_phnum, sizeof(Elf64_Phdr))) {
      return "program headers lie outside the file";
    }
    for (uint64_t i = 0; i < header.e_phnum; ++i) {
      Elf64_Phdr ph;
      v_.get(header.e_phoff + i * sizeof(Elf64_Phdr), ph);
      if (ph.p_type == PT_LOAD) {
        if (!v_.contains(ph.p_offset, ph.p_filesz)) return "a loadable segment lies outside the file";
        if (ph.p_filesz > ph.p_memsz) return "a loadable segment has more file than memory bytes";
        if (ph.p_memsz > UINT64_MAX - ph.p_vaddr) return "a loadable segment wraps the address space";
        image_.loads_.push_back({ph.p_vaddr, ph.p_offset, ph.p_filesz, ph.p_memsz});
      } else if (ph.p_type == PT_DYNAMIC) {
        if (!v_.contains(ph.p_offset, ph.p_filesz)) return "the dynamic segment lies outside the file";
        facts = {true, ph.p_offset, ph.p_vaddr, ph.p_filesz};
      } else if (ph.p_type == PT_GNU_RELRO) {
        image_.relro_segment_ = true;
      } else if (ph.p_type == PT_GNU_STACK) {
        image_.stack_segment_ = true;
        image_.stack_executable_ = (ph.p_flags & PF_X) != 0;
      }
    }
    if (image_.loads_.empty()) return "no loadable segments";
    if (!facts.has_dynamic) return "no dynamic section";
    // The dynamic loader reads the table where it is mapped, so it must
    // be where the file puts it: inside a loadable segment's file bytes.
    uint64_t mapped = 0;
    if (!file_offset(facts.dynamic_vaddr, facts.dynamic_size, mapped) || mapped != facts.dynamic_offset) {
      return "the dynamic segment lies outside the loadable segments";
    }
    return nullptr;
  }

  fail_text read_dynamic_table(const program_facts& facts, dynamic_values& d) const {
    for (uint64_t k = 0; facts.dynamic_size - k >= sizeof(Elf64_Dyn); k += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      v_.get(facts.dynamic_offset + k, entry);
      const uint64_t value = entry.d_un.d_val;
      if (entry.d_tag == DT_NULL) break;
      switch (entry.d_tag) {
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
    image_.symbolic_ = d.symbolic || (d.flags & DF_SYMBOLIC) != 0;
    image_.bind_now_ = d.bind_now || (d.flags & DF_BIND_NOW) != 0 || (d.flags_1 & DF_1_NOW) != 0;
    if (!d.has_strtab || !d.has_symtab) return "no dynamic symbol table";
    return nullptr;
  }

  fail_text read_string_table(const dynamic_values& d, string_table& strings) const {
    strings.size = d.strsz;
    if (!file_offset(d.strtab, d.strsz, strings.offset)) return "the dynamic string table lies outside the file";
    return nullptr;
  }

  fail_text read_needed(const dynamic_values& d, const string_table& strings) const {
    for (uint64_t index : d.needed_offsets) {
      std::string name;
      if (!strings.get(v_, index, name)) return "a needed library's name lies outside the string table";
      image_.needed_.push_back(std::move(name));
    }
    return nullptr;
  }

  // The number of dynamic symbols: from the section headers, else DT_HASH,
  // else DT_GNU_HASH. False when none of them gives it.
  bool count_from_sections(const Elf64_Ehdr& header, uint64_t& count) const {
    if (header.e_shnum == 0 || header.e_shentsize != sizeof(Elf64_Shdr) ||
        !v_.contains_table(header.e_shoff, header.e_shnum, sizeof(Elf64_Shdr))) {
      return false;
    }
    for (uint64_t i = 0; i < header.e_shnum; ++i) {
      Elf64_Shdr sh;
      v_.get(header.e_shoff + i * sizeof(Elf64_Shdr), sh);
      if (sh.sh_type == SHT_DYNSYM && sh.sh_entsize == sizeof(Elf64_Sym)) {
        count = sh.sh_size / sizeof(Elf64_Sym);
        return true;
      }
    }
    return false;
  }

  // DT_HASH: nbucket, then nchain, which is the number of symbols.
  bool count_from_hash(const dynamic_values& d, uint64_t& count) const {
    uint64_t at = 0;
    Elf64_Word words[2];
    if (!d.has_hash || !file_offset(d.hash, sizeof words, at) || !v_.get(at, words)) return false;
    count = words[1];
    return true;
  }

  // DT_GNU_HASH: the highest symbol index is at the end of the longest
  // chain reached from a bucket; a chain ends at a word with its low bit set.
  bool count_from_gnu_hash(const dynamic_values& d, uint64_t& count) const {
    struct gnu_hash_header {
      Elf64_Word nbuckets, symoffset, bloom_size, bloom_shift;
    } h;
    uint64_t at = 0;
    if (!d.has_gnu_hash || !file_offset(d.gnu_hash, sizeof h, at) || !v_.get(at, h)) return false;
    const uint64_t buckets = at + sizeof h + uint64_t{h.bloom_size} * sizeof(Elf64_Addr);
    if (!v_.contains_table(buckets, h.nbuckets, sizeof(Elf64_Word))) return false;
    const uint64_t chains = buckets + uint64_t{h.nbuckets} * sizeof(Elf64_Word);
    Elf64_Word highest = 0;
    for (uint64_t i = 0; i < h.nbuckets; ++i) {
      Elf64_Word first = 0;
      v_.get(buckets + i * sizeof(Elf64_Word), first);
      if (first > highest) highest = first;
    }
    if (highest < h.symoffset) {
      count = h.symoffset;
      return true;
    }
    for (uint64_t index = highest;; ++index) {
      Elf64_Word word = 0;
      if (!v_.get(chains + (index - h.symoffset) * sizeof(Elf64_Word), word)) return false;
      if ((word & 1) != 0) {
        count = index + 1;
        return true;
      }
    }
  }

  fail_text read_symbols(const Elf64_Ehdr& header, const dynamic_values& d, const string_table& strings) const {
    uint64_t table = 0;
    if (!file_offset(d.symtab, 0, table)) return "the dynamic symbol table lies outside the file";
    uint64_t count = 0;
    if (!count_from_sections(header, count) && !count_from_hash(d, count) && !count_from_gnu_hash(d, count)) {
      return "the number of dynamic symbols is not given";
    }
    if (!v_.contains_table(table, count, sizeof(Elf64_Sym))) return "the dynamic symbol table runs past the end of the file";
    image_.symbol_values_.assign(count, 0);
    for (uint64_t i = 0; i < count; ++i) {
      Elf64_Sym sym;
      v_.get(table + i * sizeof(Elf64_Sym), sym);
      if (sym.st_shndx == SHN_UNDEF) continue;  // leaves the value 0: not resolvable here
      image_.symbol_values_[i] = sym.st_value;
      const uint8_t binding = ELF64_ST_BIND(sym.st_info);
      const uint8_t visibility = ELF64_ST_VISIBILITY(sym.st_other);
      if (binding != STB_GLOBAL && binding != STB_WEAK) continue;
      if (visibility != STV_DEFAULT && visibility != STV_PROTECTED) continue;
      std::string name;
      if (!strings.get(v_, sym.st_name, name)) return "a symbol's name lies outside the string table";
      if (name.empty()) continue;
      image_.exported_.push_back({std::move(name), sym.st_value, sym.st_size,
                                  static_cast<uint8_t>(ELF64_ST_TYPE(sym.st_info)), binding, visibility});
    }
    return nullptr;
  }

  // One table of relocations with addends, size bytes at address vaddr.
  bool read_relocation_table(uint64_t vaddr, uint64_t size) const {
    if (size == 0) return true;
    uint64_t at = 0;
    if (!file_offset(vaddr, size, at)) return false;
    for (uint64_t k = 0; size - k >= sizeof(Elf64_Rela); k += sizeof(Elf64_Rela)) {
      Elf64_Rela rela;
      v_.get(at + k, rela);
      image_.relocations_.push_back({rela.r_offset, static_cast<uint32_t>(ELF64_R_TYPE(rela.r_info)),
                                     static_cast<uint32_t>(ELF64_R_SYM(rela.r_info)), rela.r_addend});
    }
    return true;
  }

  fail_text read_relocations(const dynamic_values& d) const {
    if (!read_relocation_table(d.rela, d.relasz)) return "the relocation table lies outside the file";
    if (d.pltrel == DT_RELA && !read_relocation_table(d.jmprel, d.pltrelsz)) {
      return "the procedure linkage relocations lie outside the file";
    }
    return nullptr;
  }

 private:
  // A virtual address range that lies wholly in the file bytes of one
  // loadable segment, as a file offset.
  bool file_offset(uint64_t vaddr, uint64_t size, uint64_t& out) const {
    for (const elf_image::segment& s : image_.loads_) {
      if (vaddr >= s.vaddr && vaddr - s.vaddr <= s.file_size && size <= s.file_size - (vaddr - s.vaddr)) {
        out = s.offset + (vaddr - s.vaddr);
        return true;
      }
    }
    return false;
  }

  elf_image& image_;
  const byte_view v_;
};

const elf_symbol* elf_image::find_export(std::string_view name) const {
  for (const elf_symbol& s : exported_) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

std::vector<std::string> elf_image::names_at(uint64_t address) const {
  std::vector<std::string> names;
  for (const elf_symbol& s : exported_) {
    if (s.value == address) names.push_back(s.name);
  }
  return names;
}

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
      if (at >= s.vaddr && at - s.vaddr < s.memory_size) {
        hit = &s;
        break;
      }
    }
    if (!hit) return false;
    const uint64_t into = at - hit->vaddr;
    uint64_t chunk = hit->memory_size - into;
    if (chunk > size - done) chunk = size - done;
    for (uint64_t i = 0; i < chunk; ++i) {
      const uint64_t k = into + i;
      staged[done + i] = k < hit->file_size ? bytes_[hit->offset + k] : 0;
    }
    done += chunk;
  }
  if (size) std::memcpy(out, staged.data(), size);
  return true;
}

std::optional<uint64_t> elf_image::address_at(uint64_t address) const {
  for (const relocation& r : relocations_) {
    if (r.offset != address) continue;
    if (r.type == R_X86_64_RELATIVE) return static_cast<uint64_t>(r.addend);
    if (r.type == R_X86_64_64 || r.type == R_X86_64_GLOB_DAT || r.type == R_X86_64_JUMP_SLOT) {
      if (r.symbol >= symbol_values_.size() || symbol_values_[r.symbol] == 0) return std::nullopt;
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
  for (size_t i = 0; i <= max_length; ++i) {
    char c;
    if (!read(address + i, &c, 1)) return std::nullopt;
    if (c == '\0') return text;
    text.push_back(c);
  }
  return std::nullopt;
}

elf_read_result read_elf_file(const std::string& path) {
  file_read_result file = read_regular_file(path);
  if (!file.error.empty()) return {nullptr, file.error};
  return read_elf_image(std::move(file.bytes));
}

elf_read_result read_elf_image(std::vector<uint8_t> bytes) {
  auto image = std::unique_ptr<elf_image>(new elf_image());
  image->bytes_ = std::move(bytes);
  const elf_reader reader(*image);
  Elf64_Ehdr header;
  program_facts facts;
  dynamic_values dynamic;
  string_table strings;
  fail_text why = reader.read_file_header(header);
  if (!why) why = reader.read_program_headers(header, facts);
  if (!why) why = reader.read_dynamic_table(facts, dynamic);
  if (!why) why = reader.read_string_table(dynamic, strings);
  if (!why) why = reader.read_needed(dynamic, strings);
  if (!why) why = reader.read_symbols(header, dynamic, strings);
  if (!why) why = reader.read_relocations(dynamic);
  if (why) return {nullptr, why};
  return {std::move(image), ""};
}

}  // namespace host
