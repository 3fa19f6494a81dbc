#pragma once
// A raster of noise: every channel of every pixel independent, so a swapped channel, a row stride
// that is off or a shifted column shows in a comparison.

#include <cstdint>
#include <random>

#include "engine/raster.h"

namespace rectiq::testing {

inline engine::Raster NoiseRaster(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  engine::Raster raster(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      raster.SetPixel(x, y, std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()));
    }
  }
  return raster;
}

}  // namespace rectiq::testing
