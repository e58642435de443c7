// The version record that tkvercn1 copies: 208 bytes, each word the text
// or the length a host expects.
#include <cstring>

#include "host/fmthost/check/module_checks.h"
#include "host/fmthost/record_text.h"

namespace fmthost {
namespace {

constexpr size_t kLongestText = 256;

bool is_marker_field(const std::optional<std::string>& text, const char* marker) {
  const size_t n = std::strlen(marker);
  if (!text || text->size() != VERINFO_MARKER_FIELD_LENGTH || text->compare(0, n, marker) != 0) return false;
  return text->find_first_not_of(' ', n) == std::string::npos;
}

}  // namespace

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
      problems.push_back("wrote past " + std::to_string(VERINFO_SIZE) + " bytes");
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
  if (!is_marker_field(text(v.hotfix_field), VERINFO_HOTFIX_MARKER)) problems.push_back("word 12 is not the hotfix field");
  if (!text(v.token3)) problems.push_back("word 13 is no text");
  if (!is_marker_field(text(v.image_description), VERINFO_IMAGE_DESCRIPTION_MARKER)) {
    problems.push_back("word 14 is not the image description field");
  }
  expect_length("15", v.build_host, 5);
  expect_length("16", v.build_date_text, 28);
  if (!all_zero(v.reserved, sizeof v.reserved)) problems.push_back("words 17 to 25 not zero");
  checks.add("version record layout", problems.empty(), joined(problems));
}

}  // namespace fmthost
