// The calling thread's message, and the fixed texts of the statuses.
#include "host/libkelv/failure.h"

#include <cstring>

namespace libkelv {
namespace {

// Room for a message naming a few paths; a longer one is cut.
constexpr size_t kMessageSize = 4096;

// A plain buffer, so that no thread's exit runs a destructor of the library.
constinit thread_local char t_message[kMessageSize] = "";

}  // namespace

namespace {

kelv_status keep(kelv_status status, const char* text, size_t length) noexcept {
  const size_t n = length < kMessageSize - 1 ? length : kMessageSize - 1;
  std::memcpy(t_message, text, n);
  t_message[n] = '\0';
  return status;
}

}  // namespace

std::string joined(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
  return text;
}

kelv_status fail(kelv_status status, const std::string& message) noexcept {
  return keep(status, message.data(), message.size());
}

kelv_status fail(kelv_status status, const char* message) noexcept {
  return keep(status, message, std::strlen(message));
}

}  // namespace libkelv

extern "C" {

const char* kelv_errmsg(void) { return libkelv::t_message; }

const char* kelv_status_text(kelv_status status) {
  switch (status) {
    case KELV_OK: return "no failure";
    case KELV_ERR_ARGUMENT: return "invalid argument";
    case KELV_ERR_NO_MODULES: return "no modules found";
    case KELV_ERR_MODULE: return "module did not load";
    case KELV_ERR_FORMAT: return "unknown format";
    case KELV_ERR_WIDTH: return "width out of range";
    case KELV_ERR_UNIT: return "unknown unit";
    case KELV_ERR_NAMES: return "names not usable";
    case KELV_ERR_MEMORY: return "out of memory or threads";
    case KELV_ERR_SYSTEM: return "system failure";
  }
  return "unknown status";
}

const char* kelv_version(void) { return KELV_VERSION; }

}  // extern "C"
