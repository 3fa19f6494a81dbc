#pragma once
// The correction request that takes its source pixels from the raster image's own file.

#include "cad/target_cad.h"
#include "platform/texts.h"
#include "workflows/correction_pipeline.h"
#include "workflows/outlets.h"

namespace rectiq::workflows {

// Attaches to the `target` CAD application, lets the user pick the raster image and
// the trapezoid polyline, maps the polyline to pixels of the image file, warps the trapezoid
// upright, shows source and result and writes the result into the output folder. Failures of the
// CAD conversation end the request silently with the window back to normal; a failure to get the
// active document, an image file that cannot be found or read, and one whose picture is not the
// size the CAD application shows are shown in a message box.
void UseImageFile(const cad::Target& target, CorrectionOutlets& window,
                  const CorrectionOptions& options);

// The log line when the image file's picture is turned as its EXIF orientation says, because the
// CAD application shows it so; the orientation (5 to 8) follows.
inline constexpr platform::Text kExifOrientationLog{platform::TextKey::kExifOrientation};
// The start of the message when the image file's picture has another size than the CAD
// application reports for it; both sizes and the file follow.
inline constexpr platform::Text kSizeMismatchMessage{platform::TextKey::kSizeMismatch};

}  // namespace rectiq::workflows
