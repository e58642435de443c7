#include "host/fmthost/field_display.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstring>

#include "host/text/charset_conversion.h"

namespace fmthost {
namespace {

constexpr char kNoPlace = '?';

// Charset names as iconv and nl_langinfo give them differ at most in case.
bool same_charset(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

std::string user_charset() {
  const locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  const locale_t shown = user ? user : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  std::string charset = shown ? nl_langinfo_l(CODESET, shown) : "ANSI_X3.4-1968";
  if (shown) freelocale(shown);
  return charset;
}

std::string in_user_charset(char32_t c) {
  host::charset_conversion to_user(user_charset().c_str(), "UTF-32LE");
  std::string out;
  to_user.convert(host::utf32le_unit(c), out);  // empty when it fails
  return out;
}

field_display::field_display(const std::string& fields_charset) {
  const std::string target = user_charset();
  if (same_charset(fields_charset, target)) return;
  host::charset_conversion to_user(target.c_str(), fields_charset.c_str());
  if (!to_user.known()) return;  // a set iconv does not know: the bytes as they are
  as_is_ = false;
  std::string bytes;
  for (size_t b = 0; b < table_.size(); ++b) {
    shown_byte& entry = table_[b];
    if (!to_user.convert(std::string(1, static_cast<char>(b)), bytes) || bytes.empty() ||
        bytes.size() > sizeof entry.bytes) {
      bytes.assign(1, kNoPlace);
    }
    entry.size = static_cast<uint8_t>(bytes.size());
    bytes.copy(entry.bytes, bytes.size());
  }
}

std::string_view field_display::converted(std::string_view field) {
  // Each block starts at most 7 bytes after the one before, so 8 a byte
  // of the field hold the last block whole.
  if (text_.size() < field.size() * sizeof(shown_byte)) text_.resize(field.size() * sizeof(shown_byte));
  char* const start = text_.data();
  char* out = start;
  for (char c : field) {
    const shown_byte& entry = table_[static_cast<unsigned char>(c)];
    std::memcpy(out, &entry, sizeof entry);
    out += entry.size;
  }
  return {start, static_cast<size_t>(out - start)};
}

}  // namespace fmthost
