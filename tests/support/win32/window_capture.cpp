/*
 * Copies pixels from a window's or the screen's device context into a raster. Both capture
 * functions get a device context, held by an owner object, and pass it to Copy with the area and
 * the raster operation. A GDI failure on the way becomes a std::runtime_error.
 */
#include "tests/support/win32/window_capture.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "platform/image_codec.h"
#include "platform/win32/gdi_handles.h"

namespace rectiq::testing {

namespace {

using platform::win32::SelectInto;
using platform::win32::UniqueBitmap;
using platform::win32::UniqueMemoryDc;
using platform::win32::UniqueWindowDc;
using platform::win32::WindowDc;

// BitBlt from `source` into a top-down 24-bit DIB section, then row by row into the raster: the
// section's rows are padded to 4 bytes, the raster's are not.
engine::Raster Copy(HDC source, int x, int y, int width, int height, DWORD rop) {
  if (width <= 0 || height <= 0) throw std::runtime_error("nothing to capture: an empty area");
  const UniqueMemoryDc memory(CreateCompatibleDC(source));
  if (!memory) throw std::runtime_error("no memory device context for the capture");
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the section top-down, so its row 0 is the raster's row 0.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const UniqueBitmap bitmap(
      CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || bits == nullptr) throw std::runtime_error("no bitmap for the capture");
  {
    // The selection lasts only for this block, so the bitmap is out of the device context before
    // its bits are read and before it is deleted.
    const auto selected = SelectInto(memory.get(), bitmap.get());
    if (!BitBlt(memory.get(), 0, 0, width, height, source, x, y, rop)) {
      throw std::runtime_error("BitBlt could not copy the pixels");
    }
  }
  GdiFlush();  // the section's memory is complete only once GDI has finished drawing
  engine::Raster raster(width, height);
  // Rounds the row up to a multiple of 4 bytes: 3 pixels take 9 bytes and get 12, 4 pixels take 12
  // and stay at 12.
  const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
  for (int row = 0; row < height; ++row) {
    std::memcpy(raster.Row(row), static_cast<const std::uint8_t*>(bits) + stride * std::size_t(row),
                raster.Stride());
  }
  return raster;
}

}  // namespace

// The window's device context has its origin at the client area's top left, hence 0, 0.
engine::Raster CaptureClientArea(HWND window, int width, int height, DWORD rop) {
  const UniqueWindowDc dc(WindowDc{window, GetDC(window)});
  if (!dc) throw std::runtime_error("no device context for the window");
  return Copy(dc.get().dc, 0, 0, width, height, rop);
}

engine::Raster CaptureScreenOf(HWND window) {
  RECT rect{};
  // The rectangle is in screen coordinates, which are also those of the screen's device context,
  // so it serves as the source position unchanged.
  if (!GetWindowRect(window, &rect)) throw std::runtime_error("no window to capture");
  const UniqueWindowDc screen(WindowDc{nullptr, GetDC(nullptr)});
  if (!screen) throw std::runtime_error("no device context for the screen");
  return Copy(screen.get().dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
              SRCCOPY | CAPTUREBLT);
}

void SaveScreenshot(HWND window, const std::string& pngPath) {
  platform::SaveCorrectedPng(CaptureScreenOf(window), pngPath);
}

}  // namespace rectiq::testing
