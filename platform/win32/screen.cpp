// Window pixels on Windows through GDI.
// Supports: the device context of a window's client area (GetDC, released to that window when
// the canvas goes), copying a rectangle of it into a 24-bit raster with any BitBlt raster
// operation (SRCCOPY with or without CAPTUREBLT); the part of the rectangle outside the client
// area comes out black, the part outside the raster is clipped.
// Does not: capture the non-client area (frame, caption) or the desktop as a whole; pixels of
// other windows covering the window are what the system gives for them.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/screen.h"
#include "platform/win32/gdi_handles.h"
#include "platform/win32/system_error_text.h"
#include "platform/win32/window_handle.h"

namespace rectiq::platform {

namespace {

using win32::UniqueBitmap;
using win32::UniqueMemoryDc;
using win32::UniqueWindowDc;

// The range [first, first + count) cut to [low, high); count 0 when nothing is left.
struct Span {
  int first = 0;
  int count = 0;
};
Span Intersect(Span span, long long low, long long high) {
  const long long first = std::max<long long>(span.first, low);
  const long long end = std::min(static_cast<long long>(span.first) + span.count, high);
  if (end <= first) return {};
  return {int(first), int(end - first)};
}

class WindowCanvasWin32 : public WindowCanvas {
 public:
  WindowCanvasWin32(HWND window, UniqueWindowDc dc) : window_(window), dc_(std::move(dc)) {}

  void CopyTo(engine::Raster& dest, int destX, int destY, int width, int height, int srcX, int srcY,
              std::uint32_t rop) override {
    if (width <= 0 || height <= 0) return;
    // Offsets inside the requested rectangle: columns [0, width) land in dest at destX + i and
    // come from the window at srcX + i; only those inside the raster are written at all.
    const long long dx = destX, dy = destY, sx = srcX, sy = srcY;
    const Span columns = Intersect({0, width}, -dx, dest.Width() - dx);
    const Span rows = Intersect({0, height}, -dy, dest.Height() - dy);
    if (columns.count == 0 || rows.count == 0) return;
    for (int j = 0; j < rows.count; ++j) {
      std::memset(dest.Pixel(destX + columns.first, destY + rows.first + j), 0,
                  std::size_t(columns.count) * 3);
    }

    // What a window's device context gives outside its client area is not defined (another
    // window's pixels, stale ones); only the client area is copied, the rest stays black.
    RECT client{};
    if (!GetClientRect(window_, &client)) Fail("the window's size cannot be read");
    const Span inColumns = Intersect(columns, -sx, client.right - sx);
    const Span inRows = Intersect(rows, -sy, client.bottom - sy);
    if (inColumns.count == 0 || inRows.count == 0) return;
    Blit(dest, destX + inColumns.first, destY + inRows.first, inColumns.count, inRows.count,
         srcX + inColumns.first, srcY + inRows.first, rop);
  }

 private:
  [[noreturn]] static void Fail(const std::string& what) {
    throw ScreenError("cannot copy the window's pixels: " + what + ": " +
                      win32::LastErrorText(GetLastError()));
  }

  // BitBlt into a top-down 24-bit DIB section of exactly the copied size, then row by row into
  // the raster: the section's rows are padded to 4 bytes, the raster's are not.
  void Blit(engine::Raster& dest, int destX, int destY, int width, int height, int srcX, int srcY,
            std::uint32_t rop) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const UniqueBitmap bitmap(
        CreateDIBSection(dc_.get().dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || bits == nullptr) Fail("no memory for a bitmap of the copied size");
    const UniqueMemoryDc memoryDc(CreateCompatibleDC(dc_.get().dc));
    if (!memoryDc) Fail("no memory device context");
    {
      const win32::ScopedSelection selection = win32::SelectInto(memoryDc.get(), bitmap.get());
      if (!selection) Fail("the bitmap cannot be selected");
      if (!BitBlt(memoryDc.get(), 0, 0, width, height, dc_.get().dc, srcX, srcY, DWORD(rop))) {
        Fail("BitBlt failed");
      }
    }
    GdiFlush();  // the section's memory is complete only once GDI has finished drawing
    const std::size_t sectionStride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    const auto* source = static_cast<const std::uint8_t*>(bits);
    for (int y = 0; y < height; ++y) {
      std::memcpy(dest.Pixel(destX, destY + y), source + sectionStride * std::size_t(y),
                  std::size_t(width) * 3);
    }
  }

  HWND window_;
  UniqueWindowDc dc_;
};

class ScreenWin32 : public Screen {
 public:
  std::unique_ptr<WindowCanvas> GetWindowCanvas(std::int64_t windowHandle) override {
    const HWND window = win32::WindowFromHandleValue(windowHandle);
    if (!IsWindow(window)) {
      throw ScreenError("there is no window with the handle " + std::to_string(windowHandle));
    }
    UniqueWindowDc dc(win32::WindowDc{window, GetDC(window)});
    if (!dc) {
      throw ScreenError("cannot get the device context of the window " +
                        std::to_string(windowHandle) + ": " + win32::LastErrorText(GetLastError()));
    }
    return std::make_unique<WindowCanvasWin32>(window, std::move(dc));
  }
};

}  // namespace

template <>
Screen& Seam<Screen>::Default() {
  static ScreenWin32 screen;
  return screen;
}

}  // namespace rectiq::platform
