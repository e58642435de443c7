// The host that the routines serve on the calling thread. Routines such as
// zwrdmdy receive no gcb, so a host that formats for its own names or its
// own missing-value text makes itself the calling thread's host for the
// length of its format calls (calling_host_scope). A thread with no such
// host gets the month words last published (name_snapshot.h) and the
// host's own missing-value text, a dot at the right of the field.
#pragma once

#include <cstddef>

namespace host {

struct month_word_table;

// The longest missing-value text a host can choose.
inline constexpr size_t MAX_MISSING_TEXT = 255;

struct missing_text {
  size_t length;  // at most MAX_MISSING_TEXT
  char bytes[MAX_MISSING_TEXT];
};

// What one host's routines answer with; owned by the host, and unchanged
// while any thread formats through it.
struct routine_context {
  const month_word_table* month_words;  // never null
  const missing_text* missing;          // null: the dot
};

// The calling thread's host: set around a host's format calls, read by the
// routines that answer per host. Inline, as it is set and read for every
// value; the library reads it through TLS descriptors (g++), cheaper than
// __tls_get_addr in a shared object that may be opened late.
extern constinit thread_local const routine_context* t_calling_host;

// The calling thread's host, null when no scope is open.
inline const routine_context* calling_host() { return t_calling_host; }

// Makes context the calling thread's host until the scope ends; scopes
// nest, the innermost wins.
class calling_host_scope {
 public:
  explicit calling_host_scope(const routine_context& context) : previous_(t_calling_host) {
    t_calling_host = &context;
  }
  ~calling_host_scope() { t_calling_host = previous_; }
  calling_host_scope(const calling_host_scope&) = delete;
  calling_host_scope& operator=(const calling_host_scope&) = delete;

 private:
  const routine_context* previous_;
};

}  // namespace host
