#pragma once
// The sample drawing of the demo and of the release's try folder: the synthetic photograph of a
// sheet inserted turned into the drawing, with the trapezoid polyline traced over the sheet's
// outline, and a drawing window that shows the whole photo.

#include <string>

#include "app/cli/sample_photo.h"
#include "simcad/scene.h"

namespace rectiq::app {

// The photo's file as the scene names it; the window's client area `screenWidth` x
// `screenHeight` pixels. Entity 0 is the image, entity 1 the polyline; no scripts.
simcad::Scene MakeSampleScene(const SamplePhoto& sample, const std::string& photoFile,
                              const std::string& progId, int screenWidth, int screenHeight);

}  // namespace rectiq::app
