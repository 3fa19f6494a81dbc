#pragma once
// The warp benchmarks' input: a photograph-sized source and a trapezoid as users trace them.

#include <cstdint>
#include <string>

#include "engine/keystone_warp.h"

namespace rectiq::bench {

inline const engine::Raster& Photo() {
  static const engine::Raster photo = [] {
    engine::Raster r(4000, 3000);
    std::uint32_t s = 12345;
    for (int y = 0; y < r.Height(); ++y) {
      std::uint8_t* row = r.Row(y);
      for (int x = 0; x < r.Width() * 3; ++x) {
        s = s * 1664525u + 1013904223u;
        row[x] = std::uint8_t((x / 3 + y) / 30 + (s >> 28));
      }
    }
    return r;
  }();
  return photo;
}

// A sheet photographed from lower left: the kind of trapezoid users trace.
inline constexpr engine::PixelQuad kQuad = {{{420, 380}, {3580, 610}, {3790, 2720}, {230, 2560}}};

}  // namespace rectiq::bench
