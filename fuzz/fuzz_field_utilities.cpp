// The field text utilities with any arguments, negative lengths and
// widths included, each against an independent model of its rules.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/hostile_host.h"
#include "fuzz/guarded_bytes.h"

namespace {

using namespace kelv_fuzz;

using vzmp_function = void (*)(const char* source, int32_t source_len, char* dest, int32_t dest_len);
using wzclchr_function = int32_t (*)(int64_t value, char* field, int32_t width);
using wzstjls_function = void (*)(char* field, int32_t len, int32_t mode, int32_t* text_len, int32_t* text_start);
using wzstlen_function = int32_t (*)(const char* text);
using wzstpos_function = int32_t (*)(const char* field, int32_t len, int32_t ch);

// Upper bound for the buffers of all checks but wzclchr's, which takes widths up to 24. It is
// small enough for one input byte to choose any length from 0 to 64.
constexpr int32_t kMaxField = 64;
constexpr unsigned char kBlank = ' ';

// A length or width: mostly 0..max, sometimes any negative number.
int32_t length_from(fuzz_input& in, int32_t max) {
  // Selectors 0xF0 to 0xFF, 16 of 256, take the negative path. Setting the sign bit makes whatever
  // 32 bits follow negative: 5 becomes -2147483643. The other selectors are reduced modulo max +
  // 1, so max must be at least 0; with max 64, selector 0xEF (239) gives 44. Exhausted input gives
  // length 0.
  const uint8_t selector = in.byte();
  if (selector >= 0xF0) return in.bits<int32_t>() | static_cast<int32_t>(0x80000000u);
  return static_cast<int32_t>(selector % static_cast<uint32_t>(max + 1));
}

// Field bytes that are often blanks, so that texts have edges to find.
std::vector<unsigned char> bytes_from(fuzz_input& in, size_t n) {
  std::vector<unsigned char> out(n);
  for (unsigned char& ch : out) {
    const uint8_t b = in.byte();
    // Bytes from 0xC0 up stay raw, to cover values outside ASCII. Below that, odd bytes become
    // blanks and even ones letters: 0x42 gives 33 % 26 = 7, an 'h'. Exhausted input fills the rest
    // with 'a'.
    ch = (b & 0xC0) == 0xC0 ? b : ((b & 1) ? kBlank : static_cast<unsigned char>('a' + (b >> 1) % 26));
  }
  return out;
}

std::vector<unsigned char> contents(const guarded_bytes& g) {
  return std::vector<unsigned char>(g.data(), g.data() + g.size());
}

void check_vzmp(fuzz_input& in, vzmp_function vzmp) {
  // One buffer holds source and destination, so that they may overlap.
  const size_t size = in.byte() % (kMaxField + 1);
  guarded_bytes buffer(size, 0);
  const std::vector<unsigned char> initial = bytes_from(in, size);
  if (size) std::memcpy(buffer.data(), initial.data(), size);
  const int32_t room = static_cast<int32_t>(size);
  // An empty buffer has no valid offset, and small(0, -1) would compute a span of 0 and divide by
  // it, so both offsets are then set to 0.
  const int32_t source_at = room ? in.small(0, room - 1) : 0;
  const int32_t dest_at = room ? in.small(0, room - 1) : 0;
  // Each length is limited to what remains behind its own offset, so a positive length stays
  // inside the buffer while the two ranges may still overlap in either direction.
  int32_t source_len = length_from(in, room - source_at);
  int32_t dest_len = length_from(in, room - dest_at);
  if (room == 0) {
    source_len = source_len > 0 ? 0 : source_len;
    dest_len = dest_len > 0 ? 0 : dest_len;
  }
  // With nothing to copy the source is not read at all.
  const bool null_source = source_len == 0 && (in.byte() & 1);
  const char* source = null_source ? nullptr : reinterpret_cast<const char*>(buffer.data() + source_at);

  std::vector<unsigned char> expected = initial;
  // A destination length of zero or less must leave the whole buffer as it was. A negative source
  // length counts as nothing to copy, which leaves a destination of blanks.
  if (dest_len > 0) {
    const int32_t copied = source_len <= 0 ? 0 : (source_len < dest_len ? source_len : dest_len);
    // The source is set aside before the model writes, so an overlap must behave as if the source
    // had been read in full first. With "abcde", source offset 0 and length 3, destination offset
    // 1 and length 4, the result is "aabc ".
    const std::vector<unsigned char> aside(initial.begin() + source_at, initial.begin() + source_at + copied);
    for (int32_t i = 0; i < dest_len; ++i) {
      expected[static_cast<size_t>(dest_at + i)] = i < copied ? aside[static_cast<size_t>(i)] : kBlank;
    }
  }
  vzmp(source, source_len, reinterpret_cast<char*>(buffer.data() + dest_at), dest_len);
  FUZZ_CHECK(buffer.guards_intact());
  // The whole buffer is compared, so a change outside the destination fails too, including one to
  // source bytes that do not overlap it.
  FUZZ_CHECK(contents(buffer) == expected);
}

void check_wzclchr(fuzz_input& in, wzclchr_function wzclchr) {
  const uint8_t selector = in.byte();
  // Half of the cases take a single signed byte, -128 to 127, so that short numbers and narrow
  // fields meet often.
  const int64_t value = (selector & 1) ? in.bits<int64_t>() : static_cast<int64_t>(static_cast<int8_t>(in.byte()));
  // The longest 64-bit decimal text, with its minus sign, has 20 characters, so widths up to 24
  // cover both too narrow and wider than needed for every value.
  const int32_t width = length_from(in, 24);
  const size_t size = width > 0 ? static_cast<size_t>(width) : 0;
  guarded_bytes field(size, 0x7E);

  char text[32];
  const int n = std::snprintf(text, sizeof text, "%" PRId64, value);
  const int32_t status = wzclchr(value, reinterpret_cast<char*>(field.data()), width);
  FUZZ_CHECK(field.guards_intact());
  const std::vector<unsigned char> got = contents(field);

  std::vector<unsigned char> expected(size, 0x7E);
  // Overflow is the expected status unless the number fits, which includes widths below 1, where
  // there is no field to fill. For -42, width 5 gives "  -42" and RC_OK, while width 2 gives "**"
  // and RC_NUM_OVERFLOW.
  int32_t expected_status = RC_NUM_OVERFLOW;
  if (width >= 1 && n <= width) {
    expected.assign(size, kBlank);
    std::memcpy(expected.data() + (size - static_cast<size_t>(n)), text, static_cast<size_t>(n));
    expected_status = RC_OK;
  } else if (width >= 1) {
    expected.assign(size, '*');
  }
  FUZZ_CHECK(status == expected_status);
  FUZZ_CHECK(got == expected);
}

void check_wzstjls(fuzz_input& in, wzstjls_function wzstjls) {
  const int32_t len = length_from(in, kMaxField);
  const size_t size = len > 0 ? static_cast<size_t>(len) : 0;
  const std::vector<unsigned char> initial = bytes_from(in, size);
  static const int32_t kModes[] = {'L', 'l', 'R', 'r', 'C', 'c'};
  const uint8_t mode_selector = in.byte();
  // The top bit selects an arbitrary mode, mostly one outside the six letters; the model then
  // leaves the text at its original position.
  const int32_t mode = (mode_selector & 0x80) ? in.bits<int32_t>() : kModes[mode_selector % 6];
  const uint8_t results = in.byte();

  guarded_bytes field(size, 0);
  if (size) std::memcpy(field.data(), initial.data(), size);
  // The model's lengths and positions are never negative, so -99 still standing shows that a
  // result was not stored. Bits 0 and 1 of results decide independently which pointer is passed
  // and which is null.
  int32_t text_len = -99, text_start = -99;
  wzstjls(reinterpret_cast<char*>(field.data()), len, mode, (results & 1) ? &text_len : nullptr,
          (results & 2) ? &text_start : nullptr);
  FUZZ_CHECK(field.guards_intact());

  // The model: find the text, place it by the mode, blanks elsewhere.
  std::vector<unsigned char> expected = initial;
  // For an empty or all-blank field these zeros stand: the field stays unchanged and both results,
  // where requested, must be 0.
  int32_t want_len = 0, want_start = 0;
  size_t s = 0;
  while (s < size && initial[s] == kBlank) ++s;
  if (s < size) {
    // The backward scan needs no bound because it stops at the nonblank at s at the latest. Blanks
    // inside the text belong to it and move along.
    size_t e = size - 1;
    while (initial[e] == kBlank) --e;
    const int32_t t = static_cast<int32_t>(e - s + 1);
    int32_t to = static_cast<int32_t>(s);
    if (mode == 'L' || mode == 'l') to = 0;
    if (mode == 'R' || mode == 'r') to = len - t;
    // Rounds so that an odd spare blank goes to the right: len 10 with a text of 3 gives 10 - 14 /
    // 2 = 3, hence 3 blanks before and 4 after.
    if (mode == 'C' || mode == 'c') to = static_cast<int32_t>(static_cast<int64_t>(len) - (static_cast<int64_t>(len) + t + 1) / 2);
    expected.assign(size, kBlank);
    std::memcpy(expected.data() + to, initial.data() + s, static_cast<size_t>(t));
    want_len = t;
    want_start = to;
  }
  FUZZ_CHECK(contents(field) == expected);
  FUZZ_CHECK(text_len == ((results & 1) ? want_len : -99));
  FUZZ_CHECK(text_start == ((results & 2) ? want_start : -99));
}

void check_wzstlen(fuzz_input& in, wzstlen_function wzstlen) {
  // One selector value is reserved for the null pointer, whose length must be 0.
  if (in.byte() == 0xFF) {
    FUZZ_CHECK(wzstlen(nullptr) == 0);
    return;
  }
  // The string ends at the buffer's last byte at the latest.
  const size_t size = 1 + in.byte() % kMaxField;
  guarded_bytes text(size, 0);
  // These bytes may themselves be zero, so the string can end early: 'a', 0, 'b', 0 has length 1.
  // The terminator set below bounds the scan when none of them is.
  for (size_t i = 0; i + 1 < size; ++i) text.data()[i] = in.byte();
  text.data()[size - 1] = 0;
  const size_t expected = std::strlen(reinterpret_cast<const char*>(text.data()));
  FUZZ_CHECK(wzstlen(reinterpret_cast<const char*>(text.data())) == static_cast<int32_t>(expected));
  FUZZ_CHECK(text.guards_intact());
}

void check_wzstpos(fuzz_input& in, wzstpos_function wzstpos) {
  const int32_t len = length_from(in, kMaxField);
  const size_t size = len > 0 ? static_cast<size_t>(len) : 0;
  guarded_bytes field(size, 0);
  for (size_t i = 0; i < size; ++i) field.data()[i] = in.byte();
  // Half of the cases pass a full 32-bit value, since just its low byte may count: 0x141 must find
  // 'A' (0x41), and -1 must find 0xFF.
  const int32_t ch = (in.byte() & 1) ? in.bits<int32_t>() : in.byte();
  const bool null_field = (in.byte() & 7) == 7;

  // Stays -1 for a null field, even with a positive length, for a length of zero or less, and when
  // no byte matches. Otherwise the first match wins.
  int32_t expected = -1;
  if (!null_field) {
    for (size_t i = 0; i < size; ++i) {
      if (field.data()[i] == static_cast<unsigned char>(ch)) {
        expected = static_cast<int32_t>(i);
        break;
      }
    }
  }
  const char* p = null_field ? nullptr : reinterpret_cast<const char*>(field.data());
  FUZZ_CHECK(wzstpos(p, len, ch) == expected);
  FUZZ_CHECK(field.guards_intact());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_input in(data, size);
  const uint8_t which = in.byte();
  // kelvamit carries wzclchr alone; kelvanor all five.
  const host::loaded_module& kelvanor = *modules().kelvanor;
  // wzclchr has two cases, so that each module's own copy is held to the same model. An empty
  // input selects case 0 with an empty buffer.
  switch (which % 6) {
    case 0: check_vzmp(in, kelvanor.function<vzmp_function>("vzmp")); break;
    case 1: check_wzclchr(in, kelvanor.function<wzclchr_function>("wzclchr")); break;
    case 2: check_wzclchr(in, modules().kelvamit->function<wzclchr_function>("wzclchr")); break;
    case 3: check_wzstjls(in, kelvanor.function<wzstjls_function>("wzstjls")); break;
    case 4: check_wzstlen(in, kelvanor.function<wzstlen_function>("wzstlen")); break;
    default: check_wzstpos(in, kelvanor.function<wzstpos_function>("wzstpos")); break;
  }
  return 0;
}
