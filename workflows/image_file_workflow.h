#pragma once
// The correction request that takes its source pixels from the raster image's own file.

#include "workflows/outlets.h"

namespace rectiq::workflows {

// Attaches to the CAD application under TargetProgID, lets the user pick the raster image and
// the trapezoid polyline, maps the polyline to pixels of the image file, warps the trapezoid
// upright, shows source and result and writes the result into the output folder. Failures of the
// CAD conversation end the request silently with the window back to normal; a failure to get the
// active document and an image file that cannot be read are shown in a message box.
void UseImageFile(CorrectionOutlets& window);

}  // namespace rectiq::workflows
