#pragma once

#include <stdexcept>
#include <string>

namespace rectiq::engine {

// The floating-point faults the warp treats as errors rather than letting infinities or NaNs
// flow into pixel positions.
enum class FloatFault { kDivideByZero, kInvalidOperation, kOverflow };

class FloatError : public std::runtime_error {
 public:
  explicit FloatError(FloatFault fault);
  FloatFault Fault() const { return fault_; }

 private:
  FloatFault fault_;
};

// A size that cannot be allocated sensibly (refused before allocating).
class SizeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace rectiq::engine
