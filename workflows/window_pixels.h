#pragma once
// The drawing window's pixels as the user sees them: from the window's device context, or, for a
// view the GPU draws (which that context does not hold), from the screen, on the window's own
// pixel grid.

#include "engine/raster.h"
#include "platform/screen.h"
#include "platform/texts.h"
#include "workflows/view_to_screen.h"

namespace rectiq::workflows {

// The text the user sees when neither the window nor the screen gives the view's pixels.
inline constexpr platform::Text kNothingDrawnMessage{platform::TextKey::kNothingDrawn};

// Whether every pixel of a non-empty picture has one colour. A crop of a view zoomed to the
// polyline shows the polyline; one colour throughout is a copy of nothing drawn (the black of a
// device context that the GPU's drawing never reached).
bool OneColour(const engine::Raster& picture);

// `width` x `height` pixels at (left, top) of the window's client area, in the window's own
// pixels, as the screen shows them: where the system scales the window, each pixel is the screen
// pixel under its centre. Pixels outside the client area come out black. Throws ScreenError.
engine::Raster ScreenPixelsOfWindow(platform::Screen& screen, platform::WindowCanvas& canvas,
                                    int left, int top, int width, int height);

// The capture rectangle's pixels into `source`: from the window's device context, and from the
// screen when that copy holds nothing drawn. False when neither shows the view. Throws
// ScreenError.
bool CopyWindowPixels(platform::Screen& screen, platform::WindowCanvas& canvas,
                      const CaptureLayout& layout, engine::Raster& source);

}  // namespace rectiq::workflows
