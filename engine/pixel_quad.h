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

}  // namespace rectiq::engine
