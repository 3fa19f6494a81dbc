#pragma once

#include <array>

#include "engine/pixel_quad.h"

namespace rectiq::engine {

// Which quad point stands for which corner of the upright rectangle.
struct CornerMatch {
  std::array<int, 4> chosen{};  // quad index nearest to each raster corner (for the log)
  PixelQuad chosenPoints{};     // the quad points behind `chosen`
  bool accepted = false;        // the chosen indices are a permutation of 0..3
  // Top-left, top-right, bottom-right, bottom-left: the chosen points when accepted, else the
  // quad in polyline order.
  PixelQuad corners{};
  // The quad index behind each of `corners`.
  std::array<int, 4> order{};
};

// Matches each corner of a ws x hs raster (top-left, top-right, bottom-right, bottom-left) to
// the nearest quad point, ties to the lower index, nothing nearer than the diagonal giving 0.
// A choice that takes some point twice (two corners on one point) is dropped in favour of the
// polyline order.
CornerMatch MatchRasterCorners(const PixelQuad& quad, int ws, int hs);

}  // namespace rectiq::engine
