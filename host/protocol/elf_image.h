// Reads a 64-bit little-endian ELF shared object from its bytes, without
// loading it: what a host checks before it trusts a module file. Every
// read is bounds-checked, so a truncated or hostile file gives an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// A defined symbol of the dynamic symbol table that another object can bind
// to: global or weak binding, default or protected visibility.
struct elf_symbol {
  std::string name;
  uint64_t value;  // virtual address in the file's own address space
  uint64_t size;
  uint8_t type;        // STT_FUNC, STT_OBJECT, ...
  uint8_t binding;     // STB_GLOBAL or STB_WEAK
  uint8_t visibility;  // STV_DEFAULT or STV_PROTECTED
};

class elf_image;

struct elf_read_result {
  std::unique_ptr<elf_image> image;  // null on failure
  std::string error;                 // why, when image is null
};

// Parses bytes already in memory; the image keeps its own copy.
elf_read_result read_elf_image(std::vector<uint8_t> bytes);
// Reads the whole regular file at path (see read_regular_file); the error
// names the file's problem, not the path.
elf_read_result read_elf_file(const std::string& path);

class elf_image {
 public:
  // Class, data encoding, machine and file type: ELF64, little-endian,
  // x86-64, ET_DYN. The reader accepts only ELF64 little-endian at all;
  // the other two are reported, since a check names what is wrong.
  bool is_x86_64() const { return machine_ == kMachineX86_64; }
  bool is_shared_object() const { return file_type_ == kTypeShared; }
  uint16_t machine() const { return machine_; }
  uint16_t file_type() const { return file_type_; }

  uint64_t entry() const { return entry_; }

  // The file's bytes, exactly as they were read.
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  const std::vector<elf_symbol>& exported_symbols() const { return exported_; }
  const elf_symbol* find_export(std::string_view name) const;
  // Names of the exported symbols whose value is address, in table order.
  std::vector<std::string> names_at(uint64_t address) const;

  const std::vector<std::string>& needed() const { return needed_; }

  // Symbolic binding: DT_SYMBOLIC, or DF_SYMBOLIC in DT_FLAGS.
  bool symbolic() const { return symbolic_; }
  // Immediate binding: DF_BIND_NOW in DT_FLAGS, DF_1_NOW in DT_FLAGS_1, or DT_BIND_NOW.
  bool bind_now() const { return bind_now_; }
  bool has_relro_segment() const { return relro_segment_; }
  bool full_relro() const { return bind_now_ && relro_segment_; }
  // A PT_GNU_STACK segment exists and lacks execute permission.
  bool has_stack_segment() const { return stack_segment_; }
  bool stack_executable() const { return stack_executable_; }

  // Copies size bytes at virtual address address of the loaded image into
  // out: file bytes of a PT_LOAD segment, zeros past its file size up to
  // its memory size. False, and out untouched, when any byte of the range
  // lies outside every segment.
  bool read(uint64_t address, void* out, size_t size) const;
  // The 64-bit address stored at address once the loader has relocated
  // it, taken as relative to a load base of 0: a relative relocation gives
  // its addend, an absolute one the symbol's value plus the addend, and a
  // word without a relocation is read as it stands.
  std::optional<uint64_t> address_at(uint64_t address) const;
  // A NUL-terminated text at address, at most max_length characters; empty
  // optional when unreadable or without a NUL in reach.
  std::optional<std::string> text_at(uint64_t address, size_t max_length) const;

  static constexpr uint16_t kMachineX86_64 = 62;
  static constexpr uint16_t kTypeShared = 3;
  static constexpr uint8_t kSymbolObject = 1;    // STT_OBJECT
  static constexpr uint8_t kSymbolFunction = 2;  // STT_FUNC

 private:
  friend elf_read_result read_elf_image(std::vector<uint8_t> bytes);
  friend class elf_reader;
  struct segment {
    uint64_t vaddr, offset, file_size, memory_size;
  };
  struct relocation {
    uint64_t offset;
    uint32_t type;
    uint32_t symbol;
    int64_t addend;
  };

  std::vector<uint8_t> bytes_;
  uint16_t machine_ = 0;
  uint16_t file_type_ = 0;
  uint64_t entry_ = 0;
  std::vector<segment> loads_;
  std::vector<elf_symbol> exported_;
  std::vector<uint64_t> symbol_values_;  // every dynamic symbol's value, by index
  std::vector<relocation> relocations_;
  std::vector<std::string> needed_;
  bool symbolic_ = false;
  bool bind_now_ = false;
  bool relro_segment_ = false;
  bool stack_segment_ = false;
  bool stack_executable_ = false;
};

}  // namespace host
