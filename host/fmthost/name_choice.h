// The name set that --names ID selects: a built-in one, the locale of
// LC_TIME ("locale"), or any installed locale.
#pragma once

#include <optional>
#include <string>

#include "host/refhost/reference_host.h"

namespace fmthost {

struct chosen_names {
  host::name_set names;
  std::string charset;  // the set the names' bytes are in; empty for ASCII
};

// The names of id, "en" when there is none; false with a one-line reason
// for an id that is neither a built-in set nor an installed locale, and
// for a locale whose names fit no single-byte character set.
bool choose_names(const std::optional<std::string>& id, chosen_names& out, std::string& error);

}  // namespace fmthost
