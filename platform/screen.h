#pragma once
// Pixels of a window on screen: what GetDC and BitBlt give on Windows, from the window's own
// device context or from the screen.

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "engine/raster.h"
#include "platform/pixel_rect.h"
#include "platform/seam.h"

namespace rectiq::platform {

// Raster operations of BitBlt that the tool uses.
inline constexpr std::uint32_t kSrcCopy = 0x00CC0020;
inline constexpr std::uint32_t kCaptureBlt = 0x40000000;

class ScreenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The device context of one window's client area. Released (ReleaseDC to its window) when
// destroyed, so every path of a request gives it back.
class WindowCanvas {
 public:
  virtual ~WindowCanvas() = default;
  // Copies width x height pixels from (srcX, srcY) of the window into `dest` at (destX, destY)
  // with the raster operation `rop`; pixels outside the window come out black, pixels outside
  // `dest` are clipped. Throws ScreenError when the copy fails.
  virtual void CopyTo(engine::Raster& dest, int destX, int destY, int width, int height, int srcX,
                      int srcY, std::uint32_t rop) = 0;
  // The client area in the window's own pixels, those its program draws in and counts in (at
  // (0, 0)), whatever DPI awareness the program has. Throws ScreenError.
  virtual PixelRect ClientArea() = 0;
  // Where the client area lies on the screen, in the screen's pixels: larger than ClientArea
  // when the system scales the window for the display. Throws ScreenError.
  virtual PixelRect ClientAreaOnScreen() = 0;
};

class Screen {
 public:
  virtual ~Screen() = default;
  // GetDC of the window; throws ScreenError for a window that does not exist.
  virtual std::unique_ptr<WindowCanvas> GetWindowCanvas(std::int64_t windowHandle) = 0;
  // What the screen shows in `area` (screen pixels), whichever windows lie there; pixels off the
  // screen come out black. Throws ScreenError.
  virtual engine::Raster CopyScreenArea(const PixelRect& area) = 0;
};

using ScreenSeam = Seam<Screen>;
inline Screen& CurrentScreen() {
  return ScreenSeam::Current();
}

}  // namespace rectiq::platform
