#include "ui/win32/picture_view.h"

#include <algorithm>
#include <cstring>

#include "ui/picture_scaling.h"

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

namespace {

// The source pixels [first, first + count) of one side that a view shows: all of them, unless
// the side lands at its own size and overflows the view.
struct Shown {
  int first;
  int count;
};

Shown ShownSide(int pictureSide, LONG destFirst, LONG destEnd, LONG viewFirst, LONG viewEnd) {
  if (destEnd - destFirst != pictureSide) return {0, pictureSide};
  const LONG first = std::max<LONG>(0, viewFirst - destFirst);
  const LONG end = std::min<LONG>(pictureSide, viewEnd - destFirst);
  return {int(first), int(std::max<LONG>(0, end - first))};
}

engine::Raster Crop(const engine::Raster& picture, Shown columns, Shown rows) {
  engine::Raster part(columns.count, rows.count);
  for (int y = 0; y < rows.count; ++y) {
    std::memcpy(part.Row(y), picture.Pixel(columns.first, rows.first + y), part.Stride());
  }
  return part;
}

}  // namespace

DibPicture::DibPicture(const engine::Raster& picture, const RECT& dest, const RECT& client) {
  const Shown columns =
      ShownSide(picture.Width(), dest.left, dest.right, client.left, client.right);
  const Shown rows = ShownSide(picture.Height(), dest.top, dest.bottom, client.top, client.bottom);
  if (columns.count == 0 || rows.count == 0 || dest.right <= dest.left || dest.bottom <= dest.top) {
    return;
  }
  const bool cropped = columns.count != picture.Width() || rows.count != picture.Height();
  engine::Raster part;
  if (cropped) part = Crop(picture, columns, rows);
  const engine::Raster& whole = cropped ? part : picture;
  // A side shown at its own size or larger keeps its pixels; a smaller one is averaged down.
  const int width = std::min<int>(whole.Width(), dest.right - dest.left);
  const int height = std::min<int>(whole.Height(), dest.bottom - dest.top);
  const engine::Raster shrunk = width == whole.Width() && height == whole.Height()
                                    ? engine::Raster()
                                    : ShrinkByAreaAverage(whole, width, height);
  const engine::Raster& shown = shrunk.Empty() ? whole : shrunk;

  width_ = shown.Width();
  height_ = shown.Height();
  dest_ = dest;
  if (cropped) {
    dest_.left += columns.first;
    dest_.top += rows.first;
    dest_.right = dest_.left + columns.count;
    dest_.bottom = dest_.top + rows.count;
  }
  const std::size_t rowBytes = shown.Stride();
  const std::size_t stride = (rowBytes + 3) & ~std::size_t{3};
  bits_.assign(stride * std::size_t(height_), 0);
  for (int y = 0; y < height_; ++y) {
    std::memcpy(bits_.data() + stride * std::size_t(y), shown.Row(y), rowBytes);
  }
}

void DibPicture::Draw(HDC dc) const {
  if (Empty()) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width_;
  info.bmiHeader.biHeight = -height_;  // top-down, as the raster's rows are
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  const int destWidth = dest_.right - dest_.left;
  const int destHeight = dest_.bottom - dest_.top;
  if (destWidth == width_ && destHeight == height_) {
    SetDIBitsToDevice(dc, dest_.left, dest_.top, DWORD(width_), DWORD(height_), 0, 0, 0,
                      UINT(height_), bits_.data(), &info, DIB_RGB_COLORS);
    return;
  }
  const int previousMode = SetStretchBltMode(dc, HALFTONE);
  POINT previousOrigin;
  SetBrushOrgEx(dc, 0, 0, &previousOrigin);  // HALFTONE asks for it
  StretchDIBits(dc, dest_.left, dest_.top, destWidth, destHeight, 0, 0, width_, height_,
                bits_.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  SetBrushOrgEx(dc, previousOrigin.x, previousOrigin.y, nullptr);
  SetStretchBltMode(dc, previousMode);
}

}  // namespace rectiq::ui::win32
