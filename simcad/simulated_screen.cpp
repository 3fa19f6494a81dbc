#include "simcad/simulated_screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/window_handle.h"

namespace simcad {

using rectiq::engine::Raster;
using rectiq::platform::ScreenError;

namespace {

bool SameWindow(std::int64_t a, std::int64_t b) {
  return rectiq::platform::SignificantWindowHandle(a) ==
         rectiq::platform::SignificantWindowHandle(b);
}

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
  return std::int64_t(a.left) < std::int64_t(b.left) + b.width &&
         std::int64_t(b.left) < std::int64_t(a.left) + a.width &&
         std::int64_t(a.top) < std::int64_t(b.top) + b.height &&
         std::int64_t(b.top) < std::int64_t(a.top) + a.height;
}

bool Inside(const ScreenRect& r, std::int64_t x, std::int64_t y) {
  return x >= r.left && x < std::int64_t(r.left) + r.width && y >= r.top &&
         y < std::int64_t(r.top) + r.height;
}

// The drawing window's client area on the screen: at the top left, scaled by the system.
ScreenRect OnScreen(const Document& document) {
  const double scale = document.GetDisplay().dpiScale;
  return {0, 0, int(std::lround(document.ClientWidth() * scale)),
          int(std::lround(document.ClientHeight() * scale))};
}

}  // namespace

class SimulatedScreen::DocumentCanvas : public rectiq::platform::WindowCanvas {
 public:
  DocumentCanvas(std::shared_ptr<Document> document, std::shared_ptr<int> openCanvases,
                 std::shared_ptr<Shared> shared)
      : document_(std::move(document)),
        openCanvases_(std::move(openCanvases)),
        shared_(std::move(shared)) {
    ++*openCanvases_;
  }
  ~DocumentCanvas() override { --*openCanvases_; }

  void CopyTo(Raster& dest, int destX, int destY, int width, int height, int srcX, int srcY,
              std::uint32_t rop) override {
    using rectiq::platform::kCaptureBlt;
    using rectiq::platform::kSrcCopy;
    if ((rop & ~kCaptureBlt) != kSrcCopy) throw ScreenError("unsupported raster operation");
    if (width < 0 || height < 0) throw ScreenError("negative copy size");
    // A view the GPU draws is not in the window's surface, nor is anything over it.
    Raster window = document_->GetDisplay().gpuDrawn
                        ? Raster(document_->ClientWidth(), document_->ClientHeight())
                        : document_->RenderView();
    PaintWindowsOnTop(window, {srcX, srcY, width, height}, !document_->GetDisplay().gpuDrawn);
    for (int y = 0; y < height; ++y) {
      const std::int64_t dy = std::int64_t(destY) + y;
      if (dy < 0 || dy >= dest.Height()) continue;
      const std::int64_t sy = std::int64_t(srcY) + y;
      for (int x = 0; x < width; ++x) {
        const std::int64_t dx = std::int64_t(destX) + x;
        if (dx < 0 || dx >= dest.Width()) continue;
        const std::int64_t sx = std::int64_t(srcX) + x;
        std::uint8_t* target = dest.Pixel(int(dx), int(dy));
        // Outside the window there is nothing of it to copy.
        if (sx < 0 || sy < 0 || sx >= window.Width() || sy >= window.Height()) {
          std::memset(target, 0, 3);
        } else {
          std::memcpy(target, window.Pixel(int(sx), int(sy)), 3);
        }
      }
    }
  }

  rectiq::platform::PixelRect ClientArea() override {
    return {0, 0, document_->ClientWidth(), document_->ClientHeight()};
  }
  rectiq::platform::PixelRect ClientAreaOnScreen() override {
    const ScreenRect r = OnScreen(*document_);
    return {r.left, r.top, r.width, r.height};
  }

 private:
  // What the screen shows of the drawing window: the windows on top where they lie.
  void PaintWindowsOnTop(Raster& window, const ScreenRect& copied, bool paint) {
    std::vector<std::string>& covered = shared_->covered.emplace_back();
    for (const WindowOnTop& onTop : shared_->windowsOnTop) {
      const std::optional<ScreenRect> where = onTop.placement();
      if (!where) continue;
      if (Overlap(*where, copied)) covered.push_back(onTop.name);
      if (!paint) continue;
      for (int y = 0; y < window.Height(); ++y) {
        for (int x = 0; x < window.Width(); ++x) {
          if (Inside(*where, x, y)) {
            window.SetPixel(x, y, std::uint8_t(onTop.colour), std::uint8_t(onTop.colour >> 8),
                            std::uint8_t(onTop.colour >> 16));
          }
        }
      }
    }
  }

  std::shared_ptr<Document> document_;
  std::shared_ptr<int> openCanvases_;
  std::shared_ptr<Shared> shared_;
};

void SimulatedScreen::Show(const std::shared_ptr<Document>& document) {
  documents_.push_back(document);
}

void SimulatedScreen::AddWindowOnTop(std::string name, Placement placement, std::uint32_t colour) {
  shared_->windowsOnTop.push_back({std::move(name), std::move(placement), colour});
}

std::unique_ptr<rectiq::platform::WindowCanvas> SimulatedScreen::GetWindowCanvas(
    std::int64_t windowHandle) {
  for (const auto& weak : documents_) {
    const auto document = weak.lock();
    if (document && SameWindow(document->WindowHandle(), windowHandle)) {
      return std::make_unique<DocumentCanvas>(document, openCanvases_, shared_);
    }
  }
  throw ScreenError("no window with the handle " + std::to_string(windowHandle));
}

Raster SimulatedScreen::CopyScreenArea(const rectiq::platform::PixelRect& area) {
  Raster copy(area.width, area.height);
  std::shared_ptr<Document> front;
  for (const auto& weak : documents_) {
    if (auto document = weak.lock()) front = std::move(document);
  }
  const ScreenRect copied{area.left, area.top, area.width, area.height};
  std::vector<std::string>& covered = shared_->covered.emplace_back();
  std::vector<std::pair<ScreenRect, std::uint32_t>> onTop;
  for (const WindowOnTop& window : shared_->windowsOnTop) {
    if (const std::optional<ScreenRect> where = window.placement()) {
      if (Overlap(*where, copied)) covered.push_back(window.name);
      onTop.emplace_back(*where, window.colour);
    }
  }
  Raster view;
  ScreenRect where;
  if (front) {
    view = front->RenderView();
    where = OnScreen(*front);
  }
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const std::int64_t sx = std::int64_t(area.left) + x, sy = std::int64_t(area.top) + y;
      std::uint8_t* target = copy.Pixel(x, y);
      const auto top = std::find_if(onTop.rbegin(), onTop.rend(),
                                    [&](const auto& w) { return Inside(w.first, sx, sy); });
      if (top != onTop.rend()) {
        target[0] = std::uint8_t(top->second);
        target[1] = std::uint8_t(top->second >> 8);
        target[2] = std::uint8_t(top->second >> 16);
      } else if (front && Inside(where, sx, sy)) {
        // The window pixel under this screen pixel's centre.
        const std::int64_t column =
            ((2 * (sx - where.left) + 1) * view.Width()) / (2 * where.width);
        const std::int64_t row = ((2 * (sy - where.top) + 1) * view.Height()) / (2 * where.height);
        std::memcpy(target, view.Pixel(int(column), int(row)), 3);
      }
    }
  }
  return copy;
}

}  // namespace simcad
