// fmthost info MODULE: what a module says of itself, decoded.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/fmthost/commands.h"
#include "host/fmthost/joined_text.h"
#include "host/fmthost/module_view.h"
#include "host/fmthost/record_text.h"
#include "host/protocol/module_file.h"
#include "kelv/host_interface.h"
#include "kelv/kelv.h"

namespace fmthost {
namespace {

constexpr size_t kLongestText = 256;  // longer texts are shown as unreadable

void heading(const char* title) { std::printf("%s\n", title); }

// Pads the label to 19 characters but does not cut it: a longer one, such as a long format name,
// just moves its own value to the right.
void row(const char* label, const std::string& value) { std::printf("  %-19s %s\n", label, value.c_str()); }

// For counts and unsigned words; a negative number passed in would show as a huge one.
std::string number(uint64_t n) { return std::to_string(n); }

// Always eight digits, so 255 gives 0x000000FF; with the final zero that is 11 of the 16 bytes.
std::string hex32(uint32_t n) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08" PRIX32, n);
  return hex;
}

// Keeps three cases apart: a null pointer shows (null), an address without a readable text of at
// most kLongestText shows where it points, and an empty text shows as 0 characters.
std::string text_at(const module_view& view, const void* address) {
  if (!address) return "(null)";
  const std::optional<std::string> t = view.text(address, kLongestText);
  if (!t) return view.name_of(address) + " (no readable text)";
  return quoted(*t, kLongestText) + " (" + std::to_string(t->size()) + " characters)";
}

// Takes Unix seconds, not the host's seconds from 1960: 0 gives 1970-01-01 00:00:00 UTC. A time
// whose year does not fit struct tm gives "?".
std::string utc_time(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm tm;
  char text[64];
  if (!gmtime_r(&t, &tm) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm) == 0) return "?";
  return text;
}

// Uses only what the file holds; the loaded module plays no part here.
void show_elf(const std::string& path, const host::elf_image& elf) {
  heading("module file");
  row("path", path);
  row("type", std::string(elf.is_shared_object() ? "shared object" : "not a shared object") +
                  (elf.is_x86_64() ? ", x86-64" : ", not x86-64"));
  // The lambda is called before "0x" is put in front. A 64-bit entry has at most 16 hex digits,
  // which fit the buffer.
  std::string entry = "0x" + [&] {
    char hex[24];
    std::snprintf(hex, sizeof hex, "%" PRIx64, elf.entry());
    return std::string(hex);
  }();
  const std::string names = joined(elf.names_at(elf.entry()));
  row("entry address", entry + (names.empty() ? "" : " (" + names + ")"));
  row("needed libraries", elf.needed().empty() ? "none" : joined(elf.needed()));
  // A file without a stack segment is shown as having an executable stack: only a segment that is
  // present and not executable counts as the opposite.
  row("binding", std::string(elf.symbolic() ? "symbolic" : "not symbolic") +
                     (elf.full_relro() ? ", full RELRO" : ", not full RELRO") +
                     (elf.has_stack_segment() && !elf.stack_executable() ? ", stack not executable"
                                                                          : ", stack executable"));
  row("exported symbols", number(elf.exported_symbols().size()));
}

void show_image(const module_view& view, const image_info& ii) {
  heading("image information (vi_mcn)");
  row("marker", fixed_text(ii.marker, sizeof ii.marker));
  row("magic", hex32(ii.magic));
  row("word count", number(ii.word_count));
  row("release", fixed_text(ii.release, sizeof ii.release));
  row("maintenance tag", fixed_text(ii.maintenance, sizeof ii.maintenance));
  row("build date", fixed_text(ii.build_date, sizeof ii.build_date));
  // Shows just where the list is; the descriptor printed next comes from the module information,
  // not from following this pointer.
  row("descriptor list", view.name_of(ii.pcns));
  row("rights notice", text_at(view, ii.rights_notice));
  row("level", fixed_text(ii.level, sizeof ii.level));
}

// Reads the descriptor's fields without calling its entry, which is turned into a plain address to
// be named.
void show_descriptor(const module_view& view, const pcn_desc& d) {
  heading(("entry descriptor (" + view.name_of(&d) + ")").c_str());
  row("head", hex_bytes(d.head, sizeof d.head));
  row("sizes", number(d.size_a) + ", " + number(d.size_b));
  row("entry name", fixed_text(d.entry_name, sizeof d.entry_name));
  row("entry", view.name_of(reinterpret_cast<const void*>(d.entry)));
  row("entry count", number(d.entry_count));
  row("interface level", number(d.interface_level));
  row("module value", hex32(d.module_value));
  row("descriptor kind", number(d.descriptor_kind));
}

