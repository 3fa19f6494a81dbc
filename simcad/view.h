#pragma once
// The drawing window's view: which part of the drawing it shows and at what size.
//
// The window's client area is ScreenWidth x ScreenHeight pixels and shows the view centred on
// Center, Size drawing units high. A drawing point (x, y) lies at the window position
//   column = ScreenWidth div 2 + (x - cx) / UnitsPerPixel
//   row    = ScreenHeight div 2 - (y - cy) / UnitsPerPixel
// with UnitsPerPixel = Size / ScreenHeight; pixel (c, r) covers the positions [c, c + 1) and
// [r, r + 1) and shows the drawing at its centre.

#include <stdexcept>

#include "simcad/geometry.h"

namespace simcad {

// A view or a zoom window that has no size or is not finite.
class ViewError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct View {
  Point center;            // VIEWCTR
  double size = 100;       // VIEWSIZE: height in drawing units
  int screenWidth = 1024;  // SCREENSIZE, pixels
  int screenHeight = 768;
  // VIEWTWIST, radians: the view is shown turned this much counter-clockwise about its centre.
  // The mapping above is that of the untwisted view.
  double twist = 0;

  double UnitsPerPixel() const { return size / screenHeight; }
  double Column(double x) const { return screenWidth / 2 + (x - center.x) / UnitsPerPixel(); }
  double Row(double y) const { return screenHeight / 2 - (y - center.y) / UnitsPerPixel(); }
  // The drawing point at the window position (column, row).
  Point DrawingPoint(double column, double row) const;

  friend bool operator==(const View&, const View&) = default;
};

// Throws std::invalid_argument unless the view has a positive finite size and a window of at
// least one pixel.
void CheckView(const View& view);

// The view zoomed to the box with corners `a` and `b`: centred on the box, just large enough to
// show all of it in the window (whose aspect stays). Throws std::invalid_argument for a box
// without extent or with a corner that is no number.
View ZoomedToWindow(const View& view, const Point& a, const Point& b);

}  // namespace simcad
