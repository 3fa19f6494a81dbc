#pragma once
// Tests that tell whether a value known only within a bound rounds to a known float.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace rectiq::engine {

// Half the distance from the normal float f to its nearer neighbour: half an ulp, or a quarter
// of one at a power of two (the gap below it is half the gap above).
inline double HalfGapOfFloat(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  std::uint32_t powerBits = bits & 0x7F800000u;
  float power;
  std::memcpy(&power, &powerBits, sizeof power);
  const double halfUlp = double(power) * 0x1p-24;
  return (bits & 0x007FFFFFu) == 0 ? halfUlp * 0.5 : halfUlp;
}

// True when every value within `bound` of v rounds to f = float(v); false also for results
// near the subnormal range, where the gaps shrink to nothing.
inline bool CertainlyRoundsTo(double v, float f, double bound) {
  const double fd = f;
  return std::fabs(fd) >= 0x1p-100 && std::fabs(v - fd) + bound < HalfGapOfFloat(f);
}

}  // namespace rectiq::engine
