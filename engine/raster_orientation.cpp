#include "engine/raster_orientation.h"

#include <cstring>

namespace rectiq::engine {

Raster Reoriented(const Raster& stored, RasterOrientation orientation) {
  if (stored.Empty() || (!orientation.transpose && !orientation.mirrorX && !orientation.mirrorY)) {
    return stored;
  }
  const int w = stored.Width();
  const int h = stored.Height();
  Raster viewed(orientation.transpose ? h : w, orientation.transpose ? w : h);
  for (int y = 0; y < viewed.Height(); ++y) {
    for (int x = 0; x < viewed.Width(); ++x) {
      const int u = orientation.transpose ? y : x;
      const int v = orientation.transpose ? x : y;
      const std::uint8_t* source =
          stored.Pixel(orientation.mirrorX ? w - 1 - u : u, orientation.mirrorY ? h - 1 - v : v);
      std::memcpy(viewed.Pixel(x, y), source, 3);
    }
  }
  return viewed;
}

}  // namespace rectiq::engine
