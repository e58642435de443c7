// The month and weekday names that --names ID selects: a built-in set, the
// locale of LC_TIME ("locale"), or any installed locale.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kelv/kelv.h"

namespace fmthost {

// What kelv_charset() tells of the built-in names, whose fields are shown
// as they are.
inline constexpr char kNamesAsciiCharset[] = "ASCII";

class chosen_names {
 public:
  const kelv_names* get() const { return names_.get(); }
  void reset(kelv_names* names) { names_.reset(names); }

 private:
  struct release {
    void operator()(kelv_names* names) const { kelv_names_free(names); }
  };
  std::unique_ptr<kelv_names, release> names_;
};

// The names of id, "en" when there is none; false with the library's
// one-line reason for an id that is neither a built-in set nor an
// installed locale, and for a locale whose names fit no single-byte
// character set.
bool choose_names(const std::optional<std::string>& id, chosen_names& out, std::string& error);

}  // namespace fmthost
