#pragma once

#include <cstdint>
#include <string>

#include "engine/outlets.h"
#include "engine/pixel_quad.h"
#include "engine/raster.h"

namespace rectiq::engine {

// Warps the quadrilateral `quad` of `source` to the upright rectangle `corrected`.
// W and H are the last output column and row; 0 in either lets the warp choose both.
// Throws FloatError on a degenerate quadrilateral and SizeError on an extent that cannot be
// allocated; whatever was reported or written before the error stays.
void CorrectTrapezoid(const PixelQuad& quad, std::int32_t W, std::int32_t H, Raster& source,
                      Raster& corrected, WarpOutlets& outlets);

}  // namespace rectiq::engine
