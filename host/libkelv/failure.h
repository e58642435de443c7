// Failures at the library's boundary: the calling thread's message, and
// the guard that turns every exception into a status and a message before
// it could cross into a C caller.
#pragma once

#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "kelv/kelv.h"

namespace libkelv {

// Sets the calling thread's message (cut to the buffer when longer) and
// answers status.
kelv_status fail(kelv_status status, const std::string& message) noexcept;
// The same for a fixed text, which takes no memory to pass.
kelv_status fail(kelv_status status, const char* message) noexcept;

// The items in order, separator between each two, as messages list them:
// "en, nl".
std::string joined(const std::vector<std::string>& items, const char* separator = ", ");

// What body answers, or the status and message of what it throws.
template <typename Body>
kelv_status guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return fail(KELV_ERR_MEMORY, "out of memory");
  } catch (const std::system_error& e) {
    return fail(e.code() == std::errc::not_enough_memory ? KELV_ERR_MEMORY : KELV_ERR_SYSTEM, e.what());
  } catch (const std::exception& e) {
    return fail(KELV_ERR_SYSTEM, e.what());
  } catch (...) {
    return fail(KELV_ERR_SYSTEM, "an unknown failure inside the library");
  }
}

}  // namespace libkelv
