#pragma once
// Shrinking a picture for display: each pixel of the smaller picture is the average of the
// source area it covers (a box filter), so fine detail turns into its mean colour rather than
// into the pixels a sparse sample happens to hit.

#include "engine/raster.h"

namespace rectiq::ui {

// The picture shrunk to width x height, each side no larger than the source's (an equal side is
// copied as it is). Source pixels cut by an area's border count by the part inside it; the
// average rounds to the nearest value. Throws std::invalid_argument for a side outside
// 1..the source's side.
engine::Raster ShrinkByAreaAverage(const engine::Raster& source, int width, int height);

}  // namespace rectiq::ui
