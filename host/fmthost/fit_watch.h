// Whether a field shows its value whole at the width asked for. Long
// names, a locale's or those of five-digit years, can cut a field's year
// short, or give stars for a value the formats show; format says so once a
// run, naming the first such value and the width that holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "host/fmthost/field_formatter.h"

namespace fmthost {

class fit_watch {
 public:
  // Formats days with every month and weekday, their days of two digits,
  // and years of four and five, at width: the watch is armed only when
  // one of them does not fit, so that a run whose names fit pays nothing.
  fit_watch(const chosen_format& format, int32_t width);

  // Whether the watch must look at a field: one with two blanks in front
  // is whole and holds no stars, as most fields of an armed watch are, so
  // that those cost a test inline and no call.
  bool needs_look(std::string_view field) const {
    return armed_ && !(field.size() >= 2 && field[0] == ' ' && field[1] == ' ');
  }
  void disarm() { armed_ = false; }

  // For a field of value at the width: 0 when it shows the value whole;
  // else the narrowest wider width that does, or -1 when no width does.
  // Stars at every width are a value outside the formats' days: whole.
  int32_t holding_width(double value, std::string_view field);

 private:
  bool cut(std::string_view field, int32_t width, double value);  // field is cut short at width

  const chosen_format& format_;
  int32_t width_;
  bool armed_ = false;
  // The format one width further, which each value asks while the watch
  // is armed: made once, as making one looks the format up.
  std::unique_ptr<field_formatter> wider_;
};

}  // namespace fmthost
