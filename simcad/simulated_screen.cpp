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

class DocumentCanvas : public rectiq::platform::WindowCanvas {
 public:
  DocumentCanvas(std::shared_ptr<Document> document, std::shared_ptr<int> openCanvases)
      : document_(std::move(document)), openCanvases_(std::move(openCanvases)) {
    ++*openCanvases_;
  }
  ~DocumentCanvas() override { --*openCanvases_; }

  void CopyTo(Raster& dest, int destX, int destY, int width, int height, int srcX, int srcY,
              std::uint32_t rop) override {
    using rectiq::platform::kCaptureBlt;
    using rectiq::platform::kSrcCopy;
    if ((rop & ~kCaptureBlt) != kSrcCopy) throw ScreenError("unsupported raster operation");
    if (width < 0 || height < 0) throw ScreenError("negative copy size");
    const Raster window = document_->RenderView();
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
  std::shared_ptr<Document> document_;
  std::shared_ptr<int> openCanvases_;
};

}  // namespace

void SimulatedScreen::Show(const std::shared_ptr<Document>& document) {
  documents_.push_back(document);
}

std::unique_ptr<rectiq::platform::WindowCanvas> SimulatedScreen::GetWindowCanvas(
    std::int64_t windowHandle) {
  for (const auto& weak : documents_) {
    const auto document = weak.lock();
    if (document && SameWindow(document->WindowHandle(), windowHandle)) {
      ++canvasesTaken_;
      return std::make_unique<DocumentCanvas>(document, openCanvases_);
    }
  }
  throw ScreenError("no window with the handle " + std::to_string(windowHandle));
}

}  // namespace simcad
