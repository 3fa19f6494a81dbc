#pragma once
// A rectangle of whole pixels: a window's client area, a part of the screen, a viewport, the
// place of a component.

namespace rectiq::platform {

struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace rectiq::platform
