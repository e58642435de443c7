// Names from nl_langinfo_l(), put into a single-byte character set.
#include "host/refhost/locale_names.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <vector>

#include "host/text/charset_conversion.h"

namespace host {
namespace {

constexpr size_t kMonths = 12;
constexpr size_t kWeekdays = 7;

// A name as its characters, and which name it is, for messages.
struct decoded_name {
  std::string label;
  std::vector<char32_t> characters;
};

std::string label_of(size_t index) {
  return index < kMonths ? "month " + std::to_string(index + 1) : "weekday " + std::to_string(index - kMonths + 1);
}

// Each name's characters, from the locale's character set; false when
// iconv cannot read that set or the names are not valid in it.
bool decode(const std::vector<std::string>& names, const char* charset, std::vector<decoded_name>& out) {
  charset_conversion to_utf32("UTF-32LE", charset);
  if (!to_utf32.known()) return false;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string units;
    if (!to_utf32.convert(names[i], units)) return false;
    decoded_name d{label_of(i), {}};
    for (size_t at = 0; at + 4 <= units.size(); at += 4) {
      const auto byte = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(units[at + k])); };
      d.characters.push_back(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24);
    }
    out.push_back(std::move(d));
  }
  return true;
}

// One character in the candidate's byte, or false when it has none.
bool encode_one(charset_conversion& to_candidate, char32_t c, std::string& out) {
  return to_candidate.convert(utf32le_unit(c), out) && out.size() == 1;
}

// Where a candidate stopped: the characters it held before the one it
// has no byte for, that character, and the name it is in.
struct candidate_stop {
  size_t held = 0;
  char32_t character = 0;
  const std::string* name = nullptr;
};

// The names in the candidate, one byte a character; false, with where it
// stopped, when a character has no byte there.
bool encode_all(const std::vector<decoded_name>& decoded, charset_conversion& to_candidate,
                std::vector<std::string>& encoded, candidate_stop& stop) {
  std::string one;
  for (const decoded_name& name : decoded) {
    std::string bytes;
    for (char32_t c : name.characters) {
      if (!encode_one(to_candidate, c, one)) {
        stop.character = c;
        stop.name = &name.label;
        return false;
      }
      bytes += one;
      ++stop.held;
    }
    encoded.push_back(std::move(bytes));
  }
  return true;
}

bool is_single_byte(locale_t locale) {
  const locale_t previous = uselocale(locale);
  const size_t longest = MB_CUR_MAX;
  uselocale(previous);
  return longest == 1;
}

void store(const std::vector<std::string>& names, name_set& set) {
  for (size_t m = 0; m < kMonths; ++m) set.months[m] = names[m];
  for (size_t w = 0; w < kWeekdays; ++w) set.weekdays[w] = names[kMonths + w];
}

}  // namespace

locale_names_status single_byte_names(const std::vector<std::string>& names, const std::string& charset,
                                      locale_names& out) {
  std::vector<decoded_name> decoded;
  if (names.size() != kMonths + kWeekdays || !decode(names, charset.c_str(), decoded)) {
    return locale_names_status::not_in_charset;
  }
  candidate_stop best;  // of the candidate that held the most
  for (const char* candidate : SINGLE_BYTE_CANDIDATES) {
    charset_conversion to_candidate(candidate, "UTF-32LE");
    if (!to_candidate.known()) continue;
    std::vector<std::string> encoded;
    candidate_stop stop;
    if (encode_all(decoded, to_candidate, encoded, stop)) {
      store(encoded, out.names);
      out.charset = candidate;
      return locale_names_status::ok;
    }
    if (!best.name || stop.held > best.held) best = stop;
  }
  if (best.name) {
    out.misfit = best.character;
    out.misfit_name = *best.name;
  }
  return locale_names_status::no_single_byte_charset;
}

locale_names_status read_locale_names(const std::string& locale, locale_names& out) {
  if (locale.empty()) return locale_names_status::unknown_locale;
  const locale_t loc = newlocale(LC_CTYPE_MASK | LC_TIME_MASK, locale.c_str(), static_cast<locale_t>(nullptr));
  if (!loc) return locale_names_status::unknown_locale;
  std::vector<std::string> names;  // months 1 to 12, then Sunday to Saturday
  for (size_t m = 0; m < kMonths; ++m) names.emplace_back(nl_langinfo_l(static_cast<nl_item>(MON_1 + m), loc));
  for (size_t w = 0; w < kWeekdays; ++w) names.emplace_back(nl_langinfo_l(static_cast<nl_item>(DAY_1 + w), loc));
  const std::string own_charset = nl_langinfo_l(CODESET, loc);
  const bool single_byte = is_single_byte(loc);
  freelocale(loc);

  out = locale_names{};
  out.names.id = locale;
  if (single_byte) {
    store(names, out.names);
    out.charset = own_charset;
    return locale_names_status::ok;
  }
  const locale_names_status status = single_byte_names(names, own_charset, out);
  // Names that iconv cannot read in the locale's own set are as good as no
  // locale data.
  return status == locale_names_status::not_in_charset ? locale_names_status::unknown_locale : status;
}

std::string environment_time_locale() {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return "C";
}

}  // namespace host
