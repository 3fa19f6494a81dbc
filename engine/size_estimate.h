#pragma once

#include "engine/checked_float.h"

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

}  // namespace rectiq::engine
