#pragma once

#include "engine/pixel_quad.h"
#include "engine/raster.h"

namespace rectiq::engine {

// Pen width of the trapezoid outline: one pixel for each full 200 pixels of the raster's
// width, at least one.
int OutlinePenWidth(int rasterWidth);

// Draws the closed outline P0-P1-P2-P3-P0 in pure red with a pen of `penWidth` pixels, as a
// canvas would: a one-pixel pen steps from pixel to pixel, a wider pen is round at its ends.
// Parts outside the raster are clipped.
void DrawQuadOutline(Raster& raster, const PixelQuad& quad, int penWidth);

// The part of that outline on rows [firstRow, endRow) only, the other rows untouched: drawn on
// successive ranges, it paints what DrawQuadOutline paints (for a picture whose rows are still
// being decoded).
void DrawQuadOutlineRows(Raster& raster, const PixelQuad& quad, int penWidth, int firstRow,
                         int endRow);

}  // namespace rectiq::engine
