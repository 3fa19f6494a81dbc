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

// Where the demo's sheet lies in its photo: a free-hand keystone.
inline constexpr engine::PixelQuad kSampleQuad{{{260, 150}, {985, 215}, {1080, 770}, {140, 690}}};

// Where the 800 x 560 sheet lands when a pinhole camera with a focal length of 1000 pixels and
// its principal point at the picture's centre sees it tilted 35 degrees forward, turned 25 to the
// side and 4 about the lens: corners whose real proportions the camera model can tell.
inline constexpr engine::PixelQuad kCameraQuad{{{301, 233}, {952, 316}, {891, 693}, {381, 562}}};

// The pattern projected into a 1200 x 900 photo so that `quad` (top-left first, clockwise) holds
// its corners.
SamplePhoto MakeSamplePhoto(const engine::Raster& pattern,
                            const engine::PixelQuad& quad = kSampleQuad);

}  // namespace rectiq::app
