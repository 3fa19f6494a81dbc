#include "simcad/view_frame.h"

#include <cmath>
#include <stdexcept>

namespace simcad {

Point Ucs::XAxis() const {
  return {std::cos(angle), std::sin(angle), 0};
}

Point Ucs::YAxis() const {
  return {-std::sin(angle), std::cos(angle), 0};
}

Point UcsFromWorld(const Point& world, const Ucs& ucs) {
  const Point x = ucs.XAxis(), y = ucs.YAxis();
  const double dx = world.x - ucs.origin.x, dy = world.y - ucs.origin.y;
  return {dx * x.x + dy * x.y, dx * y.x + dy * y.y, world.z - ucs.origin.z};
}

Point WorldFromUcs(const Point& inUcs, const Ucs& ucs) {
  const Point x = ucs.XAxis(), y = ucs.YAxis();
  return {ucs.origin.x + inUcs.x * x.x + inUcs.y * y.x,
          ucs.origin.y + inUcs.x * x.y + inUcs.y * y.y, ucs.origin.z + inUcs.z};
}

rectiq::platform::PixelRect ViewportPixels(const ViewportCorners& corners, int width, int height) {
  const int left = int(std::lround(corners.left * width));
  const int right = int(std::lround(corners.right * width));
  const int top = int(std::lround((1 - corners.top) * height));
  const int bottom = int(std::lround((1 - corners.bottom) * height));
  return {left, top, right - left, bottom - top};
}

void CheckWindowLayout(const WindowLayout& layout) {
  for (const ViewportCorners& c : layout.viewports) {
    if (!(c.left >= 0 && c.bottom >= 0 && c.right <= 1 && c.top <= 1 && c.left < c.right &&
          c.bottom < c.top)) {
      throw std::invalid_argument("a viewport's corners lie outside the window or have no area");
    }
  }
  if (!layout.viewports.empty() &&
      (layout.current < 0 || std::size_t(layout.current) >= layout.viewports.size())) {
    throw std::invalid_argument("the current viewport is not among the viewports");
  }
  if (layout.viewports.empty() && layout.layout) {
    throw std::invalid_argument("a layout needs its floating viewport");
  }
}

}  // namespace simcad
