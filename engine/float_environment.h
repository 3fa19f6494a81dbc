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

// Gives the calling thread the settings the warp needs for the scope's duration and puts the
// thread's own back at its end. A library loaded into the process (a graphics driver, a CAD
// application's add-on) may have lowered the x87 precision: the warp then still computes exactly
// rather than refusing.
class ScopedWarpFloatSettings {
 public:
  ScopedWarpFloatSettings();
  ~ScopedWarpFloatSettings();
  ScopedWarpFloatSettings(const ScopedWarpFloatSettings&) = delete;
  ScopedWarpFloatSettings& operator=(const ScopedWarpFloatSettings&) = delete;

 private:
  std::uint16_t x87_;
  unsigned mxcsr_;
};

}  // namespace rectiq::engine
