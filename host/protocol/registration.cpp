/*
 * Follows a module's answer from image information to entry descriptor to registration entry, then
 * calls that entry twice, for the format list and for the functions. The three steps share entry_
 * and formats_, so they must run in that order: entry_ is null until take_image succeeds, and
 * request_functions fills in only the entries that request_list stored.
 */
#include "host/protocol/registration.h"

#include <cstring>

namespace host {

// A name that fills the whole field has no terminating zero, so strnlen stops at size.
std::string field_text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

format_function format_function_at(const fmtfuncs* functions, size_t i) {
  // The function array runs on past the record's first element.
  format_function function;
  // Copying from a computed byte offset avoids indexing beyond the declared array; with 8-byte
  // pointers, i = 2 reads 16 bytes after its start.
  std::memcpy(&function,
              reinterpret_cast<const unsigned char*>(functions) + offsetof(fmtfuncs, functions) +
                  sizeof(format_function) * i,
              sizeof function);
  return function;
}

std::optional<std::string> registration::take_image(const image_info* image) {
  if (!bounds_.holds(image, sizeof *image)) return std::string("mcn_main returned no image information");
  static_assert(sizeof IMAGE_INFO_MARKER + 1 == sizeof image->marker);
  if (std::memcmp(image->marker, IMAGE_INFO_MARKER, sizeof IMAGE_INFO_MARKER) != 0 ||
      image->marker[sizeof IMAGE_INFO_MARKER] != '\0') {
    return "the image information lacks the marker \"" + std::string(IMAGE_INFO_MARKER) + "\"";
  }
  if (image->magic != IMAGE_INFO_MAGIC) return std::string("the image information has the wrong magic number");
  // The order matters: pcns must be readable before its first member is fetched.
  if (!bounds_.holds(image->pcns, sizeof *image->pcns) || !bounds_.holds(image->pcns->first, sizeof(pcn_desc))) {
    return std::string("the image information lists no entry descriptor");
  }
  // From here a failure leaves image_, descriptor_ and entry_name_ set, but not entry_.
  image_ = image;
  descriptor_ = image->pcns->first;
  entry_name_ = field_text(descriptor_->entry_name, sizeof descriptor_->entry_name);
  if (!bounds_.is_function(reinterpret_cast<const void*>(descriptor_->entry))) {
    return "the entry descriptor " + entry_name_ + " has no registration entry";
  }
  entry_ = descriptor_->entry;
  return std::nullopt;
}

std::optional<std::string> registration::request_list() {
  // The list comes from the host's allocator and stays the host's.
  const auto* list = static_cast<const fmtlist*>(entry_(REQUEST_FORMAT_LIST));
  if (list == nullptr) return "registration entry " + entry_name_ + " answered no format list";
  const int32_t count = list->count;
  // Checked before the cast below, where a negative count would turn into a huge size.
  if (count < 1 || count > kMostFormats) {
    return "registration entry " + entry_name_ + " registers " + std::to_string(count) + " formats, not 1 to " +
           std::to_string(kMostFormats);
  }
  if (!bounds_.holds(list->items, sizeof(fmtitem) * static_cast<size_t>(count))) {
    return "registration entry " + entry_name_ + " gave no format items";
  }
  // A repeated request replaces the earlier formats, keeping index i equal to the item's position.
  formats_.clear();
  for (int32_t i = 0; i < count; ++i) {
    const fmtitem& item = list->items[i];
    formats_.push_back({field_text(item.name, sizeof item.name), item.min_width, item.max_width, item.default_width,
                        &item, nullptr});
  }
  return std::nullopt;
}

std::optional<std::string> registration::request_functions() {
  // As the list, the block is the host's.
  const auto* functions = static_cast<const fmtfuncs*>(entry_(REQUEST_FORMAT_FUNCTIONS));
  if (functions == nullptr) return "registration entry " + entry_name_ + " answered no format functions";
  for (size_t i = 0; i < formats_.size(); ++i) {
    format_entry& f = formats_[i];
    // Functions pair with formats by position alone.
    f.function = format_function_at(functions, i);
    if (!bounds_.is_function(reinterpret_cast<const void*>(f.function))) {
      return "format " + f.name + " of registration entry " + entry_name_ + " has no function";
    }
  }
  return std::nullopt;
}

}  // namespace host
