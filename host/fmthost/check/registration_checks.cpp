// The registration checks: request 1's format list, request 2's format
// functions, and null for every other request.
#include <cctype>
#include <cstddef>
#include <cstring>

#include "host/fmthost/check/module_checks.h"
#include "host/fmthost/record_text.h"

namespace fmthost {
namespace {

// The item's name: upper-case letters, digits and underscores from byte 0,
// then zeros up to byte 37.
bool is_item_name(const char (&name)[sizeof(fmtitem::name)]) {
  size_t length = 0;
  while (length < sizeof name && name[length] != '\0') {
    const unsigned char c = static_cast<unsigned char>(name[length]);
    if (!(std::isupper(c) || std::isdigit(c) || c == '_')) return false;
    ++length;
  }
  return length > 0 && all_zero(name + length, sizeof name - length);
}

// "one allocation of 16 bytes with flags 0x2006"
std::string one_allocation(size_t size) {
  return "one allocation of " + std::to_string(size) + " bytes with flags " + hex_number(ALLOC_FLAGS);
}

bool is_one_allocation(const std::vector<host::allocation_request>& requests, size_t size) {
  return requests.size() == 1 && requests[0].size == size && requests[0].flags == ALLOC_FLAGS;
}

}  // namespace

void check_request_1(module_under_check& m, check_list& checks) {
  host::reference_host& h = m.host();
  const module_view& view = m.view();
  std::vector<std::string> problems;
  h.allocator().clear_requests();
  m.channel().phase("registration request 1");
  const auto* list = static_cast<const fmtlist*>(m.entry()(REQUEST_FORMAT_LIST));
  const auto requests = h.allocator().requests();
  if (!is_one_allocation(requests, sizeof(fmtlist))) problems.push_back("not " + one_allocation(sizeof(fmtlist)));
  if (!list) {
    checks.add("registration request 1 (format list)", false, "null answer");
    return;
  }
  if (list->count < 1 || list->count > host::kMostFormats) {
    problems.push_back("count " + std::to_string(list->count) + ", not 1 to " + std::to_string(host::kMostFormats));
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
      if (item.item_kind != FMTITEM_KIND) {
        problems.push_back(which + " kind " + std::to_string(item.item_kind) + ", not " + std::to_string(FMTITEM_KIND));
      }
      if (!all_zero(item.reserved46, sizeof item.reserved46)) {
        problems.push_back(which + " " + byte_span(offsetof(fmtitem, reserved46), sizeof item.reserved46) + " not zero");
      }
    }
  }
  std::vector<std::string> found;
  if (problems.empty()) {
    for (int32_t i = 0; i < list->count; ++i) found.push_back(host::field_text(list->items[i].name, sizeof list->items[i].name));
  }
  if (checks.add("registration request 1 (format list)", problems.empty(),
                 problems.empty() ? "formats " + joined(found) : joined(problems))) {
    for (const std::string& name : found) m.channel().note(name);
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
  const size_t size = offsetof(fmtfuncs, functions) + sizeof(format_function) * count;
  if (!is_one_allocation(h.allocator().requests(), size)) problems.push_back("not " + one_allocation(size));
  std::vector<std::string> found;
  if (!funcs) {
    problems.push_back("null answer");
  } else {
    for (size_t i = 0; i < count; ++i) {
      const void* f = reinterpret_cast<const void*>(host::format_function_at(funcs, i));
      if (!view.is_exported_function(f)) problems.push_back("function " + std::to_string(i) + " is " + view.name_of(f));
      found.push_back(view.name_of(f));
    }
  }
  checks.add("registration request 2 (format functions)", problems.empty(),
             problems.empty() ? "functions " + joined(found) : joined(problems));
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

}  // namespace fmthost
