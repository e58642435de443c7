// The module as one check of fmthost check brings it up, in the check's
// own process: loaded afresh into a reference host, then as far as the
// check needs (mcn_main, the registration requests). Each stage names the
// module code it runs on the channel first, and answers why it failed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/fmthost/check/check_channel.h"
#include "host/fmthost/module_view.h"
#include "host/protocol/module_file.h"
#include "host/loader/module_loader.h"
#include "host/protocol/registration.h"
#include "host/refhost/reference_host.h"
#include "kelv/host_interface.h"

namespace fmthost {

class module_under_check {
 public:
  module_under_check(const host::module_file& file, const child_channel& channel)
      : file_(file), channel_(channel), bounds_(view_), registration_(bounds_) {}
  module_under_check(const module_under_check&) = delete;
  module_under_check& operator=(const module_under_check&) = delete;
  // The child ends without unloading, so that no module code runs after
  // the check it belongs to.
  ~module_under_check() { static_cast<void>(library_.release()); }

  // Each stage: empty when the module came up so far, else why not.
  std::optional<std::string> load();
  std::optional<std::string> call_control_entry();
  // The registration's steps as every host takes them, from mcn_main's
  // answer to the registration entry and through requests 1 and 2, with
  // every address checked to lie inside the module before it is read.
  std::optional<std::string> find_entry();
  std::optional<std::string> request_list();
  std::optional<std::string> request_functions();

  void* symbol(const char* name) const { return library_->symbol(name); }
  template <typename T>
  T function(const char* name) const { return library_->function<T>(name); }

  host::reference_host& host() { return host_; }
  const module_view& view() const { return *view_; }
  const child_channel& channel() const { return channel_; }
  registration_entry entry() const { return registration_.entry(); }
  const std::vector<host::format_entry>& formats() const { return registration_.formats(); }

 private:
  // Only what lies inside the loaded module is read, and only its exported
  // functions are called.
  class inside_module : public host::module_bounds {
   public:
    explicit inside_module(const std::optional<module_view>& view) : view_(view) {}
    bool holds(const void* address, size_t size) const override {
      return view_ && size > 0 && view_->file_address(address) &&
             view_->file_address(static_cast<const char*>(address) + size - 1);
    }
    bool is_function(const void* address) const override { return view_ && view_->is_exported_function(address); }

   private:
    const std::optional<module_view>& view_;
  };

  const host::module_file& file_;
  const child_channel& channel_;
  host::reference_host host_;
  std::unique_ptr<host::loaded_library> library_;
  std::optional<module_view> view_;
  inside_module bounds_;
  host::registration registration_;
  const image_info* image_ = nullptr;
};

}  // namespace fmthost
