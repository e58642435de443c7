#include "host/fmthost/name_choice.h"

#include <cstdio>

#include "host/fmthost/command_line.h"
#include "host/fmthost/field_display.h"
#include "host/refhost/locale_names.h"

namespace fmthost {
namespace {

constexpr char kLocaleOfTime[] = "locale";  // --names locale: LC_TIME's

std::string code_point(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

}  // namespace

bool choose_names(const std::optional<std::string>& id, chosen_names& out, std::string& error) {
  const std::string wanted = id.value_or("en");
  if (const host::name_set* builtin = host::find_name_set(wanted)) {
    out = {*builtin, ""};
    return true;
  }
  const bool of_time = wanted == kLocaleOfTime;
  const std::string locale = of_time ? host::environment_time_locale() : wanted;
  const std::string named = "locale " + quoted(locale) + (of_time ? " (of LC_TIME)" : "");
  host::locale_names found;
  // An empty name would make newlocale() take the environment's locale.
  const host::locale_names_status status =
      locale.empty() ? host::locale_names_status::unknown_locale : host::read_locale_names(locale, found);
  switch (status) {
    case host::locale_names_status::ok:
      out = {std::move(found.names), std::move(found.charset)};
      return true;
    case host::locale_names_status::unknown_locale:
    case host::locale_names_status::not_in_charset:  // read_locale_names gives unknown_locale for it
      if (of_time) {
        error = "the " + named + " is not installed (locale -a lists the system's locales; those of the "
                "directories LOCPATH names count too)";
      } else {
        std::string builtins;
        for (const std::string& b : host::name_set_ids()) builtins += b + ", ";
        error = "no name set " + quoted(wanted) + "; known name sets: " + builtins + kLocaleOfTime +
                " (the locale of LC_TIME) and the installed locales (locale -a lists the system's; those of the "
                "directories LOCPATH names count too)";
      }
      return false;
    case host::locale_names_status::no_single_byte_charset: {
      if (found.misfit_name.empty()) {  // iconv knows none of the candidates
        error = "the names of " + named + " fit no single-byte character set: iconv converts to none of them";
        return false;
      }
      const std::string glyph = in_user_charset(found.misfit);
      error = "the names of " + named + " fit no single-byte character set: " + code_point(found.misfit) +
              (glyph.empty() ? "" : " '" + glyph + "'") + " of " + found.misfit_name + " is in none of "
              "ISO-8859-1 to ISO-8859-16, KOI8-R and CP1251";
      return false;
    }
  }
  return false;
}

}  // namespace fmthost
