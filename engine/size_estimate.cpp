#include "engine/size_estimate.h"

#include <cmath>

namespace rectiq::engine {

Extended SideRatio(Extended a, Extended b) {
  return std::sqrt(b < a ? CheckedDivide(a, b) : CheckedDivide(b, a));
}

RectSize EstimateRectSize(Extended top, Extended bottom, Extended left, Extended right) {
  const Extended rTB = SideRatio(top, bottom);
  const Extended rLR = SideRatio(left, right);
  return {(top + bottom) / 2 * rLR, (left + right) / 2 * rTB};
}

}  // namespace rectiq::engine
