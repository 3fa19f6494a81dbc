#pragma once
// What real drawing views add to the plain one (world coordinates, an untwisted view filling the
// drawing window, drawn with GDI at the window's own size): a user coordinate system, tiled
// viewports or a layout's floating viewport, a view the GPU draws and a window the system scales
// for the display's DPI. Each is off by default.

#include <vector>

#include "platform/pixel_rect.h"
#include "simcad/geometry.h"

namespace simcad {

// A user coordinate system: its origin in world coordinates and its x axis turned `angle`
// radians counter-clockwise from the world's, about the world's z axis.
struct Ucs {
  Point origin;
  double angle = 0;

  bool IsWorld() const { return origin == Point{} && angle == 0; }
  Point XAxis() const;  // UCSXDIR, a unit vector in world coordinates
  Point YAxis() const;  // UCSYDIR
  friend bool operator==(const Ucs&, const Ucs&) = default;
};

Point UcsFromWorld(const Point& world, const Ucs& ucs);
Point WorldFromUcs(const Point& inUcs, const Ucs& ucs);

// A viewport's place in the drawing window as ActiveViewport's LowerLeftCorner and
// UpperRightCorner give it: fractions of the client area, from its lower-left corner, y upward.
struct ViewportCorners {
  double left = 0;
  double bottom = 0;
  double right = 1;
  double top = 1;
  friend bool operator==(const ViewportCorners&, const ViewportCorners&) = default;
};

// The pixels a viewport covers in a client area of `width` x `height`: each fraction times the
// side, rounded to the nearest pixel.
rectiq::platform::PixelRect ViewportPixels(const ViewportCorners& corners, int width, int height);

// How the drawing window is split. No viewports: the view fills the window (TILEMODE 1,
// CVPORT 2). Tiled: the model tab split into viewports, `current` the one the view variables and
// zooms are for (CVPORT 2 + current). A layout: the paper sheet fills the window and model space
// is active in the floating viewport `viewports[current]` (TILEMODE 0, CVPORT 2 + current).
struct WindowLayout {
  std::vector<ViewportCorners> viewports;
  int current = 0;
  bool layout = false;
  friend bool operator==(const WindowLayout&, const WindowLayout&) = default;
};

// Throws std::invalid_argument for corners outside the window or without area, or a current
// viewport that is not among them.
void CheckWindowLayout(const WindowLayout& layout);

// How the drawing window reaches the screen.
struct Display {
  // The view is drawn by the GPU: a copy of the window's device context gives black, the screen
  // shows the view.
  bool gpuDrawn = false;
  // The system scales the window for the display (an application that is not DPI aware): the
  // screen shows each of the window's pixels as dpiScale x dpiScale pixels.
  double dpiScale = 1;
  friend bool operator==(const Display&, const Display&) = default;
};

}  // namespace simcad
