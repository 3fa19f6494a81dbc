#pragma once
// Where the zoomed view lies: its centre in world coordinates (the view variables answer in the
// current UCS) and its place in the drawing window (the current viewport need not fill it).
// What the capture cannot place is refused with a message rather than cropped wrongly: a
// twisted view and a layout.

#include <optional>
#include <string>

#include "cad/variant.h"
#include "platform/screen.h"
#include "platform/texts.h"
#include "workflows/geometry.h"
#include "workflows/view_to_screen.h"

namespace rectiq::workflows {

// The texts the user sees when the capture cannot tell where the view's pixels lie.
inline constexpr platform::Text kTwistedViewMessage{platform::TextKey::kTwistedView};
inline constexpr platform::Text kLayoutMessage{platform::TextKey::kLayoutView};
inline constexpr platform::Text kViewportUnknownMessage{platform::TextKey::kViewportUnknown};

// A user coordinate system as its system variables give it: UCSORG, UCSXDIR and UCSYDIR, all in
// world coordinates.
struct UcsAxes {
  Point3 origin;
  Point3 xAxis{1, 0, 0};
  Point3 yAxis{0, 1, 0};
};
Point3 WorldFromUcs(const Point3& inUcs, const UcsAxes& ucs);

// Whether a view twist of `twist` radians moves any pixel of the view (sw x sh pixels) by half a
// pixel or more about its centre: a crop along the screen's axes would then miss the polyline.
bool IsTwisted(double twist, const ViewGeometry& view);

// The top-left pixel of a viewport whose corners are the fractions `lowerLeft` and `upperRight`
// of the client area (y upward, as ActiveViewport reports them), each rounded to the nearest
// pixel.
struct PixelOffset {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PixelOffset&, const PixelOffset&) = default;
};
PixelOffset ViewportOrigin(const Point2& lowerLeft, const Point2& upperRight,
                           const platform::PixelRect& client);

// Reads TILEMODE and VIEWTWIST, and with a UCS other than the world's (WORLDUCS 0) turns the
// view centre into world coordinates (Utility.TranslateCoordinates, else UCSORG, UCSXDIR and
// UCSYDIR). A message when the view is in a layout or twisted. Throws AutomationError.
std::optional<std::string> PlaceViewInWorld(const cad::Variant& document, ViewGeometry& view);

// When the view (SCREENSIZE) does not fill the drawing window's client area, sets the view's
// offset in the window from the active viewport's corners; a message when the CAD application
// cannot say where it lies. Throws ScreenError.
std::optional<std::string> PlaceViewInWindow(const cad::Variant& document,
                                             platform::WindowCanvas& canvas, ViewGeometry& view);

}  // namespace rectiq::workflows
