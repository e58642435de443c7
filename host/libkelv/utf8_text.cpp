// A field's bytes for display: from the host's character set to UTF-8.
#include <cstring>

#include "host/libkelv/failure.h"
#include "host/libkelv/library_host.h"
#include "host/text/charset_conversion.h"

using libkelv::fail;

extern "C" {

// Converts into a string first and copies only once all of it is known to fit, so a failure leaves
// out and out_len untouched. A null field is accepted with length 0 and gives an empty text.
kelv_status kelv_to_utf8(const kelv_host* host, const char* field, size_t field_len, char* out, size_t out_size,
                         size_t* out_len) {
  if (host == nullptr || out == nullptr || (field == nullptr && field_len != 0)) {
    return fail(KELV_ERR_ARGUMENT, "kelv_to_utf8: a null pointer");
  }
  return libkelv::guarded([&] {
    host::charset_conversion to_utf8("UTF-8", host->charset.c_str());
    std::string text;
    if (!to_utf8.convert(std::string_view(field, field_len), text)) {
      return fail(KELV_ERR_ARGUMENT, "the field holds bytes that are not " + host->charset);
    }
    // Equality is refused too, to keep room for the NUL: 5 bytes of text need an out_size of 6.
    if (text.size() >= out_size) {
      return fail(KELV_ERR_ARGUMENT, "the field's " + std::to_string(text.size()) + " bytes of UTF-8 and a NUL do not fit " +
                                         std::to_string(out_size) + " bytes");
    }
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    // The length leaves out the NUL.
    if (out_len != nullptr) *out_len = text.size();
    return KELV_OK;
  });
}

}  // extern "C"
