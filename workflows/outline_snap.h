#pragma once
// The option "輪郭を写真の縁に合わせる": the traced outline moved onto the object's edges in the
// picture about to be corrected, with a log line per side.

#include "engine/outlets.h"
#include "engine/pixel_quad.h"
#include "engine/raster.h"
#include "workflows/outlets.h"

namespace rectiq::workflows {

// The outline the warp takes: its corners on whole pixels, and as found (between pixels when
// snapped) for the camera model.
struct FittedOutline {
  engine::PixelQuad quad;
  engine::SubPixelQuad corners;
};

// `traced` snapped to the edges of `picture` when the option is ticked, with one log line per
// side (how far it moved, or why it kept its traced line); `traced` itself, without a line,
// when it is not. Reads the picture before any outline is drawn on it.
FittedOutline FitOutline(const engine::Raster& picture, const engine::PixelQuad& traced,
                         OptionBoxes& options, engine::LogList& log);

// The corners of the image file's outline `imageQuad` moved as the snap moved the same outline
// `warpQuad` in another raster (a screen capture of the image, scaled and perhaps turned).
engine::SubPixelQuad CornersInImage(const engine::PixelQuad& imageQuad,
                                    const engine::PixelQuad& warpQuad, const FittedOutline& fitted);

}  // namespace rectiq::workflows
