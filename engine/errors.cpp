#include "engine/errors.h"

namespace rectiq::engine {

namespace {
const char* FaultText(FloatFault fault) {
  switch (fault) {
    case FloatFault::kDivideByZero:
      return "Floating point division by zero";
    case FloatFault::kInvalidOperation:
      return "Invalid floating point operation";
    case FloatFault::kOverflow:
      return "Floating point overflow";
  }
  return "Floating point error";
}
}  // namespace

FloatError::FloatError(FloatFault fault) : std::runtime_error(FaultText(fault)), fault_(fault) {}

}  // namespace rectiq::engine
