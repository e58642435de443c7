// Month and weekday names from the system's locale data, in a single-byte
// character set: the host stores a name as bytes and the formats count
// bytes, so one character must be one byte.
#pragma once

#include <string>
#include <vector>

#include "host/refhost/reference_host.h"

namespace host {

enum class locale_names_status {
  ok,
  unknown_locale,          // newlocale() does not know it: not installed
  no_single_byte_charset,  // some character is in none of the candidates
  not_in_charset,          // the texts are not valid in their set, or iconv does not know it
};

struct locale_names {
  name_set names;       // id the locale's name; the bytes are in charset
  std::string charset;  // iconv's name of that character set
  // For no_single_byte_charset: the character that stopped the candidate
  // that held the most, and the name it is in ("month 3", "weekday 1").
  char32_t misfit = 0;
  std::string misfit_name;
};

// The character sets tried, in order, when the locale's own one is not
// single-byte.
inline constexpr const char* SINGLE_BYTE_CANDIDATES[] = {
    "ISO-8859-1",  "ISO-8859-2",  "ISO-8859-3",  "ISO-8859-4",  "ISO-8859-5",  "ISO-8859-6",
    "ISO-8859-7",  "ISO-8859-8",  "ISO-8859-9",  "ISO-8859-10", "ISO-8859-11", "ISO-8859-12",
    "ISO-8859-13", "ISO-8859-14", "ISO-8859-15", "ISO-8859-16", "KOI8-R",      "CP1251"};

// The names of the LC_TIME data of locale (a name newlocale() takes, such
// as de_DE.UTF-8), read with nl_langinfo_l(), in the locale's own
// character set when that is single-byte, else in the first candidate
// that holds every character of them. A candidate iconv does not know
// (there is no ISO-8859-12) is passed over. An empty name is no locale
// (unknown_locale), not the environment's one that newlocale() makes of it.
locale_names_status read_locale_names(const std::string& locale, locale_names& out);

// Nineteen names (months 1 to 12, then Sunday to Saturday) in charset,
// put into the first candidate that holds every character of them; the
// result's id is left empty.
locale_names_status single_byte_names(const std::vector<std::string>& names, const std::string& charset,
                                      locale_names& out);

// The locale the environment gives LC_TIME: the first of LC_ALL, LC_TIME
// and LANG that is set and not empty, else "C".
std::string environment_time_locale();

}  // namespace host
