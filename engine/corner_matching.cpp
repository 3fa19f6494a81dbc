#include "engine/corner_matching.h"

#include <cmath>
#include <cstdint>

namespace rectiq::engine {

CornerMatch MatchRasterCorners(const PixelQuad& quad, int ws, int hs) {
  const PixelPoint rasterCorners[4] = {{0, 0}, {ws - 1, 0}, {ws - 1, hs - 1}, {0, hs - 1}};
  // 64-bit squares: a 32-bit sum would wrap for rasters wider than 46340 pixels.
  const double diagonal = std::sqrt(double(std::int64_t(ws) * ws + std::int64_t(hs) * hs));
  CornerMatch match;
  unsigned taken = 0;  // one bit per quad point chosen
  for (int k = 0; k < 4; ++k) {
    double best = diagonal;
    int bestIndex = 0;
    for (int i = 0; i < 4; ++i) {
      const std::int64_t dx = std::int64_t(quad[i].x) - rasterCorners[k].x;
      const std::int64_t dy = std::int64_t(quad[i].y) - rasterCorners[k].y;
      const double distance = std::sqrt(double(dx) * double(dx) + double(dy) * double(dy));
      if (best > distance) {
        best = distance;
        bestIndex = i;
      }
    }
    match.chosen[k] = bestIndex;
    match.chosenPoints[k] = quad[bestIndex];
    taken |= 1u << bestIndex;
  }
  // Only a choice that takes every point once is a corner set: indices such as 1, 1, 2, 2 also
  // add up to 6 but give a corner set with a side of length zero.
  match.accepted = taken == 0b1111;
  match.order = match.accepted ? match.chosen : std::array<int, 4>{0, 1, 2, 3};
  for (int k = 0; k < 4; ++k) match.corners[k] = quad[match.order[k]];
  return match;
}

}  // namespace rectiq::engine
