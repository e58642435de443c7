// Checks of a module loaded into a reference host: the control entry, both
// registration requests, each format's own width check and the version
// record. They run the module's code, so fmthost runs them in a child.
#include <cctype>
#include <cmath>
#include <cstring>

#include "core/fmtctx.h"
#include "frame/host_records.h"
#include "host/elf_image.h"
#include "host/fmthost/check_list.h"
#include "host/fmthost/module_view.h"
#include "host/fmthost/record_text.h"
#include "host/module_loader.h"

namespace fmthost {
namespace {

constexpr int32_t kMostFormats = 64;  // more items than this is no sane list
constexpr char kHotfixMarker[] = "KAV_VERSION_HOTFIX_NUMBER=";
constexpr char kImageDescriptionMarker[] = "VERCON_IMAGE_DESCRIPTION=";
// The whole field's length, marker and trailing blanks together: the hotfix marker has 26
// characters, so 39 blanks follow it.
constexpr size_t kMarkerFieldLength = 65;
constexpr size_t kLongestText = 256;

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

// The item's name: upper-case letters, digits and underscores from byte 0,
// then zeros up to byte 37.
bool is_item_name(const char (&name)[38]) {
  // Counts the name's characters up to the first zero byte. "AB" followed only by zeros passes;
  // "AB", a zero and then "C" fails, because the tail must be all zero. An empty name fails too.
  size_t length = 0;
  while (length < sizeof name && name[length] != '\0') {
    // isupper and isdigit are defined only for unsigned char values and EOF, so a negative char
    // must be converted first.
    const unsigned char c = static_cast<unsigned char>(name[length]);
    if (!(std::isupper(c) || std::isdigit(c) || c == '_')) return false;
    ++length;
  }
  return length > 0 && all_zero(name + length, sizeof name - length);
}

// Asks the module for its format list once more and judges both the answer and the memory it
// requested. Problems are gathered and reported as one check, so a single run names all the bad
// items.
void check_request_1(host::reference_host& h, const host::loaded_module& m, const module_view& view,
                     check_list& checks) {
  std::vector<std::string> problems;
  // Drops what was recorded earlier, so that the count below covers this one call.
  h.allocator().clear_requests();
  const auto* list = static_cast<const fmtlist*>(m.entry()(REQUEST_FORMAT_LIST));
  const auto requests = h.allocator().requests();
  if (requests.size() != 1 || requests[0].size != sizeof(fmtlist) || requests[0].flags != ALLOC_FLAGS) {
    problems.push_back("not one allocation of 16 bytes with flags 0x2006");
  }
  // The rest reads through list, so a null answer ends the check with that as its only reason.
  if (!list) {
    checks.add("registration request 1 (format list)", false, "null answer");
    return;
  }
  // The order matters: the count is limited first, then the first and last items must lie in the
  // module, and only then are items read. A wild count or pointer thus becomes a problem in the
  // list instead of a bad read.
  if (list->count < 1 || list->count > kMostFormats) {
    problems.push_back("count " + std::to_string(list->count));
  } else if (!view.file_address(list->items) || !view.file_address(list->items + list->count - 1)) {
    problems.push_back("items lie outside the module");
  } else {
    for (int32_t i = 0; i < list->count; ++i) {
      const fmtitem& item = list->items[i];
      const std::string which = "item " + std::to_string(i);
      if (!is_item_name(item.name)) problems.push_back(which + " name is not upper-case and zero-filled");
      // The message gives the widths as minimum, maximum, default. For example 5, 9, 7 passes,
      // while 5, 9, 10 fails because the default is above the maximum.
      if (item.min_width < 1 || item.min_width > item.default_width || item.default_width > item.max_width) {
        problems.push_back(which + " widths " + std::to_string(item.min_width) + ", " + std::to_string(item.max_width) +
                           ", " + std::to_string(item.default_width) + " are not minimum <= default <= maximum");
      }
      if (item.item_kind != FMTITEM_KIND) problems.push_back(which + " kind " + std::to_string(item.item_kind) + ", not 1");
      if (!all_zero(item.reserved46, sizeof item.reserved46)) problems.push_back(which + " bytes 46 to 53 not zero");
    }
  }
  std::string found;
  // With a problem found, the count or the items may be unusable, so the names are read only when
  // there is none.
  if (problems.empty()) {
    for (int32_t i = 0; i < list->count; ++i) found += (i ? ", " : "") + std::string(list->items[i].name);
  }
  checks.add("registration request 1 (format list)", problems.empty(),
             problems.empty() ? "formats " + found : joined(problems));
}

// Checks the function table against the formats already registered at loading: one function for
// each, in a table whose size follows from their number. Then it makes sure that other request
// numbers do nothing.
void check_request_2(host::reference_host& h, const host::loaded_module& m, const module_view& view,
                     check_list& checks) {
  std::vector<std::string> problems;
  const size_t count = m.formats().size();
  h.allocator().clear_requests();
  const auto* funcs = static_cast<const fmtfuncs*>(m.entry()(REQUEST_FORMAT_FUNCTIONS));
  const auto requests = h.allocator().requests();
  // The table is 8 bytes plus an 8-byte pointer for each format, so three formats need one
  // allocation of 32 bytes.
  if (requests.size() != 1 || requests[0].size != 8 + 8 * count || requests[0].flags != ALLOC_FLAGS) {
    problems.push_back("not one allocation of " + std::to_string(8 + 8 * count) + " bytes with flags 0x2006");
  }
  std::string found;
  if (!funcs) {
    problems.push_back("null answer");
  } else {
    for (size_t i = 0; i < count; ++i) {
      const void* f = reinterpret_cast<const void*>(funcs->functions[i]);
      // Each pointer must be the address of an exported function, not merely lie somewhere in the
      // module.
      if (!view.is_exported_function(f)) problems.push_back("function " + std::to_string(i) + " is " + view.name_of(f));
      found += (i ? ", " : "") + view.name_of(f);
    }
  }
  checks.add("registration request 2 (format functions)", problems.empty(),
             problems.empty() ? "functions " + found : joined(problems));

  // A second check with its own verdict, so the problems and recorded requests of the first are
  // cleared. It tries the numbers on either side of 1 and 2 and a negative one; each must answer
  // null, and none may allocate.
  problems.clear();
  h.allocator().clear_requests();
  for (const int32_t request : {0, 3, -1}) {
    if (m.entry()(request) != nullptr) problems.push_back("request " + std::to_string(request) + " answered");
  }
  if (!h.allocator().requests().empty()) problems.push_back("allocated");
  checks.add("other requests answer null", problems.empty(), joined(problems));
}

// One call of a format with a field between guard bytes.
struct probe_call {
  int32_t status;
  bool untouched;   // no byte of the field written
  bool full;        // every byte of the field written
  bool guards;      // nothing written around the field
  int32_t outlen;
  bool value_kept;  // the caller's double holds its bits again
};

// Lays the field between two guards of 16 bytes. Width 8 gives 40 bytes, with the field at 16 to
// 23. A width of 0 or less gives an empty field, but the guards still stand, so a function that
// writes anyway is noticed.
probe_call call_format(format_function function, int32_t width, int32_t decimals, double value) {
  constexpr size_t kGuard = 16;
  constexpr char kUnwritten = '\x7E';
  constexpr char kCanary = '\xA5';
  const size_t size = width > 0 ? static_cast<size_t>(width) : 0;
  std::vector<char> bytes(2 * kGuard + size, kCanary);
  std::memset(bytes.data() + kGuard, kUnwritten, size);
  // A byte may legitimately be written as kUnwritten ('~'); a value of day
  // 0 never shows one.
  double cell = value;
  fmtctx ctx;
  std::memset(&ctx, 0, sizeof ctx);
  ctx.width = width;
  ctx.decimals = decimals;
  ctx.value = &cell;
  ctx.out = bytes.data() + kGuard;
  ctx.width2 = width;
  // No accepted width is negative, so a -1 found after the call shows that the function left
  // outlen alone.
  ctx.outlen = -1;
  ctx.flags = FMT_VALIDATE;
  probe_call r{};
  r.status = function(&ctx);
  // Both start true and are narrowed byte by byte. For an empty field both stay true, so a refused
  // width of 0 still counts as untouched.
  r.untouched = r.full = true;
  for (size_t i = 0; i < size; ++i) {
    const bool written = bytes[kGuard + i] != kUnwritten;
    r.untouched &= !written;
    r.full &= written;
  }
  r.guards = true;
  for (size_t i = 0; i < kGuard; ++i) r.guards &= bytes[i] == kCanary && bytes[kGuard + size + i] == kCanary;
  r.outlen = ctx.outlen;
  // Compares bits, not numbers, since == would take -0.0 for 0.0. The pointer must be unchanged as
  // well.
  r.value_kept = std::memcmp(&cell, &value, sizeof value) == 0 && ctx.value == &cell;
  return r;
}

// Probes the format just outside its limits, where it must refuse, and then at its minimum,
// default and maximum widths, where it must fill the field exactly.
void check_format(const host::format_entry& f, check_list& checks) {
  std::vector<std::string> problems;
  // Each row breaks one rule and keeps the others, so the status shows which rule was applied.
  // With widths 5 to 11 and default 9, the calls are width 4, width 12, and width 9 with -1 and
  // with 1 decimals.
  const struct {
    int32_t width, decimals, expected;
    const char* what;
  } refusals[] = {
      {f.min_width - 1, 0, RC_WIDTH_LOW, "below the minimum"},
      {f.max_width + 1, 0, RC_WIDTH_HIGH, "above the maximum"},
      {f.default_width, -1, RC_DEC_LOW, "negative decimals"},
      {f.default_width, 1, RC_DEC_HIGH, "1 decimal"},
  };
  for (const auto& r : refusals) {
    const probe_call c = call_format(f.function, r.width, r.decimals, 0.0);
    // The right status is not enough: a refusal must also leave the field, the guards and outlen
    // as they were.
    if (c.status != r.expected || !c.untouched || !c.guards || c.outlen != -1) {
      problems.push_back("width " + std::to_string(r.width) + " decimals " + std::to_string(r.decimals) + " (" + r.what +
                         ") not refused untouched");
    }
  }
  // The value is 0.0 because its text has no '~', which would look like an unwritten byte. Equal
  // widths are simply tried again.
  for (const int32_t width : {static_cast<int32_t>(f.min_width), static_cast<int32_t>(f.default_width),
                              static_cast<int32_t>(f.max_width)}) {
    const probe_call c = call_format(f.function, width, 0, 0.0);
    if (c.status != RC_OK || !c.full || !c.guards || c.outlen != width || !c.value_kept) {
      problems.push_back("width " + std::to_string(width) + " did not give exactly " + std::to_string(width) +
                         " characters with RC_OK and the value kept");
    }
  }
  checks.add("format " + f.name + ": width limits and field", problems.empty(),
             problems.empty() ? "refuses widths " + std::to_string(f.min_width - 1) + " and " +
                                    std::to_string(f.max_width + 1) + ", fills widths " +
                                    std::to_string(f.min_width) + " to " + std::to_string(f.max_width)
                              : joined(problems));
}

// The text must be exactly 65 characters, begin with the marker and hold nothing but blanks after
// it, so a field with a value filled in fails.
bool is_marker_field(const std::optional<std::string>& text, const char* marker) {
  const size_t n = std::strlen(marker);
  if (!text || text->size() != kMarkerFieldLength || text->compare(0, n, marker) != 0) return false;
  return text->find_first_not_of(' ', n) == std::string::npos;
}

// Calls the version query on a guarded buffer, then compares the words of the record one by one.
// Problems are gathered, so one wrong word does not hide the others.
void check_version(const host::loaded_module& m, const module_view& view, check_list& checks) {
  const auto query = m.function<version_query>("tkvercn1");
  if (!checks.add("version record (tkvercn1)", query != nullptr, query ? "" : "tkvercn1 not exported")) return;
  constexpr size_t kGuard = 16;
  alignas(8) unsigned char buffer[VERINFO_SIZE + kGuard];
  // The fill serves twice: a changed byte after the record shows an overrun, and a reserved word
  // the query never wrote is not zero and fails its check.
  std::memset(buffer, 0xA5, sizeof buffer);
  std::vector<std::string> problems;
  if (const int32_t result = query(buffer); result != 0) problems.push_back("result " + std::to_string(result));
  for (size_t i = VERINFO_SIZE; i < sizeof buffer; ++i) {
    if (buffer[i] != 0xA5) {
      problems.push_back("wrote past 208 bytes");
      break;
    }
  }
  verinfo v;
  std::memcpy(&v, buffer, sizeof v);
  // A null pointer gives no text, not an empty one, so a null word fails even where "" is
  // expected.
  auto text = [&](const char* p) { return p ? view.text(p, kLongestText) : std::nullopt; };
  auto expect = [&](const char* word, const char* p, const char* wanted) {
    const auto t = text(p);
    if (!t || *t != wanted) problems.push_back(std::string("word ") + word + " is not \"" + wanted + "\"");
  };
  auto expect_length = [&](const char* word, const char* p, size_t length) {
    const auto t = text(p);
    if (!t || t->size() != length) problems.push_back(std::string("word ") + word + " is not " + std::to_string(length) + " characters");
  };
  expect_length("0", v.release_build_tag, 18);
  // Only the first 16 of the tag's 18 characters are compared. The maintenance tag is taken by
  // length, so it needs no terminator here. A tag that cannot be read was already reported above.
  if (const auto tag = text(v.release_build_tag);
      tag && tag->compare(0, 16, std::string(m.image()->maintenance, 16)) != 0) {
    problems.push_back("word 0 does not begin with the maintenance tag");
  }
  expect_length("1", v.build_tree, 30);
  expect("2", v.empty2, "");
  expect("4", v.base4, "base");
  // Compares addresses, not texts: both words must point to the same "base", so word 6 needs no
  // text check of its own.
  if (v.base4 != v.base6) problems.push_back("words 4 and 6 differ");
  expect_length("5", v.token1, 8);
  expect_length("7", v.token2, 19);
  expect("8", v.empty8, "");
  expect("9", v.version9, "version");
  expect("10", v.colons10, "::");
  expect("11", v.empty11, "");
  if (!is_marker_field(text(v.hotfix_field), kHotfixMarker)) problems.push_back("word 12 is not the hotfix field");
  // Any length up to kLongestText will do here; only readability is checked.
  if (!text(v.token3)) problems.push_back("word 13 is no text");
  if (!is_marker_field(text(v.image_description), kImageDescriptionMarker)) {
    problems.push_back("word 14 is not the image description field");
  }
  expect_length("15", v.build_host, 5);
  expect_length("16", v.build_date_text, 28);
  if (!all_zero(v.reserved, sizeof v.reserved)) problems.push_back("words 17 to 25 not zero");
  checks.add("version record layout", problems.empty(), joined(problems));
}

}  // namespace

// Runs the checks in order of need: without a loaded module or its load address the later ones
// have nothing to work on, so either failure ends the run. After that, a failed check does not
// stop the next.
void check_loaded(const std::string& path, check_list& checks) {
  const host::elf_read_result elf = host::read_elf_file(path);
  if (!elf.image) return;  // the file checks said why
  // Declared before the load result, so that the module is released before the host it was loaded
  // into.
  host::reference_host h;
  host::load_result r = host::load_module(path, h);
  if (!checks.add("loads in the reference host", r.module != nullptr, r.module ? "" : r.error)) return;
  const host::loaded_module& m = *r.module;
  const std::optional<module_view> view = module_view::of(m, *elf.image);
  if (!checks.add("load address found", view.has_value())) return;
  // Compares addresses, so the answer must be the exported vi_mcn itself; a copy with the same
  // contents fails.
  checks.add("mcn_main answers vi_mcn", m.image() == m.symbol("vi_mcn"),
             "answer is " + view->name_of(m.image()));
  check_request_1(h, m, *view, checks);
  check_request_2(h, m, *view, checks);
  for (const host::format_entry& f : m.formats()) check_format(f, checks);
  check_version(m, *view, checks);
}

}  // namespace fmthost
