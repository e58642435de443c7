// Names for a host: a built-in set, a locale's, or the caller's own, each
// in a single-byte character set, since the modules count a name's bytes.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "host/libkelv/failure.h"
#include "host/libkelv/library_host.h"
#include "host/refhost/locale_names.h"

namespace libkelv {
namespace {

constexpr char kLocaleOfTime[] = "locale";  // the locale of LC_TIME in the environment
constexpr char kLocalesElsewhere[] = "those of the directories LOCPATH names count too";
constexpr char kUtf8[] = "UTF-8";
constexpr size_t kMonths = 12;
constexpr size_t kWeekdays = 7;
constexpr int kByteValues = 256;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// At least four hex digits, more where the value needs them: 0xE9 gives U+00E9 and 0x1F600 gives
// U+1F600. The longest result, eight digits after the prefix, still fits the buffer with its NUL.
std::string code_point(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// Takes found as a call that answered no_single_byte_charset left it: misfit and misfit_name are
// quoted only when a name was recorded.
std::string none_holds(const std::string& what, const host::locale_names& found) {
  if (found.misfit_name.empty()) {  // iconv knows none of the candidates
    return what + " fit no single-byte character set: iconv converts to none of them";
  }
  return what + " fit no single-byte character set: " + code_point(found.misfit) + " of " + found.misfit_name +
         " is in none of ISO-8859-1 to ISO-8859-16, KOI8-R and CP1251";
}

// Ownership leaves the unique_ptr here and passes to the caller, who ends it with kelv_names_free.
// As this is the last step of each success, a failure before it frees the object by itself.
kelv_status give(std::unique_ptr<kelv_names> made, kelv_names** names) {
  *names = made.release();
  return KELV_OK;
}

// The order decides: a built-in set is looked up first and so hides an installed locale of the
// same id; then the word locale stands for the environment's choice; anything else is taken as a
// locale's own name.
kelv_status named(const std::string& id, kelv_names** names) {
  if (const host::name_set* builtin = host::find_name_set(id)) {
    return give(std::make_unique<kelv_names>(kelv_names{*builtin, kAsciiCharset}), names);
  }
  const bool of_time = id == kLocaleOfTime;
  const std::string locale = of_time ? host::environment_time_locale() : id;
  const std::string what = "locale " + quoted(locale) + (of_time ? " (of LC_TIME)" : "");
  host::locale_names found;
  switch (host::read_locale_names(locale, found)) {
    case host::locale_names_status::ok:
      return give(std::make_unique<kelv_names>(kelv_names{std::move(found.names), std::move(found.charset)}), names);
    case host::locale_names_status::unknown_locale:
    case host::locale_names_status::not_in_charset:
      // The id was only the word locale here, so the message names the locale it resolved to;
      // otherwise the id itself is what the caller got wrong, and the message lists what it could
      // have been.
      if (of_time) {
        return fail(KELV_ERR_NAMES, "the " + what + " is not installed (locale -a lists the system's locales; " +
                                        kLocalesElsewhere + ")");
      }
      return fail(KELV_ERR_NAMES, "no name set " + quoted(id) + ": neither a built-in set (" +
                                      joined(host::name_set_ids()) + "), " + kLocaleOfTime +
                                      " (the locale of LC_TIME) nor an installed locale " +
                                      "(locale -a lists the system's; " + kLocalesElsewhere + ")");
    case host::locale_names_status::no_single_byte_charset:
      return fail(KELV_ERR_NAMES, none_holds("the names of " + what, found));
  }
  // Each case above returns, so this is reached only by a status outside them.
  return fail(KELV_ERR_NAMES, "no name set " + quoted(id));
}

// Index runs over the joined list of names: 0 is month 1, 11 is month 12, 12 is weekday 1 (Sunday)
// and 18 is weekday 7.
std::string label_of(size_t index) {
  return index < kMonths ? "month " + std::to_string(index + 1) : "weekday " + std::to_string(index - kMonths + 1);
}

// Whether iconv reads charset one byte a character: no byte alone is the
// start of a longer character or a shift sequence.
bool single_byte_charset(const char* charset) {
  // The byte order is spelled out so that iconv writes no byte order mark: any output then means
  // that a character was read.
  const iconv_t cd = iconv_open("UTF-32LE", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  bool single = true;
  for (int b = 0; b < kByteValues && single; ++b) {
    char in = static_cast<char>(b);
    char out[16];
    char* src = &in;
    char* dst = out;
    size_t src_left = 1, dst_left = sizeof out;
    // Back to the initial shift state, so that what an earlier byte left in cd cannot change the
    // verdict on this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A byte that is no character (EILSEQ) is fine; one that wants more
    // (EINVAL) or gives no character is not.
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) {
      // Read as UTF-8, byte 0xC3 alone begins a longer character and gives EINVAL, which ends the
      // loop with false.
      single = errno == EILSEQ;
    } else {
      // A letter writes four bytes and leaves 12 of 16; a shift sequence is consumed without
      // output and leaves all 16.
      single = dst_left != sizeof out;
    }
  }
  iconv_close(cd);
  return single;
}

// The names as a host takes them from texts in a single-byte charset: as
// they are, once each is seen to be valid there.
kelv_status as_given(const std::vector<std::string>& texts, const char* charset, kelv_names** names) {
  if (!single_byte_charset(charset)) {
    return fail(KELV_ERR_NAMES, "the character set " + quoted(charset) +
                                    " is not a single-byte set that iconv knows; name UTF-8 or a single-byte set");
  }
  host::locale_names check;
  // Run for its verdict alone. Only not_in_charset refuses the names; that no candidate set would
  // hold them does not matter, since they stay in the caller's own set.
  if (host::single_byte_names(texts, charset, check) == host::locale_names_status::not_in_charset) {
    return fail(KELV_ERR_NAMES, std::string("the names are not valid ") + charset);
  }
  auto made = std::make_unique<kelv_names>();
  made->names.id = "custom";
  for (size_t m = 0; m < kMonths; ++m) made->names.months[m] = texts[m];
  for (size_t w = 0; w < kWeekdays; ++w) made->names.weekdays[w] = texts[kMonths + w];
  // Kept as the caller spelled it; kelv_set_names hands it to the host, and kelv_to_utf8 converts
  // from it.
  made->charset = charset;
  return give(std::move(made), names);
}

// The bounds in the parameters are not enforced by the language: the caller must supply 12 and 7
// readable entries. All 19 names are checked for null and length before the charset is looked at,
// so those errors are reported first.
kelv_status custom(const char* const months[12], const char* const weekdays[7], const char* charset,
                   kelv_names** names) {
  std::vector<std::string> texts;  // months 1 to 12, then Sunday to Saturday
  for (size_t i = 0; i < kMonths + kWeekdays; ++i) {
    const char* text = i < kMonths ? months[i] : weekdays[i - kMonths];
    if (text == nullptr) return fail(KELV_ERR_ARGUMENT, "custom names: " + label_of(i) + " is a null pointer");
    const size_t n = std::strlen(text);
    // Counted in the caller's bytes, before any conversion: février is 8 bytes in UTF-8, though 7
    // in ISO-8859-1.
    if (n == 0 || n > host::MAX_NAME_LENGTH) {
      return fail(KELV_ERR_ARGUMENT, "custom names: " + label_of(i) + " has " + std::to_string(n) +
                                         " bytes; a name has 1 to " + std::to_string(host::MAX_NAME_LENGTH));
    }
    texts.emplace_back(text, n);
  }
  // Null means UTF-8, and case is ignored, so utf-8 is converted below. Every other spelling goes
  // to as_given, which converts nothing.
  if (charset != nullptr && strcasecmp(charset, kUtf8) != 0) return as_given(texts, charset, names);
  host::locale_names found;
  switch (host::single_byte_names(texts, kUtf8, found)) {
    case host::locale_names_status::ok: {
      found.names.id = "custom";
      return give(std::make_unique<kelv_names>(kelv_names{std::move(found.names), std::move(found.charset)}), names);
    }
    case host::locale_names_status::no_single_byte_charset:
      return fail(KELV_ERR_NAMES, none_holds("the custom names", found));
    case host::locale_names_status::unknown_locale:
    case host::locale_names_status::not_in_charset:
      break;
  }
  return fail(KELV_ERR_NAMES, "the custom names are not valid UTF-8");
}

}  // namespace
}  // namespace libkelv

using libkelv::fail;
using libkelv::guarded;

extern "C" {

// The result is nulled before anything can fail, so after an error the caller holds null, which
// kelv_names_free accepts.
kelv_status kelv_names_named(const char* id, kelv_names** names) {
  if (names != nullptr) *names = nullptr;
  if (id == nullptr || names == nullptr) return fail(KELV_ERR_ARGUMENT, "kelv_names_named: a null pointer");
  return guarded([&] { return libkelv::named(id, names); });
}

kelv_status kelv_names_custom(const char* const months[12], const char* const weekdays[7], const char* charset,
                              kelv_names** names) {
  if (names != nullptr) *names = nullptr;
  if (months == nullptr || weekdays == nullptr || names == nullptr) {
    return fail(KELV_ERR_ARGUMENT, "kelv_names_custom: a null pointer");
  }
  return guarded([&] { return libkelv::custom(months, weekdays, charset, names); });
}

void kelv_names_free(kelv_names* names) { delete names; }

// Null names put back the English names and their ASCII charset.
kelv_status kelv_set_names(kelv_host* host, const kelv_names* names) {
  if (host == nullptr) return fail(KELV_ERR_ARGUMENT, "kelv_set_names: a null host");
  return guarded([&] {
    // The charset first: a failed copy leaves the host as it was.
    std::string charset = names != nullptr ? names->charset : libkelv::kAsciiCharset;
    host->reference.use_names(names != nullptr ? names->names : host::english_names());
    // Names and charset must change together, since field bytes are decoded by this charset;
    // moving the string cannot fail once the names are in place.
    host->charset = std::move(charset);
    return KELV_OK;
  });
}

// The pointer is into the host's own string: it holds until the next kelv_set_names on that host
// or the host's end.
const char* kelv_charset(const kelv_host* host) { return host != nullptr ? host->charset.c_str() : ""; }

}  // extern "C"
