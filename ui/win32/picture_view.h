#pragma once
// Painting an image view: where the picture goes in the view, and the picture as a DIB.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "engine/raster.h"

namespace rectiq::ui::win32 {

// Where a picture of pictureWidth x pictureHeight lands in a view of viewWidth x viewHeight:
// stretched to the view (keeping its aspect ratio when proportional); a proportional picture
// that does not fit is shrunk even without stretching; centred or at the top-left.
RECT PictureRect(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight, bool stretch,
                 bool proportional, bool center);

// A copy of a raster laid out as a top-down 24-bit DIB (rows padded to four bytes).
class DibPicture {
 public:
  DibPicture() = default;
  explicit DibPicture(const engine::Raster& raster);

  bool Empty() const { return width_ == 0 || height_ == 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Draws the whole picture into `dest` of `dc`, averaging source pixels when it shrinks.
  void Draw(HDC dc, const RECT& dest) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> bits_;
};

}  // namespace rectiq::ui::win32
