// The results of fmthost check: each check's name, pass or fail, and why.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/protocol/elf_image.h"

namespace fmthost {

struct check_result {
  bool pass;
  std::string name;
  std::string detail;  // what was found; the reason when it failed
};

class check_list {
 public:
  // sink, when set, sees each result as it is added, so that each line can
  // be written as soon as its result is known.
  explicit check_list(std::function<void(const check_result&)> sink = nullptr) : sink_(std::move(sink)) {}

  bool add(std::string name, bool pass, std::string detail = "") {
    results_.push_back({pass, std::move(name), std::move(detail)});
    if (sink_) sink_(results_.back());
    return pass;
  }
  const std::vector<check_result>& results() const { return results_; }

 private:
  std::function<void(const check_result&)> sink_;
  std::vector<check_result> results_;
};

// Checks of the file's bytes alone, without loading them: image is what
// the ELF reader made of those bytes, or null, and unread then says why.
void check_file(const host::elf_image* image, const std::string& unread, check_list& checks);

}  // namespace fmthost
