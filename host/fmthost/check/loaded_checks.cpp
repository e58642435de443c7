// Checks of a module loaded into a reference host: the control entry, both
// registration requests, each format's own width check and the version
// record. They run the module's code, so fmthost runs each in a child.
#include "host/fmthost/check/loaded_checks.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/fmtctx.h"
#include "frame/host_records.h"
#include "host/fmthost/module_view.h"
#include "host/fmthost/record_text.h"
#include "host/loader/module_loader.h"
#include "host/refhost/reference_host.h"

namespace fmthost {
namespace {

constexpr int32_t kMostFormats = 64;  // more items than this is no sane list
constexpr char kHotfixMarker[] = "KAV_VERSION_HOTFIX_NUMBER=";
constexpr char kImageDescriptionMarker[] = "VERCON_IMAGE_DESCRIPTION=";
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
  size_t length = 0;
  while (length < sizeof name && name[length] != '\0') {
    const unsigned char c = static_cast<unsigned char>(name[length]);
    if (!(std::isupper(c) || std::isdigit(c) || c == '_')) return false;
    ++length;
  }
  return length > 0 && all_zero(name + length, sizeof name - length);
}

// The module as one check brings it up: each stage runs the module code
// it needs, named on the channel first, and answers why it failed.
class module_under_check {
 public:
  module_under_check(const host::module_file& file, const child_channel& channel) : file_(file), channel_(channel) {}
  module_under_check(const module_under_check&) = delete;
  module_under_check& operator=(const module_under_check&) = delete;
  // The child ends without unloading, so that no module code runs after
  // the check it belongs to.
  ~module_under_check() { static_cast<void>(library_.release()); }

  std::optional<std::string> load() {
    channel_.phase("loading the file (its initialisers)");
    host::library_result loaded = host::load_library(file_);
    if (!loaded.library) return loaded.error;
    library_ = std::move(loaded.library);
    // The host holds the descriptor it loaded the library through.
    constexpr char kFdPrefix[] = "/proc/self/fd/";
    if (const char* name = library_->map().l_name; name && std::strncmp(name, kFdPrefix, sizeof kFdPrefix - 1) == 0) {
      channel_.host_opened(std::atoi(name + sizeof kFdPrefix - 1));
    }
    // The dynamic section lies inside every loaded module.
    view_ = module_view::holding(library_->map().l_ld, file_.elf());
    if (!view_) return std::string("load address not found");
    return std::nullopt;
  }

  std::optional<std::string> call_control_entry() {
    const auto mcn_main = function<module_control_entry>("mcn_main");
    if (!mcn_main) return std::string("mcn_main not exported");
    channel_.phase("mcn_main");
    image_ = mcn_main(host_.gcb(), nullptr);
    if (image_ != symbol("vi_mcn")) return "answer is " + view_->name_of(image_);
    return std::nullopt;
  }

  // From mcn_main's answer to the registration entry, every address
  // checked to lie inside the module before it is read.
  std::optional<std::string> find_entry() {
    const void* pcns_word = &image_->pcns;
    const auto* pcns = view_->file_address(pcns_word) ? image_->pcns : nullptr;
    if (!pcns || !inside(pcns, sizeof *pcns)) return std::string("offset 96 of vi_mcn does not address mcn_pcns");
    const pcn_desc* d = pcns->first;
    if (!d || !inside(d, sizeof *d)) return std::string("mcn_pcns lists no entry descriptor inside the module");
    if (!view_->is_exported_function(reinterpret_cast<const void*>(d->entry))) {
      return std::string("the entry descriptor's registration entry is no exported function");
    }
    entry_ = d->entry;
    return std::nullopt;
  }

  // Request 1 as later checks need it: the items, checked to lie inside.
  std::optional<std::string> request_list() {
    channel_.phase("registration request 1");
    const auto* list = static_cast<const fmtlist*>(entry_(REQUEST_FORMAT_LIST));
    if (!list || list->count < 1 || list->count > kMostFormats ||
        !inside(list->items, sizeof(fmtitem) * static_cast<size_t>(list->count))) {
      return std::string("registration request 1 gave no usable format list");
    }
    for (int32_t i = 0; i < list->count; ++i) {
      const fmtitem& item = list->items[i];
      formats_.push_back({std::string(item.name, strnlen(item.name, sizeof item.name)), item.min_width,
                          item.max_width, item.default_width, &item, nullptr});
    }
    return std::nullopt;
  }

  std::optional<std::string> request_functions() {
    channel_.phase("registration request 2");
    const auto* funcs = static_cast<const fmtfuncs*>(entry_(REQUEST_FORMAT_FUNCTIONS));
    if (!funcs) return std::string("registration request 2 gave no functions");
    for (size_t i = 0; i < formats_.size(); ++i) {
      // The function array runs on past the record's first element.
      std::memcpy(&formats_[i].function,
                  reinterpret_cast<const unsigned char*>(funcs) + offsetof(fmtfuncs, functions) + 8 * i,
                  sizeof(format_function));
      if (!view_->is_exported_function(reinterpret_cast<const void*>(formats_[i].function))) {
        return "function " + std::to_string(i) + " is no exported function";
      }
    }
    return std::nullopt;
  }

