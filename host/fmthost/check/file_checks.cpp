// Checks of a module file read as an ELF image: how it was linked, what it
// exports, and the static records as the file holds them.
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "host/protocol/elf_image.h"
#include "host/protocol/module_file.h"
#include "host/fmthost/check/check_list.h"
#include "host/fmthost/joined_text.h"
#include "host/fmthost/record_text.h"
#include "kelv/host_interface.h"

namespace fmthost {
namespace {

using host::elf_image;
using host::elf_symbol;

// Kept as an array so that check_records can compare it to the descriptor's head with one memcmp.
constexpr uint8_t kDescriptorHead[] = PCN_HEAD_BYTES;

// "bytes 28 to 31 not zero"
std::string not_zero(size_t offset, size_t size) { return byte_span(offset, size) + " not zero"; }

// A row of the table that check_exports walks. A zero type or size skips that comparison, so such
// a row still demands that the name is exported.
struct expected_export {
  const char* name;
  uint8_t type;   // 0: any
  uint64_t size;  // 0: any
};

// What every module exports of the frame; the descriptor and the
// registration entry are checked with the descriptor.
constexpr expected_export kFrameExports[] = {
#define KELV_EXPECTED_EXPORT(name, kind, size) {#name, elf_image::kSymbol##kind, size},
    KELV_FRAME_EXPORTS(KELV_EXPECTED_EXPORT)
#undef KELV_EXPECTED_EXPORT
};

// Each host service stub of both modules under its plain name and
// _name_vector_routine.
std::vector<std::string> stub_names() {
  std::vector<std::string> names;
// A service foo with vector 3 and routine 7 adds two names, "foo" and "_foo_3_7". Both numbers go
// through std::to_string, so they appear in decimal without leading zeros.
#define KELV_STUB_NAMES(name, vector, routine, result, parameters, users) \
  KELV_WHEN_USED_BY(users, BOTH, names.push_back(#name);                    \
                    names.push_back("_" #name "_" + std::to_string(vector) + "_" + std::to_string(routine));)
  KELV_HOST_SERVICES(KELV_STUB_NAMES)
#undef KELV_STUB_NAMES
  return names;
}

// Several exports can share one address, so all their names are joined. The fallback words keep
// the report from showing empty parentheses.
std::string names_at(const elf_image& elf, uint64_t address) {
  const std::string names = joined(elf.names_at(address));
  return names.empty() ? "no exported name" : names;
}

// Takes a size because the name field need not end in a zero byte. The cast to unsigned char
// matters: std::islower is undefined for a negative char. A size of 0 would answer true.
bool is_lower_name(const char* name, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (!std::islower(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

// "d.dd"
bool is_release(const char* t) {
  // Reads up to four characters and stops at the first that does not fit: "4.10" passes, while
  // "4.1" fails at t[3]. The caller must supply at least four readable bytes.
  return std::isdigit(static_cast<unsigned char>(t[0])) && t[1] == '.' &&
         std::isdigit(static_cast<unsigned char>(t[2])) && std::isdigit(static_cast<unsigned char>(t[3]));
}

// Adds five independent results. None returns early, so a module with several linking faults shows
// them all in one run.
void check_linking(const elf_image& elf, check_list& checks) {
  const std::vector<std::string> entry_names = elf.names_at(elf.entry());
  bool entry_is_mcn_main = false;
  // One match is enough, since other names may stand for the same address as mcn_main.
  for (const std::string& n : entry_names) entry_is_mcn_main |= n == "mcn_main";
  char entry[24];
  // The longest text is "0x", 16 hex digits and the final zero, 19 bytes, so 24 hold any 64-bit
  // address.
  std::snprintf(entry, sizeof entry, "0x%llx", static_cast<unsigned long long>(elf.entry()));
  checks.add("ELF entry address is mcn_main", entry_is_mcn_main,
             std::string("entry address ") + entry + " (" + names_at(elf, elf.entry()) + ")");
  checks.add("symbolic binding", elf.symbolic(),
             elf.symbolic() ? "DT_SYMBOLIC or DF_SYMBOLIC set"
                            : "neither DT_SYMBOLIC nor DF_SYMBOLIC: the module's references to its own "
                              "globals may bind to another module's");
  // Full RELRO takes both immediate binding and the PT_GNU_RELRO segment: without the first, the
  // lazily bound part of the GOT has to stay writable. The detail names the two separately, so
  // that a failure shows which half is absent.
  checks.add("full RELRO", elf.full_relro(),
             std::string(elf.bind_now() ? "immediate binding" : "no immediate binding") +
                 (elf.has_relro_segment() ? ", PT_GNU_RELRO present" : ", no PT_GNU_RELRO"));
  // A file without PT_GNU_STACK fails too, because that header is what states that no executable
  // stack is wanted.
  checks.add("stack not executable", elf.has_stack_segment() && !elf.stack_executable(),
             !elf.has_stack_segment() ? "no PT_GNU_STACK" : elf.stack_executable() ? "PT_GNU_STACK is executable" : "");
  std::vector<std::string> runtime;
  for (const std::string& n : elf.needed()) {
    // Matched by prefix, so that any version suffix counts, as in "libstdc++.so.6".
    if (n.starts_with("libstdc++") || n.starts_with("libgcc_s")) runtime.push_back(n);
  }
  checks.add("no C++ runtime needed", runtime.empty(),
             runtime.empty() ? "needs " + (elf.needed().empty() ? std::string("nothing") : joined(elf.needed()))
                             : "needs " + joined(runtime));
}

// Gathers every problem into one result, so a single run lists all missing or mismatched exports.
void check_exports(const elf_image& elf, check_list& checks) {
  std::vector<std::string> problems;
  for (const expected_export& e : kFrameExports) {
    const elf_symbol* s = elf.find_export(e.name);
    // The order matters: a missing symbol has to be caught before s is dereferenced. The chain
    // also reports at most one problem for each name, so a wrong type hides a wrong size.
    if (!s) {
      problems.push_back(std::string(e.name) + " missing");
    } else if (e.type && s->type != e.type) {
      problems.push_back(std::string(e.name) + (e.type == elf_image::kSymbolFunction ? " is not a function" : " is not an object"));
    } else if (e.size && s->size != e.size) {
      problems.push_back(std::string(e.name) + " has " + std::to_string(s->size) + " bytes, not " + std::to_string(e.size));
    }
  }
  // Stubs are checked for presence only; neither their type nor their size is compared.
  for (const std::string& name : stub_names()) {
    if (!elf.find_export(name)) problems.push_back(name + " missing");
  }
  checks.add("exports the frame's names and host stubs", problems.empty(), joined(problems));
}

// vi_mcn, mcn_pcns and the entry descriptor as the file holds them,
// addresses resolved through the file's relocations.
void check_records(const elf_image& elf, check_list& checks) {
  // All later steps need ii and vi, so an unreadable vi_mcn ends the function here, and the
  // descriptor list and entry descriptor then have no result of their own. The test of vi comes
  // before the read that uses its address.
  const elf_symbol* vi = elf.find_export("vi_mcn");
  image_info ii;
  if (!checks.add("image information readable", vi && elf.read(vi->value, &ii, sizeof ii),
                  vi ? "" : "no vi_mcn")) {
    return;
  }
  std::vector<std::string> problems;
  // Besides the marker's own bytes, the last byte of the field has to be zero.
  if (std::memcmp(ii.marker, IMAGE_INFO_MARKER, sizeof IMAGE_INFO_MARKER) != 0 ||
      ii.marker[sizeof ii.marker - 1] != '\0') {
    problems.push_back("marker is " + fixed_text(ii.marker, sizeof ii.marker));
  }
  if (ii.magic != IMAGE_INFO_MAGIC) problems.push_back("wrong magic");
  if (ii.reserved28 != 0) problems.push_back(not_zero(offsetof(image_info, reserved28), sizeof ii.reserved28));
  if (ii.word_count != IMAGE_INFO_WORDS) {
    problems.push_back("word count " + std::to_string(ii.word_count) + ", not " + std::to_string(IMAGE_INFO_WORDS));
  }
  if (!is_padded_text(ii.release, sizeof ii.release, 4) || !is_release(ii.release)) {
    problems.push_back("release is " + fixed_text(ii.release, sizeof ii.release));
  }
  // The tag has to begin with the release: with release "4.10", its first four characters must be
  // "4.10" as well.
  if (!is_padded_text(ii.maintenance, sizeof ii.maintenance, 16) ||
      std::memcmp(ii.maintenance, ii.release, 4) != 0) {
    problems.push_back("maintenance tag is " + fixed_text(ii.maintenance, sizeof ii.maintenance));
  }
  if (!is_padded_text(ii.build_date, sizeof ii.build_date, 11)) {
    problems.push_back("build date is " + fixed_text(ii.build_date, sizeof ii.build_date));
  }
  if (!all_zero(ii.reserved78, sizeof ii.reserved78)) {
    problems.push_back(not_zero(offsetof(image_info, reserved78), sizeof ii.reserved78));
  }
  if (!is_padded_text(ii.level, sizeof ii.level, 3) || std::memcmp(ii.level, IMAGE_INFO_LEVEL, 3) != 0) {
    problems.push_back("level is " + fixed_text(ii.level, sizeof ii.level));
  }
  // Pointer fields are looked up by their address in the image, not taken from ii: in a shared
  // object the final value comes from a relocation, and the bytes stored at that place need not
  // hold it.
  const std::optional<uint64_t> notice = elf.address_at(vi->value + offsetof(image_info, rights_notice));
  const std::optional<std::string> notice_text = notice ? elf.text_at(*notice, 256) : std::nullopt;
  // The empty optional is tested first, so the text is dereferenced only when there is one. The
  // required length includes the leading blank.
  if (!notice_text || notice_text->size() != RIGHTS_NOTICE_LENGTH || (*notice_text)[0] != ' ') {
    problems.push_back("rights notice is not " + std::to_string(RIGHTS_NOTICE_LENGTH) + " characters behind a blank");
  }
  const elf_symbol* pcns = elf.find_export("mcn_pcns");
  const std::optional<uint64_t> list = elf.address_at(vi->value + offsetof(image_info, pcns));
  if (!pcns || !list || *list != pcns->value) {
    problems.push_back("offset " + std::to_string(offsetof(image_info, pcns)) + " does not address mcn_pcns");
  }
  checks.add("image information (vi_mcn)", problems.empty(), joined(problems));

  // mcn_pcns: one descriptor, then a zero word.
  problems.clear();
  // Without mcn_pcns both stay empty, and the tests below then report both words as problems
  // instead of reading through a null symbol.
  std::optional<uint64_t> first, end;
  if (pcns) {
    first = elf.address_at(pcns->value);
    end = elf.address_at(pcns->value + 8);
  }
  const elf_symbol* descriptor = nullptr;
  if (first) {
    for (const elf_symbol& s : elf.exported_symbols()) {
      // The address alone is not enough: another export may share it, so the name has to carry the
      // pcn_ prefix too. With several matches the last one is kept.
      if (s.value == *first && s.name.starts_with("pcn_")) descriptor = &s;
    }
  }
  if (!descriptor) problems.push_back("first word does not address an exported pcn_ descriptor");
  if (!end || *end != 0) problems.push_back("second word is not zero");
  // descriptor->name is reached only when problems is empty, which a null descriptor rules out
  // because it has already added a problem. A bad second word alone also ends the function, so the
  // descriptor's own fields are judged only in a well-formed list.
  if (!checks.add("descriptor list (mcn_pcns)", problems.empty(),
                  problems.empty() ? "lists " + descriptor->name : joined(problems)) ||
      !descriptor) {
    return;
  }

  problems.clear();
  pcn_desc d;
  if (!elf.read(descriptor->value, &d, sizeof d)) {
    checks.add("entry descriptor", false, descriptor->name + " is not readable");
    return;
  }
  // The size in the symbol table is compared with the structure this tool was built with, which
  // shows a layout that differs even where the fields read so far look right.
  if (descriptor->size != sizeof d) {
    problems.push_back(descriptor->name + " has " + std::to_string(descriptor->size) + " bytes, not " +
                       std::to_string(sizeof d));
  }
  // The comparison below runs over sizeof d.head bytes, so a shorter constant would be read past
  // its end. This stops the build instead.
  static_assert(sizeof kDescriptorHead == sizeof d.head);
  if (std::memcmp(d.head, kDescriptorHead, sizeof d.head) != 0) problems.push_back("head is " + hex_bytes(d.head, sizeof d.head));
  if (d.size_a != PCN_SIZE || d.size_b != PCN_SIZE) problems.push_back("sizes are not " + std::to_string(PCN_SIZE));
  if (d.reserved32 != 0) problems.push_back("word at " + std::to_string(offsetof(pcn_desc, reserved32)) + " not zero");
  if (d.entry_count != PCN_ENTRY_COUNT) problems.push_back("entry count not " + std::to_string(PCN_ENTRY_COUNT));
  if (d.interface_level != PCN_INTERFACE_LEVEL) {
    problems.push_back("interface level not " + std::to_string(PCN_INTERFACE_LEVEL));
  }
  if (d.reserved68 != 0) problems.push_back(not_zero(offsetof(pcn_desc, reserved68), sizeof d.reserved68));
  if (d.descriptor_kind != PCN_DESCRIPTOR_KIND) problems.push_back("kind not " + std::to_string(PCN_DESCRIPTOR_KIND));
  // Built with an explicit length, since the field is full of letters and has no terminating zero.
  const std::string name(d.entry_name, sizeof d.entry_name);
  // The export and address tests run only for a well-formed name, because both the upper-case
  // symbol and the lookup are derived from it.
  if (!is_lower_name(d.entry_name, sizeof d.entry_name)) {
    problems.push_back("entry name " + fixed_text(d.entry_name, sizeof d.entry_name) + " is not " +
                       std::to_string(sizeof d.entry_name) + " lower-case letters");
  } else {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The descriptor carries the entry's name in upper case: letters abc in the field call for the
    // export pcn_ABC, while the function itself is exported as abc.
    if (descriptor->name != "pcn_" + upper) problems.push_back("exported as " + descriptor->name + ", not pcn_" + upper);
    const elf_symbol* entry = elf.find_export(name);
    const std::optional<uint64_t> entry_address = elf.address_at(descriptor->value + offsetof(pcn_desc, entry));
    // A missing entry is handled first, so that entry->value below is never read through null.
    if (!entry || entry->type != elf_image::kSymbolFunction) {
      problems.push_back("no exported function " + name);
    } else if (!entry_address || *entry_address != entry->value) {
      problems.push_back("offset " + std::to_string(offsetof(pcn_desc, entry)) + " does not address " + name);
    }
  }
  checks.add("entry descriptor (" + descriptor->name + ")", problems.empty(),
             problems.empty() ? "registration entry " + name : joined(problems));
}

}  // namespace

// When image is null, unread must hold the reason: an empty text passes the first check, and the
// image is dereferenced after it. Everything else relies on that first check, so a file that fails
// it gets this one result only.
void check_file(const host::elf_image* image, const std::string& unread, check_list& checks) {
  const std::string problem = image ? host::module_image_problem(*image) : unread;
  if (!checks.add("ELF64 x86-64 shared object", problem.empty(), problem)) return;
  check_linking(*image, checks);
  check_exports(*image, checks);
  check_records(*image, checks);
}

}  // namespace fmthost
