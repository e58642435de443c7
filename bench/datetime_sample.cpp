#include "bench/datetime_sample.h"

#include "bench/civil_calendar.h"

namespace bench {

namespace {

// splitmix64: one multiply-xorshift step per value, the same sequence on
// every platform (the standard distributions are not).
uint64_t next_random(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

constexpr int64_t kSecondsPerDay = 86400;

}  // namespace

std::vector<double> make_datetimes(size_t count, uint64_t seed) {
  const int64_t first = days_from_civil({kFirstYear, 1, 1}) * kSecondsPerDay;
  const int64_t end = days_from_civil({kLastYear + 1, 1, 1}) * kSecondsPerDay;
  const auto span = static_cast<unsigned __int128>(end - first);
  std::vector<double> values(count);
  uint64_t state = seed;
  for (double& x : values) {
    // Multiply-shift maps 64 random bits onto [0, span) without a division.
    const auto offset = static_cast<int64_t>((next_random(state) * span) >> 64);
    x = static_cast<double>(first + offset);
  }
  return values;
}

}  // namespace bench
