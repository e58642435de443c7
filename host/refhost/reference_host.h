// The reference host: everything a module expects of the host, built from
// the host-facing records. Tests, fuzzers, benchmarks and fmthost use it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/refhost/calling_host.h"
#include "kelv/host_interface.h"

namespace host {

// The longest name the name table holds: what an entry's length byte counts.
inline constexpr size_t MAX_NAME_LENGTH = 255;

// Month and weekday names as the host's name table holds them. Names are
// 8-bit texts of 0 to MAX_NAME_LENGTH bytes; weekdays[0] is Sunday
// (weekday 1).
struct name_set {
  std::string id;
  std::array<std::string, 12> months;
  std::array<std::string, 7> weekdays;
};

const name_set& english_names();
const name_set& dutch_names();
// The built-in sets by id ("en", "nl"); null for an unknown id.
const name_set* find_name_set(std::string_view id);
std::vector<std::string> name_set_ids();

// Allocator object: the first word is the allocation function; it records
// every request and can be told to refuse.
struct allocation_request {
  uint64_t size;
  uint32_t flags;
};

// Every byte of a new block holds FRESH_BLOCK_BYTE, so that the bytes a
// module leaves alone can be seen.
inline constexpr uint8_t FRESH_BLOCK_BYTE = 0xCD;

class recording_allocator {
 public:
  recording_allocator();
  ~recording_allocator();  // frees every block handed out
  recording_allocator(const recording_allocator&) = delete;
  recording_allocator& operator=(const recording_allocator&) = delete;

  host_allocator* object();  // what the gcb's allocator word addresses
  void refuse(bool on);      // refused requests answer null and are recorded too
  std::vector<allocation_request> requests() const;
  void clear_requests();

 private:
  struct state;
  std::unique_ptr<state> state_;
};

// What the default xexit does: prints a clear message on standard error
// and ends the process with the code. A test may install its own handler.
using exit_handler = void (*)(int32_t code, int32_t zero);
void set_exit_handler(exit_handler handler);  // null restores the default

// Statistics of the host's missing-value routine, for tests: its calls on
// threads with no host scope open (calling_host.h), from every thread.
struct missing_value_calls {
  uint64_t calls;
  int32_t last_decimals;  // decimals of the record during the last call
};
missing_value_calls missing_value_stats();
void reset_missing_value_stats();

// One host: a gcb with its routine vectors, vector-state bytes, toolkit
// handle, allocator and the chain that leads to the name table.
// Routines that need names (zwrdmdy) use the names of the calling thread's
// host (calling_host.h), else those of the host that last called
// use_names(), or English when none did.
class reference_host {
 public:
  reference_host();
  ~reference_host();
  reference_host(const reference_host&) = delete;
  reference_host& operator=(const reference_host&) = delete;

  void* gcb();                         // pass to mcn_main
  uint64_t toolkit_handle() const;     // the gcb word at GCB_TOOLKIT_HANDLE
  void set_toolkit_handle(uint64_t handle);
  uint8_t* vector_state();             // the vector-state bytes (256)
  recording_allocator& allocator();

  // Name table contents; the walk finds the table past the first node. Names
  // longer than 255 bytes keep their first 255 in the table and their first
  // 23 as zwrdmdy's month word. use_names() also puts back a removed table.
  // The previous names are released, so names must not change while another
  // thread formats through any host.
  void use_names(const name_set& names);
  const name_set& names() const;
  // What the routines answer for this host while a calling_host_scope of
  // it is open on the thread: its own month words (those of use_names())
  // and its missing-value text.
  const routine_context& calling_context() const;
  // The missing-value text of this host's calling context: at most
  // MAX_MISSING_TEXT bytes (a longer one throws std::length_error); null
  // gives the dot again. Like names, not changed while a thread formats.
  void set_missing_text(const std::string* text);
  // No table at the end of the walk, or the walk disabled by gcb word 760.
  void remove_name_table();
  void disable_walk(bool disabled);

  // Replaces routine r of vector v (tests install hostile or probe routines);
  // null puts the host's own routine back. Vectors and routines are numbered
  // 0 to 255; other numbers throw std::out_of_range. Slots the host does not
  // offer hold a trap that ends the run with a message naming the routine.
  void set_routine(int vector, int routine, void* address);
  void* routine(int vector, int routine) const;
  void restore_routines();

 private:
  struct state;
  std::unique_ptr<state> state_;
};

}  // namespace host
