// The values every variant formats: pseudo-random whole seconds from the
// host's day 0, spread evenly over the years 1600 to 2400, from a fixed seed
// so that every run and every machine formats the same values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

inline constexpr uint64_t kSampleSeed = 0x6b656c76616e6f72;  // fixed: runs compare
inline constexpr int64_t kFirstYear = 1600;
inline constexpr int64_t kLastYear = 2400;

std::vector<double> make_datetimes(size_t count, uint64_t seed = kSampleSeed);

}  // namespace bench
