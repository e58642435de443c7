// The bad values, lines and records of one run of format, counted by
// kind, for the line that ends the run and for --max-errors.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace fmthost {

enum class bad_kind {
  value,            // not a VALUE
  refused,          // a value the format refused
  holds_delimiter,  // a formatted field that would add a field
  missing_field,    // a line without a field it was to have
  csv_record,       // a record that is no CSV record
  beyond_limit,     // a field beyond the line limit, or a record that outgrew it
};
inline constexpr size_t kBadKinds = 6;

class bad_value_tally {
 public:
  explicit bad_value_tally(std::optional<uint64_t> most) : most_(most) {}

  void count(bad_kind kind) {
    ++counts_[static_cast<size_t>(kind)];
    ++total_;
  }
  uint64_t total() const { return total_; }
  // True once --max-errors N bad ones were counted.
  bool full() const { return most_ && total_ >= *most_; }

  // "4 errors: 2 bad values, 1 missing field, 1 bad CSV record", or, once
  // full, "stopped after 3 errors (--max-errors 3): ..."; empty for none.
  std::string summary() const;

 private:
  std::optional<uint64_t> most_;
  std::array<uint64_t, kBadKinds> counts_{};
  uint64_t total_ = 0;
};

}  // namespace fmthost
