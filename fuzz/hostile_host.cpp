#include "fuzz/hostile_host.h"

#include <cstring>
#include <vector>

#include "frame/gcb_layout.h"
#include "frame/host_records.h"
#include "host/refhost/host_calendar.h"

namespace kelv_fuzz {

hostile_state g_host;

namespace {

std::unique_ptr<host::loaded_module> load(host::reference_host& h, const char* file) {
  const std::string path = host::build_module_dir() + "/" + file;
  host::load_result result = host::load_module(path, h);
  if (!result.module) {
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), result.error.c_str());
    std::abort();
  }
  return std::move(result.module);
}

// Numbers a hostile host answers: mostly small integers around and beyond
// the valid ranges, sometimes any 64-bit pattern (NaN, infinities, huge).
double hostile_number(fuzz_input& in) {
  const uint8_t selector = in.byte();
  if (selector & 0x80) return in.bits<double>();
  return static_cast<double>(static_cast<int>(selector & 0x7F) - 16);
}

// Writes a text into a host-side buffer of `capacity` bytes: its bytes,
// then a NUL when there is room; a text as long as the buffer has none.
void put_text(char* buffer, size_t capacity, const std::string& text) {
  const size_t n = text.size() < capacity ? text.size() : capacity;
  std::memcpy(buffer, text.data(), n);
  if (n < capacity) buffer[n] = '\0';
}

// Buffer sizes of the weekday layout's month, day and year texts.
constexpr size_t kMonthTextBuffer = 24;
constexpr size_t kDayTextBuffer = 8;
constexpr size_t kYearTextBuffer = 8;

// A name table whose every name is a block of its own, exactly as long as
// its length byte and characters, and whose entry array is exactly as long
// as the table: a read past a name or past the last entry is caught.
struct separate_name_table {
  std::vector<std::vector<uint8_t>> names;
  std::vector<const uint8_t*> entries;

  explicit separate_name_table(const host::name_set& set) : names(NAME_TABLE_ENTRIES), entries(NAME_TABLE_ENTRIES) {
    for (size_t m = 0; m < set.months.size(); ++m) put(NAME_MONTH_BASE + 1 + m, set.months[m]);
    for (size_t w = 0; w < set.weekdays.size(); ++w) put(NAME_WEEKDAY_BASE + 1 + w, set.weekdays[w]);
    for (size_t k = 0; k < entries.size(); ++k) {
      if (names[k].empty()) names[k].assign(1, 0);
      entries[k] = names[k].data();
    }
  }
  void put(size_t k, const std::string& name) {
    names[k].assign(1, static_cast<uint8_t>(name.size()));
    names[k].insert(names[k].end(), name.begin(), name.end());
  }
};
std::unique_ptr<separate_name_table> g_table;
const uint8_t* const* g_entries = nullptr;  // the table of the current input

const unsigned char* word_at(const void* base, size_t offset) {
  const unsigned char* word;
  std::memcpy(&word, static_cast<const unsigned char*>(base) + offset, sizeof word);
  return word;
}

// Puts `table` at the end of the host's walk: into the last node's chain,
// where the reference host keeps its own table.
void replace_name_table(host::reference_host& h, const void* table) {
  const unsigned char* b2 = word_at(word_at(h.gcb(), GCB_WALK_START), WALK_B1_TO_B2);
  unsigned char* last = nullptr;
  for (const unsigned char* link = word_at(b2, WALK_B2_TO_FIRST); link != nullptr;) {
    const unsigned char* node = word_at(link, WALK_LINK_TO_NODE);
    if (node == nullptr) break;
    last = const_cast<unsigned char*>(word_at(word_at(node, WALK_NODE_TO_A), WALK_A_TO_B));
    link = word_at(node, WALK_NODE_NEXT);
  }
  if (last == nullptr) {
    std::fprintf(stderr, "the reference host's walk has no node\n");
    std::abort();
  }
  std::memcpy(last + WALK_B_TO_TABLE, &table, sizeof table);
}

