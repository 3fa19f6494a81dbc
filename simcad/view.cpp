#include "simcad/view.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace simcad {

Point View::DrawingPoint(double column, double row) const {
  const double unitsPerPixel = UnitsPerPixel();
  return {center.x + (column - screenWidth / 2) * unitsPerPixel,
          center.y - (row - screenHeight / 2) * unitsPerPixel, 0};
}

void CheckView(const View& view) {
  if (!(view.size > 0) || !std::isfinite(view.size) || !std::isfinite(view.center.x) ||
      !std::isfinite(view.center.y) || view.screenWidth < 1 || view.screenHeight < 1) {
    throw ViewError("invalid view");
  }
}

View ZoomedToWindow(const View& view, const Point& a, const Point& b) {
  const double width = std::abs(b.x - a.x);
  const double height = std::abs(b.y - a.y);
  if (!std::isfinite(width) || !std::isfinite(height) || (width == 0 && height == 0)) {
    throw ViewError("Invalid window.");
  }
  View zoomed = view;
  zoomed.center = {(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
  // The window keeps its shape: the box fills it in one direction and is centred in the other.
  const double heightForWidth = width * view.screenHeight / view.screenWidth;
  zoomed.size = std::max(height, heightForWidth);
  return zoomed;
}

}  // namespace simcad
