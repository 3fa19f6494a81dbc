#pragma once
// The correction request that takes its source pixels from the raster image's own file.

#include "workflows/outlets.h"

namespace rectiq::workflows {

// Attaches to the CAD application under TargetProgID, lets the user pick the raster image and
// the trapezoid polyline, maps the polyline to pixels of the image file, warps the trapezoid
// upright, shows source and result and writes the result into the output folder. Failures of the
// CAD conversation end the request silently with the window back to normal; only a failure to
// get the active document leaves here (for the application's default error handling).
void UseImageFile(CorrectionOutlets& window);

}  // namespace rectiq::workflows