// The routines an input may replace, put back before the next input.
const int kReplaceable[][2] = {{VEC_SYSTEM, RTN_ZFMMISS}, {VEC_DATE, RTN_ZDAY},    {VEC_DATE, RTN_ZJULDAT},
                               {VEC_DATE, RTN_ZWEKDAY},   {VEC_DATE, RTN_ZWRDMDY}, {VEC_DATE, RTN_ZYMDJUL}};

}  // namespace

loaded_modules& modules() {
  static loaded_modules* instance = [] {
    auto* m = new loaded_modules;
    m->kelvanor = load(m->host, "kelvanor.so");
    m->kelvamit = load(m->host, "kelvamit.so");
    return m;
  }();
  return *instance;
}

extern "C" {

static int32_t fuzz_zfmmiss(fmtctx* ctx) {
  ++g_host.missing_calls;
  g_host.missing_decimals = ctx->decimals;
  g_host.missing_value = ctx->value;
  // The routine gets the caller's own record: its field, and a width that
  // the caller's field holds (a wider one must have been rejected first).
  FUZZ_CHECK(ctx->out == g_host.field);
  FUZZ_CHECK(ctx->width <= g_host.field_capacity);
  if (ctx->width > 0) std::memset(ctx->out, kMissingFill, static_cast<size_t>(ctx->width));
  return g_host.missing_status;
}

// A buffer's text: up to its NUL, or the whole buffer when it has none.
static std::string written_text(const char* buffer, size_t size) {
  const void* nul = std::memchr(buffer, 0, size);
  return std::string(buffer, nul ? static_cast<size_t>(static_cast<const char*>(nul) - buffer) : size);
}

// The input's texts, or the host's own, recorded as the buffers hold them.
static void fuzz_zwrdmdy(char* month_text, char* day_text, char* year_text, double month, double day, double year) {
  if (g_host.hostile_texts) {
    put_text(month_text, kMonthTextBuffer, g_host.month_text);
    put_text(day_text, kDayTextBuffer, g_host.day_text);
    put_text(year_text, kYearTextBuffer, g_host.year_text);
  } else {
    host::host_zwrdmdy(month_text, day_text, year_text, month, day, year);
  }
  g_host.words_written = true;
  g_host.month_written = written_text(month_text, kMonthTextBuffer);
  g_host.day_written = written_text(day_text, kDayTextBuffer);
  g_host.year_written = written_text(year_text, kYearTextBuffer);
}

// The input's weekday number, or the host's own; the name that the table
// holds for it is recorded as the module finds it: entry 90 + trunc(w + 23)
// for a sum of 24 to 30.
static double fuzz_zwekday(double day_number) {
  const double weekday = g_host.hostile_weekday ? g_host.weekday_number : host::host_zwekday(day_number);
  const double sum = weekday + 23.0;
  g_host.weekday_named = sum >= 24.0 && sum < 31.0 && g_entries != nullptr;
  if (g_host.weekday_named) {
    const uint8_t* name = g_entries[90 + static_cast<int>(sum)];
    g_host.weekday_name.assign(reinterpret_cast<const char*>(name) + 1, name[0]);
  }
  return weekday;
}

static double fuzz_zjuldat(double* year, double* month, double* day, double day_number) {
  if (g_host.julian_fails) return __builtin_nan("");
  return host::host_zjuldat(year, month, day, day_number);
}

static void fuzz_zymdjul(double* year, double* month, double* day, double serial) {
  host::host_zymdjul(year, month, day, serial);
  *year = g_host.year;
  *month = g_host.month;
  *day = g_host.day;
}

static double fuzz_zday(double) { return g_host.day_of_month; }

}  // extern "C"

