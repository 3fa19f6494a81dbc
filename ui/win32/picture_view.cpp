#include "ui/win32/picture_view.h"

#include <cstring>

namespace rectiq::ui::win32 {

// The rule of the VCL's image view, which the windows were designed with: the longer side of
// the picture decides first, the result is truncated, and centring divides the rest evenly
// (the odd pixel goes right and down).
RECT PictureRect(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight, bool stretch,
                 bool proportional, bool center) {
  int width = pictureWidth;
  int height = pictureHeight;
  if (stretch || (proportional && (width > viewWidth || height > viewHeight))) {
    if (proportional && width > 0 && height > 0) {
      const double aspect = double(width) / double(height);
      if (width > height) {
        width = viewWidth;
        height = int(viewWidth / aspect);
        if (height > viewHeight) {
          height = viewHeight;
          width = int(viewHeight * aspect);
        }
      } else {
        height = viewHeight;
        width = int(viewHeight * aspect);
        if (width > viewWidth) {
          width = viewWidth;
          height = int(viewWidth / aspect);
        }
      }
    } else {
      width = viewWidth;
      height = viewHeight;
    }
  }
  RECT rect{0, 0, width, height};
  if (center) OffsetRect(&rect, (viewWidth - width) / 2, (viewHeight - height) / 2);
  return rect;
}

DibPicture::DibPicture(const engine::Raster& raster)
    : width_(raster.Width()), height_(raster.Height()) {
  if (Empty()) return;
  const std::size_t rowBytes = raster.Stride();
  const std::size_t stride = (rowBytes + 3) & ~std::size_t{3};
  bits_.assign(stride * std::size_t(height_), 0);
  for (int y = 0; y < height_; ++y) {
    std::memcpy(bits_.data() + stride * std::size_t(y), raster.Row(y), rowBytes);
  }
}

void DibPicture::Draw(HDC dc, const RECT& dest) const {
  if (Empty()) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width_;
  info.bmiHeader.biHeight = -height_;  // top-down, as the raster's rows are
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  const int previousMode = SetStretchBltMode(dc, HALFTONE);
  POINT previousOrigin;
  SetBrushOrgEx(dc, 0, 0, &previousOrigin);  // HALFTONE asks for it
  StretchDIBits(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, 0, 0,
                width_, height_, bits_.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  SetBrushOrgEx(dc, previousOrigin.x, previousOrigin.y, nullptr);
  SetStretchBltMode(dc, previousMode);
}

}  // namespace rectiq::ui::win32
