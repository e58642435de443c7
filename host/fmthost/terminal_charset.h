// The character set the user's locale writes in, for what the tool shows
// beyond ASCII.
#pragma once

namespace fmthost {

// True when the locale of the environment (LC_ALL, LC_CTYPE, LANG) writes
// UTF-8; false for any other, and for a locale that is not installed.
// The tool's own locale is left as it is.
bool charset_is_utf8();

}  // namespace fmthost