input_host::input_host(fuzz_input& in) {
  // One host serves every input: building a host per input would cost more
  // than the calls under test. Each input starts from its defaults.
  host::reference_host& h = modules().host;
  g_host = hostile_state{};
  for (const auto& slot : kReplaceable) h.set_routine(slot[0], slot[1], nullptr);
  h.disable_walk(false);

  const uint8_t what = in.byte();
  if (what & 0x01) {
    g_host.hostile_names = true;
    host::name_set names;
    names.id = "fuzz";
    for (std::string& m : names.months) m = in.text(255);
    for (std::string& w : names.weekdays) w = in.text(255);
    h.use_names(names);  // for the host's own month words
    g_host.month_names = names.months;
    g_table = std::make_unique<separate_name_table>(names);
    replace_name_table(h, g_table->entries.data());
    g_entries = g_table->entries.data();
  } else {
    static const separate_name_table english(host::english_names());
    replace_name_table(h, english.entries.data());
    g_entries = english.entries.data();
    g_host.month_names = host::english_names().months;
  }
  if (what & 0x02) {
    g_host.hostile_texts = true;
    g_host.month_text = in.text(kMonthTextBuffer);
    g_host.day_text = in.text(kDayTextBuffer);
    g_host.year_text = in.text(kYearTextBuffer);
  }
  h.set_routine(VEC_DATE, RTN_ZWRDMDY, reinterpret_cast<void*>(&fuzz_zwrdmdy));
  if (what & 0x04) {
    g_host.hostile_weekday = true;
    g_host.weekday_number = hostile_number(in);
  }
  h.set_routine(VEC_DATE, RTN_ZWEKDAY, reinterpret_cast<void*>(&fuzz_zwekday));
  if (what & 0x08) {
    g_host.julian_fails = true;
    h.set_routine(VEC_DATE, RTN_ZJULDAT, reinterpret_cast<void*>(&fuzz_zjuldat));
  }
  if (what & 0x10) {
    g_host.hostile_cells = true;
    g_host.year = hostile_number(in);
    g_host.month = hostile_number(in);
    g_host.day = hostile_number(in);
    h.set_routine(VEC_DATE, RTN_ZYMDJUL, reinterpret_cast<void*>(&fuzz_zymdjul));
  }
  if (what & 0x20) {
    g_host.hostile_day_of_month = true;
    g_host.day_of_month = hostile_number(in);
    h.set_routine(VEC_DATE, RTN_ZDAY, reinterpret_cast<void*>(&fuzz_zday));
  }
  if (what & 0x40) {
    g_host.no_table = true;
    h.remove_name_table();
  }
  if (what & 0x80) {
    g_host.no_table = true;
    h.disable_walk(true);
  }
  g_host.missing_status = in.flag() ? in.bits<int32_t>() : RC_OK;
  h.set_routine(VEC_SYSTEM, RTN_ZFMMISS, reinterpret_cast<void*>(&fuzz_zfmmiss));
}

bool is_month_abbreviation(const unsigned char* shown) {
  for (const std::string& name : g_host.month_names) {
    std::string abbreviation = name.substr(0, 3);
    abbreviation.resize(3, ' ');
    if (std::memcmp(shown, abbreviation.data(), 3) == 0) return true;
  }
  return false;
}

bool is_month_word(std::string_view piece) {
  for (const std::string& name : g_host.month_names) {
    if (piece == name || piece == std::string_view(name).substr(0, 3)) return true;
  }
  return false;
}

std::string_view weekday_date_month(const unsigned char* field, size_t width, bool swapped) {
  const std::string_view text(reinterpret_cast<const char*>(field), width);
  size_t start = text.find(", ");
  if (start == std::string_view::npos) return {};
  start += 2;
  if (swapped) {
    start = text.find(' ', start);  // past the day
    if (start == std::string_view::npos) return {};
    ++start;
  }
  const size_t end = text.find(' ', start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

input_host::~input_host() {
  // The host's month words back to English for the next input.
  if (g_host.hostile_names) modules().host.use_names(host::english_names());
}

}  // namespace kelv_fuzz
