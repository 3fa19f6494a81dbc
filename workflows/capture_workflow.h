#pragma once
// The correction request that takes its source pixels from the screen: the drawing window's
// pixels, or a bitmap of the view that the CAD application exports.

#include <string>

#include "cad/target_cad.h"
#include "engine/raster.h"
#include "workflows/correction_pipeline.h"
#include "workflows/outlets.h"

namespace rectiq::workflows {

// The command line that has the CAD application export its view to `path`. Throws
// std::invalid_argument for a path that a quoted command-line argument cannot hold (a double
// quote or a control character would end the argument or the line early).
std::string BitmapExportCommand(const std::string& path);

// Copies the width x height pixels at (left, top) of `picture` into a new raster; pixels outside
// `picture` come out black.
engine::Raster CropRaster(const engine::Raster& picture, int left, int top, int width, int height);

// Attaches to the `target` CAD application, lets the user pick the trapezoid
// polyline, zooms the view to it, captures the drawing window's pixels around it (or crops the
// view the application exports, as the product's capture route says), warps the trapezoid
// upright to the size it has on screen, shows source and result and writes the result into the
// output folder. Failures end the request silently with the window back to
// normal; only a failure to get the active document leaves here.
void UseCapture(const cad::Target& target, CorrectionOutlets& window,
                const CorrectionOptions& options);

}  // namespace rectiq::workflows
