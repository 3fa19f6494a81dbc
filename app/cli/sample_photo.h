#pragma once
// A synthetic photograph for trying the tool without a camera: a printed sheet with a grid,
// coloured corner marks and lettering, seen at an angle on a table.

#include "engine/pixel_quad.h"
#include "engine/raster.h"

namespace rectiq::app {

// The sheet as it really is, upright: white paper, a grid every 50 pixels with its columns and
// rows numbered, the word RECTIQ, and coloured corner marks (red top-left, green top-right,
// blue bottom-right, yellow bottom-left) that show the orientation.
engine::Raster MakeSamplePattern(int width = 800, int height = 560);

struct SamplePhoto {
  engine::Raster photo;    // the sheet in perspective on a table
  engine::PixelQuad quad;  // where the sheet's corners landed, top-left first, clockwise
};

// The pattern projected into a 1200 x 900 photo so that `quad` holds its corners.
SamplePhoto MakeSamplePhoto(const engine::Raster& pattern);

}  // namespace rectiq::app
