#pragma once
// The floating-point settings the warp's exact arithmetic relies on: the x87 unit (long double)
// at 64-bit precision, and both the x87 and SSE units rounding to nearest without flushing
// denormals.

#include <cstdint>
#include <stdexcept>

namespace rectiq::engine {

// The calling thread runs with other floating-point settings than the warp needs: its results
// would be silently wrong, so it refuses to compute.
class PrecisionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::uint16_t X87ControlWord();
void SetX87ControlWord(std::uint16_t word);

// Gives this thread the settings the warp needs (for threads the warp starts itself).
void UseWarpFloatSettings();

// Throws PrecisionError unless this thread has the settings the warp needs.
void RequireWarpFloatSettings();

}  // namespace rectiq::engine
