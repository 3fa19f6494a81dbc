#include "simcad/simulated_screen.h"

#include <algorithm>
#include <cstring>

namespace simcad {

using rectiq::engine::Raster;
using rectiq::platform::ScreenError;

namespace {

bool SameWindow(std::int64_t a, std::int64_t b) {
  return std::uint32_t(a) == std::uint32_t(b);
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
    Raster window = document_->RenderView();
    PaintWindowsOnTop(window, {srcX, srcY, width, height});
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

 private:
  // What the screen shows of the drawing window: the windows on top where they lie.
  void PaintWindowsOnTop(Raster& window, const ScreenRect& copied) {
    std::vector<std::string>& covered = shared_->covered.emplace_back();
    for (const WindowOnTop& onTop : shared_->windowsOnTop) {
      const std::optional<ScreenRect> where = onTop.placement();
      if (!where) continue;
      if (Overlap(*where, copied)) covered.push_back(onTop.name);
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
      ++canvasesTaken_;
      return std::make_unique<DocumentCanvas>(document, openCanvases_, shared_);
    }
  }
  throw ScreenError("no window with the handle " + std::to_string(windowHandle));
}

}  // namespace simcad
