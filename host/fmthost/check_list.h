// The results of fmthost check: each check's name, pass or fail, and why.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fmthost {

struct check_result {
  bool pass;
  std::string name;
  std::string detail;  // what was found; the reason when it failed
};

class check_list {
 public:
  // sink, when set, sees each result as it is added (a child process
  // sends them on at once, so that a crash loses none).
  explicit check_list(std::function<void(const check_result&)> sink = nullptr) : sink_(std::move(sink)) {}

  bool add(std::string name, bool pass, std::string detail = "") {
    results_.push_back({pass, std::move(name), std::move(detail)});
    if (sink_) sink_(results_.back());
    return pass;
  }
  const std::vector<check_result>& results() const { return results_; }
  void append(const std::vector<check_result>& more) { results_.insert(results_.end(), more.begin(), more.end()); }

 private:
  std::function<void(const check_result&)> sink_;
  std::vector<check_result> results_;
};

// Checks of the file alone, without loading it.
void check_file(const std::string& path, check_list& checks);
// Checks of the module loaded into a reference host; run in a child process.
void check_loaded(const std::string& path, check_list& checks);

}  // namespace fmthost