// Module 0 is the one asked about, since run_info adds a single module to an empty host.
void show_formats(const module_view& view, const kelv_host* host, const kelv_module_info& module) {
  heading("formats (registration requests 1 and 2)");
  for (size_t i = 0; i < module.format_count; ++i) {
    kelv_format_info f;
    const fmtitem* item = nullptr;
    const void* function = nullptr;
    // A format that cannot be read is left out and the others still shown; item is read only after
    // this call succeeds.
    if (kelv_module_format_at(host, 0, i, &f, &item, &function) != KELV_OK) continue;
    row(f.name, "widths " + std::to_string(f.min_width) + " to " + std::to_string(f.max_width) + ", default " +
                    std::to_string(f.default_width) + ", item kind " + std::to_string(item->item_kind) +
                    ", function " + view.name_of(function));
  }
}

void show_version(const module_view& view, const kelv_host* host) {
  heading("version record (tkvercn1)");
  // Aligned like a verinfo because the module's code fills it as one. The copy below reads sizeof
  // v bytes, so VERINFO_SIZE must not be smaller than that.
  alignas(verinfo) unsigned char buffer[VERINFO_SIZE];
  int32_t result = 0;
  if (kelv_module_version(host, 0, buffer, sizeof buffer, &result) != KELV_OK) return row("query", "not exported");
  verinfo v;
  std::memcpy(&v, buffer, sizeof v);
  // The result is shown, not judged: the record is decoded whatever it is.
  row("result", std::to_string(result));
  row("release build tag", text_at(view, v.release_build_tag));
  row("build tree", text_at(view, v.build_tree));
  row("build time", std::to_string(v.build_time) + " (" + utc_time(v.build_time) + ")");
  row("build date", text_at(view, v.build_date_text));
  row("build host", text_at(view, v.build_host));
  row("token 1", text_at(view, v.token1));
  row("token 2", text_at(view, v.token2));
  row("token 3", text_at(view, v.token3));
  row("words 4, 6", text_at(view, v.base4) + ", " + text_at(view, v.base6));
  row("words 9, 10", text_at(view, v.version9) + ", " + text_at(view, v.colons10));
  row("words 2, 8, 11", text_at(view, v.empty2) + ", " + text_at(view, v.empty8) + ", " + text_at(view, v.empty11));
  row("hotfix field", text_at(view, v.hotfix_field));
  row("image description", text_at(view, v.image_description));
  row("words 17 to 25", all_zero(v.reserved, sizeof v.reserved) ? "zero" : "not zero");
}

}  // namespace

// Everything that can fail comes before the first line printed, so a refusal leaves no
// half-written report. A file that open_module_file refuses is not loaded at all.
int run_info(const command_line& cl) {
  if (cl.arguments.size() != 1) return report("info needs one MODULE (try: fmthost info --help)"), kExitUsage;
  std::string error;
  const std::optional<std::string> found = find_module(cl.arguments[0], error);
  if (!found) return report(error), kExitUsage;
  const std::string& path = *found;

  // The file as a host checks it, for what it shows of itself; then the
  // module as the library loads it, for what its code answers.
  const host::module_file_result file = host::open_module_file(path);
  if (!file.file) return report(file.error), kExitUsage;
  module_set set;
  kelv_module_info module;
  // Stops at the first call that fails, so the message reported belongs to that call, and module
  // is read only once all three have succeeded.
  if (kelv_open_empty(&set.host) != KELV_OK || kelv_add_module(set.host, path.c_str()) != KELV_OK ||
      kelv_module_at(set.host, 0, &module) != KELV_OK) {
    return report(kelv_errmsg()), kExitUsage;
  }
  // Refers into file, which must therefore live until the last row is printed.
  const host::elf_image& elf = file.file->elf();
  const std::optional<module_view> view = module_view::holding(module.image, elf);
  if (!view) return report(path + ": cannot find where the module was loaded"), kExitUsage;

  show_elf(path, elf);
  show_image(*view, *module.image);
  show_descriptor(*view, *module.descriptor);
  show_formats(*view, set.host, module);
  show_version(*view, set.host);
  // Odd contents do not change the status: a version record that is not exported still ends in
  // kExitOk.
  return kExitOk;
}

}  // namespace fmthost
