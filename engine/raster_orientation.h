#pragma once
// A picture turned or mirrored for viewing: its pixels moved to where a viewer sees them.

#include "engine/raster.h"

namespace rectiq::engine {

// Where the viewed pixel (x, y) comes from in the stored picture: from (x, y), or from (y, x)
// when transposed; then counted from the stored picture's right edge when mirrorX, from its
// bottom edge when mirrorY. The eight combinations are the eight turns and mirrorings of a
// rectangle.
struct RasterOrientation {
  bool transpose = false;
  bool mirrorX = false;
  bool mirrorY = false;
};

// `stored` as it is viewed in `orientation`: width and height swapped when transposed.
Raster Reoriented(const Raster& stored, RasterOrientation orientation);

}  // namespace rectiq::engine
