// fmthost widths FORMAT VALUE: the field at every width the format allows.
#include <cstdio>

#include "host/fmthost/commands.h"
#include "host/fmthost/field_formatter.h"
#include "host/fmthost/status_messages.h"
#include "host/fmthost/value_parser.h"

namespace fmthost {
namespace {

constexpr char32_t kVisibleBlank = U'\u2423';  // OPEN BOX
constexpr char kVisibleBlankFallback = '_';      // where the user's character set has no OPEN BOX

}  // namespace

int run_widths(const command_line& cl) {
  if (cl.arguments.size() != 2) {
    return report("widths needs a FORMAT and one VALUE (try: fmthost widths --help)"), kExitUsage;
  }
  module_set set;
  chosen_format format;
  field_display display;
  if (int rc = open_format(cl, cl.arguments[0], set, format, display); rc != kExitOk) return rc;

  const parsed_value v = parse_value(cl.arguments[1], cl.numbers, cl.offsets);
  // A bad value fails as it does in format: status 1, not a usage error.
  if (!v.ok) return report("value " + quoted(cl.arguments[1]) + ": " + v.error), kExitFailed;

  std::string visible_blank = in_user_charset(kVisibleBlank);
  if (visible_blank.empty()) visible_blank.assign(1, kVisibleBlankFallback);
  const int digits = static_cast<int>(std::to_string(format.info.max_width).size());
  bool failed = false;
  for (int32_t width = format.info.min_width; width <= format.info.max_width; ++width) {
    field_formatter formatter(format, width);
    const int32_t status = formatter.call(v.value);
    std::string shown;
    if (status == RC_OK || status == RC_OUT_OF_RANGE) {
      for (char c : display.shown(formatter.field())) {
        if (c == ' ' && cl.show_blanks) {
          shown += visible_blank;
        } else {
          shown += c;
        }
      }
    } else {
      // Appended piece by piece: g++ 12 at -O3 warns wrongly (-Wrestrict) on
      // a literal + string concatenation here.
      shown = "(";
      shown += status_message(status, format.info, std::to_string(width), 0);
      shown += ")";
      failed = true;
    }
    std::printf("%*d  ", digits, width);
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fputc('\n', stdout);
  }
  return failed || !set.skipped.empty() ? kExitFailed : kExitOk;
}

}  // namespace fmthost
