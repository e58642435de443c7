/*
 * Words the counts of one run as its closing line, the total first and then the kinds that
 * occurred, using a table indexed like the counts.
 */
#include "host/fmthost/bad_value_tally.h"

namespace fmthost {
namespace {

struct kind_words {
  const char* one;
  const char* many;
};

// In the order of bad_kind.
constexpr kind_words kKindWords[kBadKinds] = {
    {"bad value", "bad values"},
    {"value the format refused", "values the format refused"},
    {"field holding the delimiter", "fields holding the delimiter"},
    {"line without its field", "lines without their fields"},
    {"bad CSV record", "bad CSV records"},
    {"line over the line limit", "lines over the line limit"},
};

std::string counted(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string bad_value_tally::summary() const {
  if (total_ == 0) return {};
  // full() is true only when most_ holds a value, so the dereference below has one to read.
  std::string line = full() ? "stopped after " + counted(total_, "error", "errors") + " (--max-errors " +
                                  std::to_string(*most_) + ")"
                            : counted(total_, "error", "errors");
  // Only the first kind listed follows a colon: counts of 2, 0 and 1 give "3 errors: 2 bad values,
  // 1 field holding the delimiter".
  const char* separator = ": ";
  for (size_t k = 0; k < kBadKinds; ++k) {
    if (counts_[k] == 0) continue;
    line += separator + counted(counts_[k], kKindWords[k].one, kKindWords[k].many);
    separator = ", ";
  }
  return line;
}

}  // namespace fmthost