  void* symbol(const char* name) const { return library_->symbol(name); }
  template <typename T>
  T function(const char* name) const { return library_->function<T>(name); }

  host::reference_host& host() { return host_; }
  const module_view& view() const { return *view_; }
  const child_channel& channel() const { return channel_; }
  registration_entry entry() const { return entry_; }
  const std::vector<host::format_entry>& formats() const { return formats_; }

 private:
  bool inside(const void* address, size_t size) const {
    return view_->file_address(address) && view_->file_address(static_cast<const char*>(address) + size - 1);
  }

  const host::module_file& file_;
  const child_channel& channel_;
  host::reference_host host_;
  std::unique_ptr<host::loaded_library> library_;
  std::optional<module_view> view_;
  const image_info* image_ = nullptr;
  registration_entry entry_ = nullptr;
  std::vector<host::format_entry> formats_;
};

void check_request_1(module_under_check& m, check_list& checks) {
  host::reference_host& h = m.host();
  const module_view& view = m.view();
  std::vector<std::string> problems;
  h.allocator().clear_requests();
  m.channel().phase("registration request 1");
  const auto* list = static_cast<const fmtlist*>(m.entry()(REQUEST_FORMAT_LIST));
  const auto requests = h.allocator().requests();
  if (requests.size() != 1 || requests[0].size != sizeof(fmtlist) || requests[0].flags != ALLOC_FLAGS) {
    problems.push_back("not one allocation of 16 bytes with flags 0x2006");
  }
  if (!list) {
    checks.add("registration request 1 (format list)", false, "null answer");
    return;
  }
  if (list->count < 1 || list->count > kMostFormats) {
    problems.push_back("count " + std::to_string(list->count));
  } else if (!view.file_address(list->items) || !view.file_address(list->items + list->count - 1)) {
    problems.push_back("items lie outside the module");
  } else {
    for (int32_t i = 0; i < list->count; ++i) {
      const fmtitem& item = list->items[i];
      const std::string which = "item " + std::to_string(i);
      if (!is_item_name(item.name)) problems.push_back(which + " name is not upper-case and zero-filled");
      if (item.min_width < 1 || item.min_width > item.default_width || item.default_width > item.max_width) {
        problems.push_back(which + " widths " + std::to_string(item.min_width) + ", " + std::to_string(item.max_width) +
                           ", " + std::to_string(item.default_width) + " are not minimum <= default <= maximum");
      }
      if (item.item_kind != FMTITEM_KIND) problems.push_back(which + " kind " + std::to_string(item.item_kind) + ", not 1");
      if (!all_zero(item.reserved46, sizeof item.reserved46)) problems.push_back(which + " bytes 46 to 53 not zero");
    }
  }
  std::string found;
  if (problems.empty()) {
    for (int32_t i = 0; i < list->count; ++i) found += (i ? ", " : "") + std::string(list->items[i].name);
  }
  if (checks.add("registration request 1 (format list)", problems.empty(),
                 problems.empty() ? "formats " + found : joined(problems))) {
    for (int32_t i = 0; i < list->count; ++i) m.channel().note(list->items[i].name);
  }
}

void check_request_2(module_under_check& m, check_list& checks) {
  host::reference_host& h = m.host();
  const module_view& view = m.view();
  std::vector<std::string> problems;
  const size_t count = m.formats().size();
  h.allocator().clear_requests();
  m.channel().phase("registration request 2");
  const auto* funcs = static_cast<const fmtfuncs*>(m.entry()(REQUEST_FORMAT_FUNCTIONS));
  const auto requests = h.allocator().requests();
  if (requests.size() != 1 || requests[0].size != 8 + 8 * count || requests[0].flags != ALLOC_FLAGS) {
    problems.push_back("not one allocation of " + std::to_string(8 + 8 * count) + " bytes with flags 0x2006");
  }
  std::string found;
  if (!funcs) {
    problems.push_back("null answer");
  } else {
    for (size_t i = 0; i < count; ++i) {
      const void* f = reinterpret_cast<const void*>(funcs->functions[i]);
      if (!view.is_exported_function(f)) problems.push_back("function " + std::to_string(i) + " is " + view.name_of(f));
      found += (i ? ", " : "") + view.name_of(f);
    }
  }
  checks.add("registration request 2 (format functions)", problems.empty(),
             problems.empty() ? "functions " + found : joined(problems));
}

void check_other_requests(module_under_check& m, check_list& checks) {
  host::reference_host& h = m.host();
  std::vector<std::string> problems;
  h.allocator().clear_requests();
  m.channel().phase("registration requests 0, 3 and -1");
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
  ctx.outlen = -1;
  ctx.flags = FMT_VALIDATE;
  probe_call r{};
  r.status = function(&ctx);
  r.untouched = r.full = true;
  for (size_t i = 0; i < size; ++i) {
    const bool written = bytes[kGuard + i] != kUnwritten;
    r.untouched &= !written;
    r.full &= written;
  }
  r.guards = true;
  for (size_t i = 0; i < kGuard; ++i) r.guards &= bytes[i] == kCanary && bytes[kGuard + size + i] == kCanary;
  r.outlen = ctx.outlen;
  r.value_kept = std::memcmp(&cell, &value, sizeof value) == 0 && ctx.value == &cell;
  return r;
}

void check_format(const module_under_check& m, const host::format_entry& f, check_list& checks) {
  m.channel().phase("format " + f.name + "'s function");
  std::vector<std::string> problems;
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
    if (c.status != r.expected || !c.untouched || !c.guards || c.outlen != -1) {
      problems.push_back("width " + std::to_string(r.width) + " decimals " + std::to_string(r.decimals) + " (" + r.what +
                         ") not refused untouched");
    }
  }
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

bool is_marker_field(const std::optional<std::string>& text, const char* marker) {
  const size_t n = std::strlen(marker);
  if (!text || text->size() != kMarkerFieldLength || text->compare(0, n, marker) != 0) return false;
  return text->find_first_not_of(' ', n) == std::string::npos;
}

void check_version(const module_under_check& m, check_list& checks) {
  const module_view& view = m.view();
  const auto query = m.function<version_query>("tkvercn1");
  if (!query) {
    checks.add("version record layout", false, "tkvercn1 not exported");
    return;
  }
  m.channel().phase("tkvercn1");
  constexpr size_t kGuard = 16;
  alignas(8) unsigned char buffer[VERINFO_SIZE + kGuard];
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
  if (const auto tag = text(v.release_build_tag);
      tag && tag->compare(0, 16, std::string(static_cast<const image_info*>(m.symbol("vi_mcn"))->maintenance, 16)) != 0) {
    problems.push_back("word 0 does not begin with the maintenance tag");
  }
  expect_length("1", v.build_tree, 30);
  expect("2", v.empty2, "");
  expect("4", v.base4, "base");
  if (v.base4 != v.base6) problems.push_back("words 4 and 6 differ");
  expect_length("5", v.token1, 8);
  expect_length("7", v.token2, 19);
  expect("8", v.empty8, "");
  expect("9", v.version9, "version");
  expect("10", v.colons10, "::");
  expect("11", v.empty11, "");
  if (!is_marker_field(text(v.hotfix_field), kHotfixMarker)) problems.push_back("word 12 is not the hotfix field");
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

std::string loaded_check_name(loaded_step step, const std::string& format_name) {
  switch (step) {
    case loaded_step::load: return "loads in the reference host";
    case loaded_step::control_entry: return "mcn_main answers vi_mcn";
    case loaded_step::format_list: return "registration request 1 (format list)";
    case loaded_step::format_functions: return "registration request 2 (format functions)";
    case loaded_step::other_requests: return "other requests answer null";
    case loaded_step::format: return "format " + format_name + ": width limits and field";
    case loaded_step::version: return "version record layout";
  }
  return "";
}

namespace {

// How far a check brings the module up before it checks.
enum class stage { loaded, controlled, entry_found, listed, with_functions };

stage stage_needed(loaded_step step) {
  switch (step) {
    case loaded_step::load:
    case loaded_step::version: return stage::loaded;
    case loaded_step::control_entry: return stage::controlled;
    case loaded_step::format_list:
    case loaded_step::other_requests: return stage::entry_found;
    case loaded_step::format_functions: return stage::listed;
    case loaded_step::format: return stage::with_functions;
  }
  return stage::with_functions;
}

}  // namespace

void run_loaded_check(loaded_step step, size_t format_index, const std::string& name, const host::module_file& file,
                      const child_channel& channel) {
  check_list checks([&channel](const check_result& r) { channel.result(r); });
  module_under_check m(file, channel);
  const stage needed = stage_needed(step);
  std::optional<std::string> failed = m.load();
  if (!failed && needed >= stage::controlled) failed = m.call_control_entry();
  if (!failed && needed >= stage::entry_found) failed = m.find_entry();
  if (!failed && needed >= stage::listed) failed = m.request_list();
  if (!failed && needed >= stage::with_functions) failed = m.request_functions();
  // Loading and mcn_main are checked by bringing the module up.
  if (failed || step == loaded_step::load || step == loaded_step::control_entry) {
    checks.add(name, !failed, failed.value_or(step == loaded_step::control_entry ? "answer is vi_mcn" : ""));
    return;
  }
  switch (step) {
    case loaded_step::format_list: check_request_1(m, checks); break;
    case loaded_step::format_functions: check_request_2(m, checks); break;
    case loaded_step::other_requests: check_other_requests(m, checks); break;
    case loaded_step::version: check_version(m, checks); break;
    case loaded_step::format:
      if (format_index < m.formats().size()) {
        check_format(m, m.formats()[format_index], checks);
      } else {
        checks.add(name, false, "the module now registers only " + std::to_string(m.formats().size()) + " formats");
      }
      break;
    default: break;
  }
}

}  // namespace fmthost
