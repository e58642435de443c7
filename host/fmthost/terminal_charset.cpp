/*
 * Asks a temporary locale object, built from the environment, for its codeset name.
 */
#include "host/fmthost/terminal_charset.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

namespace fmthost {

bool charset_is_utf8() {
  const locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return false;
  const char* codeset = ::nl_langinfo_l(CODESET, user);
  // Compared before freelocale, since the string may belong to the locale.
  const bool utf8 = codeset && std::strcmp(codeset, "UTF-8") == 0;
  ::freelocale(user);
  return utf8;
}

}  // namespace fmthost
