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

// What a view paints of its picture, made once for where the picture lands and painted at every
// WM_PAINT: a top-down 24-bit DIB (rows padded to four bytes) of the part the view shows, at the
// size it is shown. A picture that lands smaller than it is gets shrunk here by area averaging,
// so a paint is a plain blit instead of a halftone pass over every pixel of a photograph; one
// that lands at its own size keeps only the part inside the view; one that lands larger stays
// at its size, and GDI's halftone stretch enlarges it at each paint as it always did (cheap, as
// the picture is smaller than the view).
class DibPicture {
 public:
  DibPicture() = default;
  // For `picture` drawn at `dest` (from PictureRect) in a view whose client area is `client`.
  DibPicture(const engine::Raster& picture, const RECT& dest, const RECT& client);

  bool Empty() const { return width_ == 0 || height_ == 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void Draw(HDC dc) const;

 private:
  int width_ = 0;
  int height_ = 0;
  RECT dest_{};
  std::vector<std::uint8_t> bits_;
};

}  // namespace rectiq::ui::win32
