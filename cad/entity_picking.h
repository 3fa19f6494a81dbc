#pragma once
// The one on-screen selection that starts both correction workflows: the user picks the raster
// image and the trapezoid polyline together; the picking reads the image's placement, keeps the
// last lightweight polyline and logs what it met.

#include <cstdint>
#include <string>

#include "cad/outlets.h"
#include "cad/variant.h"
#include "platform/texts.h"

namespace rectiq::cad {

enum class PickRoute {
  FileRoute,     // image-file workflow: keeps the raster image's values
  CaptureRoute,  // screen-capture workflow: needs the polyline only
};

// What the picking found. The raster fields describe the last raster image met and mean
// something only when ImageFound is true. On the capture route the box is that of the image
// turned to 0 about its insertion point, which is then BoxMin.
struct PickResult {
  Variant Polyline;  // the last "AcDbPolyline" picked, or empty
  std::int32_t PolylineCount = 0;
  bool ImageFound = false;
  std::string ImagePath;
  std::int32_t PixelWidth = 0;
  std::int32_t PixelHeight = 0;
  double DrawingWidth = 0;
  double DrawingHeight = 0;
  double ImageRotation = 0;  // radians
  Variant BoxMin;            // points: arrays of three doubles
  Variant BoxMax;
};

// The text the user sees when the selection held no lightweight polyline.
inline constexpr platform::Text kNoPolylineMessage{platform::TextKey::kNoPolyline};

// The document's selection set "ssTemp", empty: an existing one cleared, or a new one added.
// Failures of the CAD calls propagate.
Variant GetTempSelectionSet(const Variant& document);

// What the capture route does with the main window once the user has ended the selection.
enum class WindowAfterSelection {
  kRestore,   // back to normal at once (the view is exported, not copied off the screen)
  kKeepAway,  // left out of sight: the drawing window's pixels are still to be copied
};

// Lets the user pick the raster image and the polyline in `document` and reads them. Failures
// of the selection itself end it silently; failures outside it (the selection set's lookup or
// deletion) propagate to the calling workflow. The file route returns the main window (minimised
// by the caller) to normal once the selection set is deleted; the capture route as `window`
// says, right after the selection. Either way the window is back before the message that no
// polyline was picked, so the message shows over it.
PickResult PickImageAndPolyline(const Variant& document, PickRoute route, PickOutlets& outlets,
                                WindowAfterSelection window = WindowAfterSelection::kRestore);

}  // namespace rectiq::cad
