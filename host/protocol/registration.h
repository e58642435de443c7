// The registration protocol as a host runs it, once for every host of the
// project (the loader, and fmthost check in its sandbox): mcn_main's
// answer followed to the registration entry, then requests 1 and 2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kelv/host_interface.h"

namespace host {

// The most formats one module may register: a longer list is no sane one.
inline constexpr int32_t kMostFormats = 1024;

struct format_entry {
  std::string name;
  int16_t min_width;
  int16_t max_width;
  int16_t default_width;
  const fmtitem* item;       // the module's own item, read in place
  format_function function;
};

// What a host may read of a module's records. The loader takes any address
// a record gives; fmthost check only addresses inside the module's image.
class module_bounds {
 public:
  virtual ~module_bounds() = default;
  // The size bytes at address may be read.
  virtual bool holds(const void* address, size_t size) const {
    static_cast<void>(size);
    return address != nullptr;
  }
  // A function of the module starts at address.
  virtual bool is_function(const void* address) const { return address != nullptr; }
};

// The text of a fixed, zero-padded name field.
std::string field_text(const char* field, size_t size);

// Function i of request 2's answer, for i below request 1's count.
format_function format_function_at(const fmtfuncs* functions, size_t i);

// One module's registration, brought up a step at a time. Each step reads
// only what bounds allows, and answers empty when the module came up so
// far, else why not (one line, naming neither file nor host).
class registration {
 public:
  explicit registration(const module_bounds& bounds) : bounds_(bounds) {}

  // mcn_main's answer: its marker and magic, and the registration entry
  // of the entry descriptor it lists.
  std::optional<std::string> take_image(const image_info* image);
  // Calls the registration entry with request 1: a list of 1 to
  // kMostFormats formats whose items can be read.
  std::optional<std::string> request_list();
  // Calls it with request 2: a function of the module for every format.
  std::optional<std::string> request_functions();

  const image_info* image() const { return image_; }
  const pcn_desc* descriptor() const { return descriptor_; }
  registration_entry entry() const { return entry_; }
  const std::string& entry_name() const { return entry_name_; }
  // The formats of request 1, each with its function once request 2 has
  // answered.
  const std::vector<format_entry>& formats() const { return formats_; }

 private:
  const module_bounds& bounds_;
  const image_info* image_ = nullptr;
  const pcn_desc* descriptor_ = nullptr;
  registration_entry entry_ = nullptr;
  std::string entry_name_;
  std::vector<format_entry> formats_;
};

}  // namespace host
