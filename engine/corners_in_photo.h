#pragma once
// An outline moved in one raster, carried to the same outline in another: the snap runs on the
// picture the warp takes (a screen capture of a photo, scaled and perhaps turned), the camera
// model on the photo as the camera took it.

#include "engine/pixel_quad.h"

namespace rectiq::engine {

// The corners of the photo's outline `photoQuad` moved as `movedCorners` moved the same outline
// `warpQuad` in the other raster.
SubPixelQuad CornersInPhoto(const PixelQuad& photoQuad, const PixelQuad& warpQuad,
                            const SubPixelQuad& movedCorners);

}  // namespace rectiq::engine
