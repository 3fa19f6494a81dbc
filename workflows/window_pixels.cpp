#include "workflows/window_pixels.h"

#include <algorithm>
#include <cstring>

namespace rectiq::workflows {

namespace {

// The screen pixel under the centre of window pixel `i` along a side that the window has
// `windowSide` pixels of and the screen `screenSide`: floor((i + 1/2) x screenSide / windowSide),
// in integers so that it is exact.
int ScreenIndex(int i, int windowSide, int screenSide) {
  return int(((2 * std::int64_t(i) + 1) * screenSide) / (2 * std::int64_t(windowSide)));
}

}  // namespace

bool OneColour(const engine::Raster& picture) {
  if (picture.Empty()) return false;
  const std::uint8_t* first = picture.Pixel(0, 0);
  for (int y = 0; y < picture.Height(); ++y) {
    const std::uint8_t* row = picture.Row(y);
    for (int x = 0; x < picture.Width(); ++x) {
      if (std::memcmp(row + 3 * std::size_t(x), first, 3) != 0) return false;
    }
  }
  return true;
}

engine::Raster ScreenPixelsOfWindow(platform::Screen& screen, platform::WindowCanvas& canvas,
                                    int left, int top, int width, int height) {
  engine::Raster pixels(width, height);
  const platform::PixelRect client = canvas.ClientArea();
  const platform::PixelRect onScreen = canvas.ClientAreaOnScreen();
  const int x0 = std::max(left, 0), y0 = std::max(top, 0);
  const int x1 = int(std::min<std::int64_t>(std::int64_t(left) + width, client.width));
  const int y1 = int(std::min<std::int64_t>(std::int64_t(top) + height, client.height));
  if (x1 <= x0 || y1 <= y0 || onScreen.width <= 0 || onScreen.height <= 0) return pixels;

  const auto column = [&](int x) { return ScreenIndex(x, client.width, onScreen.width); };
  const auto row = [&](int y) { return ScreenIndex(y, client.height, onScreen.height); };
  const platform::PixelRect area{onScreen.left + column(x0), onScreen.top + row(y0),
                                 column(x1 - 1) - column(x0) + 1, row(y1 - 1) - row(y0) + 1};
  const engine::Raster shown = screen.CopyScreenArea(area);
  if (shown.Width() != area.width || shown.Height() != area.height) {
    throw platform::ScreenError("the screen gave a copy of another size than asked for");
  }
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      std::memcpy(pixels.Pixel(x - left, y - top),
                  shown.Pixel(column(x) - column(x0), row(y) - row(y0)), 3);
    }
  }
  return pixels;
}

bool CopyWindowPixels(platform::Screen& screen, platform::WindowCanvas& canvas,
                      const CaptureLayout& layout, engine::Raster& source) {
  canvas.CopyTo(source, 0, 0, layout.width(), layout.height(), layout.left, layout.top,
                platform::kSrcCopy | platform::kCaptureBlt);
  if (!OneColour(source)) return true;
  // The drawing window is in front (the request activated it) and the main window out of sight,
  // so the screen shows the view there.
  source = ScreenPixelsOfWindow(screen, canvas, layout.left, layout.top, layout.width(),
                                layout.height());
  return !OneColour(source);
}

}  // namespace rectiq::workflows
