// The built-in name sets and their snapshots.
#include <atomic>
#include <mutex>

#include "host/refhost/name_snapshot.h"

namespace host {
namespace {

// Feeds both kEnglishMonthWords and english_names(), so the month words in use before anything is
// published agree with the built-in English set.
constexpr std::array<std::string_view, 12> kEnglishMonths = {
    "January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
    "November", "December"};

// Built at compile time, so g_published_month_words can address it from the start, before any
// constructor has run.
constexpr month_word_table kEnglishMonthWords = make_month_words(kEnglishMonths);

// The views borrow the strings of names, which must outlive them; make_month_words() copies the
// characters out, so a snapshot keeps none of these views.
std::array<std::string_view, 12> month_views(const name_set& names) {
  std::array<std::string_view, 12> views;
  for (size_t m = 0; m < 12; ++m) views[m] = names.months[m];
  return views;
}

}  // namespace

const name_set& english_names() {
  static const name_set names = [] {
    name_set set{"en", {}, {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}};
    for (size_t m = 0; m < 12; ++m) set.months[m] = kEnglishMonths[m];
    return set;
  }();
  return names;
}

const name_set& dutch_names() {
  static const name_set names{
      "nl",
      {"januari", "februari", "maart", "april", "mei", "juni", "juli", "augustus", "september", "oktober",
       "november", "december"},
      {"zondag", "maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag"}};
  return names;
}

// The id must match exactly, case included. The result addresses a function-local static, so the
// caller does not own it.
const name_set* find_name_set(std::string_view id) {
  for (const name_set* set : {&english_names(), &dutch_names()}) {
    if (set->id == id) return set;
  }
  return nullptr;
}

std::vector<std::string> name_set_ids() { return {english_names().id, dutch_names().id}; }

namespace {

// A name longer than a length byte can count keeps its first bytes.
size_t stored_length(const std::string& name) { return name.size() < MAX_NAME_LENGTH ? name.size() : MAX_NAME_LENGTH; }

}  // namespace

std::shared_ptr<const name_snapshot> make_name_snapshot(const name_set& names) {
  auto snapshot = std::make_shared<name_snapshot>();
  snapshot->names = names;

  // Offsets first, addresses after: `bytes` must not move once addressed.
  // Offset 0 holds the empty name that unused entries address.
  std::vector<uint8_t>& bytes = snapshot->bytes;
  // Entries that append() does not reach, 0 to 101, keep offset 0 and so get the empty name.
  std::array<size_t, NAME_TABLE_ENTRIES> offset{};
  bytes.push_back(0);
  auto append = [&](int entry, const std::string& name) {
    // The entry's offset is that of its length byte: January goes to offset 1 with length 7, so
    // February starts at 9.
    offset[static_cast<size_t>(entry)] = bytes.size();
    const size_t n = stored_length(name);
    bytes.push_back(static_cast<uint8_t>(n));
    bytes.insert(bytes.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
  };
  for (int m = 1; m <= 12; ++m) append(NAME_MONTH_BASE + m, names.months[static_cast<size_t>(m - 1)]);
  for (int w = 1; w <= 7; ++w) append(NAME_WEEKDAY_BASE + w, names.weekdays[static_cast<size_t>(w - 1)]);
  for (size_t k = 0; k < snapshot->table.size(); ++k) snapshot->table[k] = bytes.data() + offset[k];

  snapshot->month_words = make_month_words(month_views(names));
  return snapshot;
}

const std::shared_ptr<const name_snapshot>& english_snapshot() {
  static const std::shared_ptr<const name_snapshot> snapshot = make_name_snapshot(english_names());
  return snapshot;
}

namespace {

// The published snapshot stays alive here; readers take the raw pointer.
std::mutex g_publish_mutex;
std::shared_ptr<const name_snapshot> g_published;

}  // namespace

constinit std::atomic<const month_word_table*> g_published_month_words{&kEnglishMonthWords};

// The mutex only orders publishers among themselves; month_words() reads the atomic pointer
// without it.
void publish_word_names(std::shared_ptr<const name_snapshot> snapshot) {
  std::lock_guard<std::mutex> lock(g_publish_mutex);
  // Stored before g_published lets go of the previous snapshot, so the pointer does not address
  // freed words in between. The release store pairs with the acquire load in month_words().
  g_published_month_words.store(&snapshot->month_words, std::memory_order_release);
  g_published = std::move(snapshot);
}

}  // namespace host
