// The host side of every fuzz target: both modules loaded once, a fresh
// reference host per input that the input may make hostile, and routines
// that record what the modules hand to the host.
//
// libFuzzer runs one input at a time, so the hostile routines read their
// answers from one global state.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/fmtctx.h"
#include "fuzz/fuzz_input.h"
#include "host/loader/module_loader.h"
#include "host/refhost/reference_host.h"

// A violated property ends the run with a message that names it.
#define FUZZ_CHECK(cond)                                                                    \
  do {                                                                                      \
    if (!(cond)) {                                                                          \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);  \
      __builtin_trap();                                                                     \
    }                                                                                       \
  } while (0)

namespace kelv_fuzz {

// Both modules, loaded once per process.
struct loaded_modules {
  host::reference_host host;
  std::unique_ptr<host::loaded_module> kelvanor;
  std::unique_ptr<host::loaded_module> kelvamit;
};
loaded_modules& modules();

// What the input makes of the host, and what the host saw.
struct hostile_state {
  // Answers of the hostile routines; each applies only when its flag is set.
  bool hostile_names = false;     // any names of 0..255 bytes in the table
  bool no_table = false;          // the walk finds no table, or may not start
  bool hostile_texts = false;     // zwrdmdy
  std::string month_text;         // 0..24 bytes; 24 means no NUL in the buffer
  std::string day_text;           // 0..8 bytes; 8 means no NUL
  std::string year_text;          // 0..8 bytes
  bool hostile_weekday = false;   // zwekday
  double weekday_number = 0;
  bool julian_fails = false;      // zjuldat answers NaN
  bool hostile_cells = false;     // zymdjul overwrites the cells
  double year = 0, month = 0, day = 0;
  bool hostile_day_of_month = false;  // zday
  double day_of_month = 0;
  int32_t missing_status = 0;     // what zfmmiss returns
  std::array<std::string, 12> month_names;  // the table's, January first

  // The field of the call under test; the missing-value routine insists
  // that the record it gets names this field and a width it holds.
  char* field = nullptr;
  int32_t field_capacity = 0;

  // Observed by zwekday and zwrdmdy: the weekday name that the table holds
  // for zwekday's answer (named: the answer picks an entry), and the three
  // texts as the buffers hold them, each cut at its NUL or kept whole (24
  // or 8 bytes) when it has none.
  bool weekday_named = false;
  std::string weekday_name;
  bool words_written = false;
  std::string month_written, day_written, year_written;

  // Observed by zfmmiss.
  int missing_calls = 0;
  int32_t missing_decimals = 0;
  double* missing_value = nullptr;

  // The reference host's own behaviour: English names, its routines.
  bool sane() const {
    return !hostile_names && !no_table && !hostile_texts && !hostile_weekday && !julian_fails && !hostile_cells &&
           !hostile_day_of_month;
  }
};
extern hostile_state g_host;

// What the missing-value routine writes: the host's text for a missing value.
inline constexpr char kMissingFill = '.';

// One input's host: the shared host, put back to its defaults and then
// made as hostile as the input says, for the input's lifetime.
class input_host {
 public:
  // Reads the host's behaviour from the input: names, routine answers,
  // the missing-value status and whether a name table is found.
  explicit input_host(fuzz_input& in);
  ~input_host();
  input_host(const input_host&) = delete;
  input_host& operator=(const input_host&) = delete;
};

// Whether the three bytes at `shown` are a month abbreviation as the date
// layouts show it: the first three characters of one of the host's twelve
// month names, blank-padded when the name is shorter.
bool is_month_abbreviation(const unsigned char* shown);

// Whether `piece` is one of the host's twelve month names, whole or cut to
// its first three characters.
bool is_month_word(std::string_view piece);

// The month piece of a weekday date composed from the host's own words,
// right-justified: "weekday, month day, year" or, swapped, "weekday, day
// month year". Empty when the field holds no such composition.
std::string_view weekday_date_month(const unsigned char* field, size_t width, bool swapped);

// Whether the host answers a weekday layout with its own names, texts and
// cells, so that the pieces of a composition can be told apart.
inline bool host_words_are_plain() { return !g_host.hostile_names && !g_host.hostile_texts && !g_host.hostile_cells; }

}  // namespace kelv_fuzz
