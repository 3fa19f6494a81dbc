#pragma once
// Checked floating-point steps: each throws FloatError where an unmasked x87 unit would trap.

#include <cfloat>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "engine/errors.h"

namespace rectiq::engine {

using Extended = long double;
static_assert(LDBL_MANT_DIG == 64, "the engine relies on 80-bit extended precision");

// n / d in the precision of its operands (the warp's extended, the mappings' double): 0/0 (or a
// NaN) is an invalid operation, x/0 a division by zero, a quotient beyond the range an overflow.
template <std::floating_point T>
T CheckedDivide(T n, std::type_identity_t<T> d) {
  if (d == 0) {
    throw FloatError(n == 0 || std::isnan(n) ? FloatFault::kInvalidOperation
                                             : FloatFault::kDivideByZero);
  }
  const T q = n / d;
  if (std::isnan(q)) throw FloatError(FloatFault::kInvalidOperation);
  if (std::isinf(q)) throw FloatError(FloatFault::kOverflow);
  return q;
}

// Rounds to the nearest 32-bit float; a value beyond its range is an overflow.
inline float CheckedToFloat(Extended v) {
  const float f = static_cast<float>(v);
  if (std::isinf(f)) throw FloatError(FloatFault::kOverflow);
  if (std::isnan(f)) throw FloatError(FloatFault::kInvalidOperation);
  return f;
}

// Rounds to the nearest integer, halves to even; a value that no 32-bit integer holds is an
// invalid operation.
inline std::int32_t CheckedRound(Extended v) {
  const Extended r = std::rint(v);  // default rounding mode: to nearest, ties to even
  if (!(r >= Extended(INT32_MIN) && r <= Extended(INT32_MAX))) {
    throw FloatError(FloatFault::kInvalidOperation);
  }
  return static_cast<std::int32_t>(r);
}

// Cuts the fraction off, toward zero.
inline std::int32_t CheckedTrunc(Extended v) {
  const Extended t = std::trunc(v);
  if (!(t >= Extended(INT32_MIN) && t <= Extended(INT32_MAX))) {
    throw FloatError(FloatFault::kInvalidOperation);
  }
  return static_cast<std::int32_t>(t);
}

}  // namespace rectiq::engine
