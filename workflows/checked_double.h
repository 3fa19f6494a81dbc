#pragma once
// Checked steps in double precision, for the mappings between drawing units and pixels: a zero
// divisor or a quotient out of range is the same FloatError the warp raises, never an infinity
// or NaN that flows on into pixel positions.

#include <cmath>
#include <cstdint>

#include "engine/checked_float.h"
#include "engine/errors.h"

namespace rectiq::workflows {

using engine::CheckedDivide;

// A double that arrived from outside (the CAD application) must be a number before it is used.
inline double CheckedFinite(double v) {
  if (std::isnan(v)) throw engine::FloatError(engine::FloatFault::kInvalidOperation);
  if (std::isinf(v)) throw engine::FloatError(engine::FloatFault::kOverflow);
  return v;
}

// A window-pixel position worked out in 64 bits; one that no 32-bit integer holds is an
// overflow.
inline std::int32_t CheckedInt32(std::int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX) throw engine::FloatError(engine::FloatFault::kOverflow);
  return std::int32_t(v);
}

}  // namespace rectiq::workflows
