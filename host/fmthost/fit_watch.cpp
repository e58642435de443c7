#include "host/fmthost/fit_watch.h"

#include <string>

#include "host/fmthost/value_parser.h"

namespace fmthost {
namespace {

constexpr char kStar = '*';
constexpr const char* kProbeYears[] = {"2026", "13819"};  // four and five digits
constexpr int kMonths = 12;
constexpr int kFirstProbeDay = 22;  // 22 to 28: every weekday, two digits, in every month
constexpr int kProbeDays = 7;

size_t leading_blanks(std::string_view field) {
  size_t n = 0;
  while (n < field.size() && field[n] == ' ') ++n;
  return n;
}

}  // namespace

fit_watch::fit_watch(const chosen_format& format, int32_t width) : format_(format), width_(width) {
  if (width < format.info.min_width || width > format.info.max_width) return;
  field_formatter at(format, width);
  for (const char* year : kProbeYears) {
    for (int month = 1; month <= kMonths; ++month) {
      for (int day = kFirstProbeDay; day < kFirstProbeDay + kProbeDays; ++day) {
        char text[16];
        std::snprintf(text, sizeof text, "%s-%02d-%02d", year, month, day);
        const parsed_value v = parse_value(text);
        if (!v.ok) continue;
        const int32_t status = at.call(v.value);
        if (status != RC_OK && status != RC_OUT_OF_RANGE) return;
        if (holding_width(v.value, at.field()) != 0) {
          armed_ = true;
          if (width < format.info.max_width) wider_ = std::make_unique<field_formatter>(format, width + 1);
          return;
        }
      }
    }
  }
}

bool fit_watch::cut(std::string_view field, int32_t width, double value) {
  // A text cut short at the field's end shows one more character a width
  // further, in the same place; a whole one moves one place to the right.
  // A field with two blanks or more in front is whole: no call for it.
  const size_t blanks = leading_blanks(field);
  if (width >= format_.info.max_width || blanks > 1) return false;
  std::unique_ptr<field_formatter> made;
  field_formatter& next = width == width_ && wider_ ? *wider_ : *(made = std::make_unique<field_formatter>(format_, width + 1));
  next.call(value);
  const std::string_view wider = next.field();
  return leading_blanks(wider) == blanks && wider.substr(blanks).starts_with(field.substr(blanks));
}

int32_t fit_watch::holding_width(double value, std::string_view field) {
  const bool stars = field.find(kStar) != std::string_view::npos;
  if (!stars && !cut(field, width_, value)) return 0;
  for (int32_t w = width_ + 1; w <= format_.info.max_width; ++w) {
    field_formatter at(format_, w);
    at.call(value);
    if (stars ? at.field().find(kStar) == std::string_view::npos : !cut(at.field(), w, value)) return w;
  }
  // Stars at every width: a day outside the formats' range, not a misfit.
  if (stars && field.find_first_not_of(kStar) == std::string_view::npos) return 0;
  return -1;
}

}  // namespace fmthost
