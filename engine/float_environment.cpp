#include "engine/float_environment.h"

#include <xmmintrin.h>

#include <cstdio>
#include <string>

namespace rectiq::engine {

namespace {

// x87 control word: precision control in bits 8-9 (3: 64-bit mantissa), rounding control in
// bits 10-11 (0: to nearest). Exceptions stay masked, as the warp checks its divisions itself.
constexpr std::uint16_t kX87PrecisionMask = 0x0300;
constexpr std::uint16_t kX87RoundingMask = 0x0C00;
constexpr std::uint16_t kX87Extended = 0x0300;
constexpr std::uint16_t kX87Default = 0x037F;

// MXCSR: rounding control in bits 13-14, flush-to-zero bit 15, denormals-are-zero bit 6. The
// single-precision weight sums and the certified double arithmetic assume none of them set.
constexpr unsigned kMxcsrRoundingAndFlush = 0xE040;
constexpr unsigned kMxcsrDefault = 0x1F80;

}  // namespace

std::uint16_t X87ControlWord() {
  std::uint16_t word = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(word));
  return word;
}

void SetX87ControlWord(std::uint16_t word) {
  __asm__ __volatile__("fldcw %0" : : "m"(word));
}

// Threads that Windows creates may start with the x87 unit at 53-bit precision; a thread of
// ours sets the full control word rather than trusting how it was started.
void UseWarpFloatSettings() {
  SetX87ControlWord(kX87Default);
  _mm_setcsr(kMxcsrDefault);
}

ScopedWarpFloatSettings::ScopedWarpFloatSettings() : x87_(X87ControlWord()), mxcsr_(_mm_getcsr()) {
  UseWarpFloatSettings();
}

ScopedWarpFloatSettings::~ScopedWarpFloatSettings() {
  SetX87ControlWord(x87_);
  _mm_setcsr(mxcsr_);
}

void RequireWarpFloatSettings() {
  const std::uint16_t x87 = X87ControlWord();
  const unsigned mxcsr = _mm_getcsr();
  if ((x87 & (kX87PrecisionMask | kX87RoundingMask)) == kX87Extended &&
      (mxcsr & kMxcsrRoundingAndFlush) == 0) {
    return;
  }
  char text[200];
  std::snprintf(text, sizeof text,
                "the floating-point unit is not set for exact arithmetic (x87 control word "
                "0x%04X, MXCSR 0x%04X): 64-bit precision and rounding to nearest are needed",
                unsigned(x87), mxcsr);
  throw PrecisionError(text);
}

}  // namespace rectiq::engine
