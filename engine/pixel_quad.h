#pragma once

#include <array>
#include <cstdint>

namespace rectiq::engine {

struct PixelPoint {
  std::int32_t x = 0;  // column
  std::int32_t y = 0;  // row, downward
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// The trapezoid's four corners in source-raster pixels, in the polyline's vertex order.
using PixelQuad = std::array<PixelPoint, 4>;

// A point between pixel centres: where an edge fit puts a corner.
struct SubPixelPoint {
  double x = 0;
  double y = 0;
};
using SubPixelQuad = std::array<SubPixelPoint, 4>;

inline SubPixelQuad ToSubPixel(const PixelQuad& quad) {
  SubPixelQuad corners;
  for (int i = 0; i < 4; ++i) corners[i] = {double(quad[i].x), double(quad[i].y)};
  return corners;
}

}  // namespace rectiq::engine
