// Window pixels on Windows through GDI.
// Supports: the device context of a window's client area (GetDC, released to that window when
// the canvas goes), copying a rectangle of it into a 24-bit raster with any BitBlt raster
// operation (SRCCOPY with or without CAPTUREBLT); the part of the rectangle outside the client
// area comes out black, the part outside the raster is clipped. The client area's size in the
// window's own pixels (asked in the window's DPI awareness, on Windows 10 1607 and later) and in
// the screen's (in the caller's); a rectangle of the screen as a whole (the screen's device
// context, CAPTUREBLT), for views the window's device context does not hold.
// Does not: capture the non-client area (frame, caption); pixels of other windows covering the
// window are what the system gives for them.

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

[[noreturn]] void Fail(const std::string& what) {
  throw ScreenError("cannot copy the window's pixels: " + what + ": " +
                    win32::LastErrorText(GetLastError()));
}

// BitBlt from `source` into a top-down 24-bit DIB section of exactly the copied size, then row by
// row into the raster: the section's rows are padded to 4 bytes, the raster's are not.
void Blit(HDC source, engine::Raster& dest, int destX, int destY, int width, int height, int srcX,
          int srcY, std::uint32_t rop) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const UniqueBitmap bitmap(CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || bits == nullptr) Fail("no memory for a bitmap of the copied size");
  const UniqueMemoryDc memoryDc(CreateCompatibleDC(source));
  if (!memoryDc) Fail("no memory device context");
  {
    const win32::ScopedSelection selection = win32::SelectInto(memoryDc.get(), bitmap.get());
    if (!selection) Fail("the bitmap cannot be selected");
    if (!BitBlt(memoryDc.get(), 0, 0, width, height, source, srcX, srcY, DWORD(rop))) {
      Fail("BitBlt failed");
    }
  }
  GdiFlush();  // the section's memory is complete only once GDI has finished drawing
  const std::size_t sectionStride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
  const auto* pixels = static_cast<const std::uint8_t*>(bits);
  for (int y = 0; y < height; ++y) {
    std::memcpy(dest.Pixel(destX, destY + y), pixels + sectionStride * std::size_t(y),
                std::size_t(width) * 3);
  }
}

// The per-monitor DPI functions arrived with Windows 10 1607; looked up at run time, so that
// older systems, which scale no window for another one's sake, take the caller's answers.
template <class Function>
Function User32Function(const char* name) {
  static HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                : nullptr;
}
using DpiContext = HANDLE;  // DPI_AWARENESS_CONTEXT
using GetWindowDpiAwarenessContextFunction = DpiContext(WINAPI*)(HWND);
using SetThreadDpiAwarenessContextFunction = DpiContext(WINAPI*)(DpiContext);

// The calling thread takes the window's DPI awareness for its lifetime, so that sizes asked of
// the window come in the window's own pixels rather than scaled to the caller's.
class InWindowsDpiAwareness {
 public:
  explicit InWindowsDpiAwareness(HWND window) {
    static const auto getContext =
        User32Function<GetWindowDpiAwarenessContextFunction>("GetWindowDpiAwarenessContext");
    static const auto setContext =
        User32Function<SetThreadDpiAwarenessContextFunction>("SetThreadDpiAwarenessContext");
    if (!getContext || !setContext) return;
    if (const DpiContext windowContext = getContext(window)) {
      setContext_ = setContext;
      previous_ = setContext(windowContext);
    }
  }
  ~InWindowsDpiAwareness() {
    if (setContext_ && previous_) setContext_(previous_);
  }
  InWindowsDpiAwareness(const InWindowsDpiAwareness&) = delete;
  InWindowsDpiAwareness& operator=(const InWindowsDpiAwareness&) = delete;

 private:
  SetThreadDpiAwarenessContextFunction setContext_ = nullptr;
  DpiContext previous_ = nullptr;
};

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
    Blit(dc_.get().dc, dest, destX + inColumns.first, destY + inRows.first, inColumns.count,
         inRows.count, srcX + inColumns.first, srcY + inRows.first, rop);
  }

  PixelRect ClientArea() override {
    const InWindowsDpiAwareness windowsOwn(window_);
    RECT client{};
    if (!GetClientRect(window_, &client)) Fail("the window's size cannot be read");
    return {0, 0, int(client.right), int(client.bottom)};
  }

  PixelRect ClientAreaOnScreen() override {
    RECT client{};
    if (!GetClientRect(window_, &client)) Fail("the window's size cannot be read");
    POINT corner{0, 0};
    if (!ClientToScreen(window_, &corner)) Fail("the window's place cannot be read");
    return {int(corner.x), int(corner.y), int(client.right), int(client.bottom)};
  }

 private:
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

  engine::Raster CopyScreenArea(const PixelRect& area) override {
    if (area.width <= 0 || area.height <= 0) return {};
    engine::Raster pixels(area.width, area.height);
    const UniqueWindowDc screen(win32::WindowDc{nullptr, GetDC(nullptr)});
    if (!screen) Fail("no device context of the screen");
    // What lies off the virtual screen is not defined; only the part on it is copied.
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const Span columns =
        Intersect({area.left, area.width}, left,
                  static_cast<long long>(left) + GetSystemMetrics(SM_CXVIRTUALSCREEN));
    const Span rows = Intersect({area.top, area.height}, top,
                                static_cast<long long>(top) + GetSystemMetrics(SM_CYVIRTUALSCREEN));
    if (columns.count == 0 || rows.count == 0) return pixels;
    Blit(screen.get().dc, pixels, columns.first - area.left, rows.first - area.top, columns.count,
         rows.count, columns.first, rows.first, kSrcCopy | kCaptureBlt);
    return pixels;
  }
};

}  // namespace

template <>
Screen& Seam<Screen>::Default() {
  static ScreenWin32 screen;
  return screen;
}

}  // namespace rectiq::platform
