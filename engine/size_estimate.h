#pragma once

#include <cstdint>

#include "engine/checked_float.h"
#include "engine/pixel_quad.h"

namespace rectiq::engine {

struct RectSize {
  Extended width = 0;
  Extended height = 0;
};

// Square root of the longer of two opposite sides over the shorter: how much the pair is
// foreshortened. Equal sides give 1; a zero side fails as a checked division.
Extended SideRatio(Extended a, Extended b);

// Size of the upright rectangle behind a keystoned quadrilateral, from its four side lengths:
// the width is the mean of top and bottom stretched by the left/right ratio, the height the
// mean of left and right stretched by the top/bottom ratio (the pairing is crossed).
RectSize EstimateRectSize(Extended top, Extended bottom, Extended left, Extended right);

// EstimateRectSize of a corner set (top-left, top-right, bottom-right, bottom-left), unrounded.
RectSize EstimateCornerSetSize(const PixelQuad& corners);

// The output extent: the last output column and row.
struct OutputExtent {
  std::int32_t W = 0;
  std::int32_t H = 0;
  friend bool operator==(const OutputExtent&, const OutputExtent&) = default;
};

// The extent the warp chooses for a corner set: EstimateCornerSetSize rounded. Throws SizeError
// for a side beyond kMaxRasterSide (before rounding), FloatError for a zero side.
OutputExtent DefaultExtent(const PixelQuad& corners);

// An extent whose width over height is `aspect` and whose pixel count, (W + 1) x (H + 1), is
// about that of DefaultExtent: the shorter side is rounded first (at least 1), the longer is
// the shorter times the ratio, rounded, so W / H is `aspect` to within half a pixel of the
// longer side. Throws SizeError for a side beyond kMaxRasterSide (before rounding), FloatError
// for a zero side, std::invalid_argument unless `aspect` is positive and finite.
OutputExtent ProportionalExtent(const PixelQuad& corners, double aspect);

}  // namespace rectiq::engine
