#include "engine/size_estimate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "engine/raster.h"

namespace rectiq::engine {

namespace {

// Differences of 32-bit coordinates take 33 bits and their squares up to 66: the sum is formed
// in 128 bits, exact for every pair of vertices, and only then rounded to extended precision.
Extended SideLength(const PixelPoint& p, const PixelPoint& q) {
  __extension__ typedef unsigned __int128 Square;
  const std::int64_t dx = std::int64_t(q.x) - p.x;
  const std::int64_t dy = std::int64_t(q.y) - p.y;
  const Square ax = Square(dx < 0 ? -dx : dx);
  const Square ay = Square(dy < 0 ? -dy : dy);
  return std::sqrt(Extended(ax * ax + ay * ay));
}

std::string FormatExtent(Extended v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0Lf", v + 1);
  return text;
}

// A nearly degenerate quadrilateral can estimate billions of pixels: refuse before rounding
// into 32 bits, let alone allocating.
void CheckExtentSides(Extended width, Extended height) {
  if (!(width < kMaxRasterSide && height < kMaxRasterSide)) {
    throw SizeError("the corrected image would be " + FormatExtent(width) + " x " +
                    FormatExtent(height) + " pixels, beyond the limit of " +
                    std::to_string(kMaxRasterSide) + " per side");
  }
}

}  // namespace

Extended SideRatio(Extended a, Extended b) {
  return std::sqrt(b < a ? CheckedDivide(a, b) : CheckedDivide(b, a));
}

RectSize EstimateRectSize(Extended top, Extended bottom, Extended left, Extended right) {
  const Extended rTB = SideRatio(top, bottom);
  const Extended rLR = SideRatio(left, right);
  return {(top + bottom) / 2 * rLR, (left + right) / 2 * rTB};
}

RectSize EstimateCornerSetSize(const PixelQuad& p) {
  return EstimateRectSize(SideLength(p[0], p[1]), SideLength(p[3], p[2]), SideLength(p[0], p[3]),
                          SideLength(p[1], p[2]));
}

OutputExtent DefaultExtent(const PixelQuad& corners) {
  const RectSize size = EstimateCornerSetSize(corners);
  CheckExtentSides(size.width, size.height);
  return {CheckedRound(size.width), CheckedRound(size.height)};
}

OutputExtent ProportionalExtent(const PixelQuad& corners, double aspect) {
  if (!(aspect > 0 && std::isfinite(aspect))) {
    throw std::invalid_argument("proportions must be a positive finite ratio");
  }
  const RectSize size = EstimateCornerSetSize(corners);
  // (W + 1)(H + 1) = n with W = aspect * H, solved for H in the form that does not cancel.
  const Extended n = (size.width + 1) * (size.height + 1);
  const Extended r = aspect;
  const Extended h = 2 * (n - 1) / ((1 + r) + std::sqrt((1 + r) * (1 + r) + 4 * r * (n - 1)));
  const Extended w = r * h;
  CheckExtentSides(w, h);
  if (r >= 1) {
    const Extended shorter = std::max<Extended>(1, std::rint(h));
    CheckExtentSides(r * shorter, shorter);
    return {CheckedRound(r * shorter), CheckedRound(shorter)};
  }
  const Extended shorter = std::max<Extended>(1, std::rint(w));
  CheckExtentSides(shorter, shorter / r);
  return {CheckedRound(shorter), CheckedRound(shorter / r)};
}

}  // namespace rectiq::engine
