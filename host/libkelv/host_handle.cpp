// Opening and closing a host, its missing-value text, and the files it
// passed over.
#include <cstring>
#include <memory>

#include "host/libkelv/failure.h"
#include "host/libkelv/library_host.h"
#include "host/libkelv/module_search.h"

using libkelv::fail;
using libkelv::guarded;

extern "C" {

kelv_status kelv_open(const char* module_path, kelv_host** host) {
  if (host == nullptr) return fail(KELV_ERR_ARGUMENT, "kelv_open: a null host pointer");
  *host = nullptr;
  return guarded([&] {
    // The unique_ptr owns the host until loading has succeeded, so an error status or an exception
    // frees the half-filled host and the caller's pointer stays null.
    auto opened = std::make_unique<kelv_host>();
    if (kelv_status s = libkelv::load_host_modules(module_path, *opened); s != KELV_OK) return s;
    *host = opened.release();
    return KELV_OK;
  });
}

// A formatter opened on this host keeps a pointer to its context and a function of its module, so
// it must not be called after this.
void kelv_close(kelv_host* host) { delete host; }

kelv_status kelv_set_missing(kelv_host* host, const char* text) {
  if (host == nullptr) return fail(KELV_ERR_ARGUMENT, "kelv_set_missing: a null host");
  if (text == nullptr) {
    host->reference.set_missing_text(nullptr);
    return KELV_OK;
  }
  return guarded([&] {
    const size_t n = std::strlen(text);
    // The limit counts bytes, not characters, and a text of exactly the limit is accepted.
    if (n > host::MAX_MISSING_TEXT) {
      return fail(KELV_ERR_ARGUMENT, "a missing-value text of " + std::to_string(n) +
                                         " bytes; it may have at most " + std::to_string(host::MAX_MISSING_TEXT));
    }
    const std::string chosen(text, n);
    host->reference.set_missing_text(&chosen);
    return KELV_OK;
  });
}

const char* kelv_skipped(const kelv_host* host, size_t index) {
  // Null past the end lets a caller count up from 0 until it gets null.
  if (host == nullptr || index >= host->skipped.size()) return nullptr;
  return host->skipped[index].c_str();
}

}  // extern "C"
