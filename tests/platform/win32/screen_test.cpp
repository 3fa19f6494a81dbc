// Window pixels through GDI and the desktop's window calls, on a window of the test's own. They
// need a display: under Wine that is an X server (scripts/test.sh runs the Windows tests inside
// xvfb-run); without one the tests skip.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/raster.h"
#include "platform/desktop.h"
#include "platform/screen.h"
#include "platform/win32/window_handle.h"

namespace rectiq::platform {
namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;
constexpr COLORREF kQuadrants[4] = {RGB(200, 30, 60), RGB(10, 220, 90), RGB(40, 50, 230),
                                    RGB(250, 240, 20)};
constexpr COLORREF kDot = RGB(255, 255, 255);
constexpr int kDotX = 3, kDotY = 2;

// The colour that the test window shows at (x, y) of its client area.
COLORREF PaintedAt(int x, int y) {
  if (x == kDotX && y == kDotY) return kDot;
  return kQuadrants[(y < kHeight / 2 ? 0 : 2) + (x < kWidth / 2 ? 0 : 1)];
}

LRESULT CALLBACK PatternWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    for (int q = 0; q < 4; ++q) {
      const RECT rect{q % 2 ? kWidth / 2 : 0, q < 2 ? 0 : kHeight / 2, q % 2 ? kWidth : kWidth / 2,
                      q < 2 ? kHeight / 2 : kHeight};
      const HBRUSH brush = CreateSolidBrush(kQuadrants[q]);
      FillRect(dc, &rect, brush);
      DeleteObject(brush);
    }
    SetPixel(dc, kDotX, kDotY, kDot);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class PatternWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = PatternWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"RectiqPatternWindow";
    RegisterClassW(&windowClass);  // fails harmlessly when a previous test registered it
    window_ = Create(120, 90);
    if (window_ == nullptr) {
      GTEST_SKIP() << "no display to create a window on (under Wine: run inside xvfb-run, as "
                      "scripts/test.sh does)";
    }
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    UpdateWindow(window_);
    PumpMessages();
  }

  void TearDown() override {
    for (HWND window : {window_, other_}) {
      if (window) DestroyWindow(window);
    }
    PumpMessages();
  }

  static HWND Create(int left, int top) {
    // A pop-up window has no frame, so its client area is the whole window.
    return CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"RectiqPatternWindow", L"pattern",
                           WS_POPUP, left, top, kWidth, kHeight, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }

  static void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  std::int64_t Handle() const { return win32::HandleValueOf(window_); }

  HWND window_ = nullptr;
  HWND other_ = nullptr;
};

TEST_F(PatternWindowTest, CopiesTheWindowsPixelsBlackOutsideItClippedToTheRaster) {
  struct Case {
    const char* what;
    int destWidth, destHeight;
    int destX, destY, width, height, srcX, srcY;
    std::uint32_t rop;
  };
  constexpr std::uint32_t kNotSrcCopy = 0x00330008;
  const Case cases[] = {
      {"the whole client area", kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 0,
       kSrcCopy | kCaptureBlt},
      {"a part, placed inside the raster", 10, 8, 2, 1, 6, 5, 1, 1, kSrcCopy | kCaptureBlt},
      {"reaching past the window's right and bottom", 12, 12, 0, 0, 10, 10, 35, 25, kSrcCopy},
      {"starting left of and above the window", 12, 12, 1, 1, 10, 10, -3, -2, kSrcCopy},
      {"reaching past the raster on every side", 5, 5, -2, -3, 10, 10, 0, 0, kSrcCopy},
      {"the raster operation is the caller's", 8, 8, 0, 0, 8, 8, 0, 0, kNotSrcCopy},
  };
  constexpr std::uint8_t kUntouched = 77;
  const std::unique_ptr<WindowCanvas> canvas = CurrentScreen().GetWindowCanvas(Handle());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Raster dest(c.destWidth, c.destHeight);
    for (int y = 0; y < c.destHeight; ++y) {
      for (int x = 0; x < c.destWidth; ++x) dest.SetPixel(x, y, kUntouched, kUntouched, kUntouched);
    }
    canvas->CopyTo(dest, c.destX, c.destY, c.width, c.height, c.srcX, c.srcY, c.rop);

    for (int y = 0; y < c.destHeight; ++y) {
      for (int x = 0; x < c.destWidth; ++x) {
        const int i = x - c.destX, j = y - c.destY;  // offset inside the requested rectangle
        const int sx = c.srcX + i, sy = c.srcY + j;
        std::uint32_t expected = kUntouched * 0x010101u;
        if (i >= 0 && i < c.width && j >= 0 && j < c.height) {
          expected = 0;
          if (sx >= 0 && sx < kWidth && sy >= 0 && sy < kHeight) {
            const COLORREF colour = PaintedAt(sx, sy);
            expected =
                std::uint32_t(GetRValue(colour)) << 16 | GetGValue(colour) << 8 | GetBValue(colour);
            if (c.rop == kNotSrcCopy) expected ^= 0xFFFFFF;
          }
        }
        const std::uint8_t* p = dest.Pixel(x, y);
        const std::uint32_t got = std::uint32_t(p[2]) << 16 | p[1] << 8 | p[0];
        ASSERT_EQ(got, expected) << "at (" << x << ", " << y << ")";
      }
    }
  }
}

TEST_F(PatternWindowTest, AWindowThatIsGoneHasNoCanvas) {
  other_ = Create(10, 10);
  ASSERT_NE(other_, nullptr);
  const std::int64_t gone = win32::HandleValueOf(other_);
  DestroyWindow(other_);
  other_ = nullptr;
  EXPECT_THROW(CurrentScreen().GetWindowCanvas(gone), ScreenError);
}

// A CAD application may report its window as a 32-bit value or with the high half filled;
// only the low 32 bits count.
TEST_F(PatternWindowTest, BringsTheWindowOfAHandleValueToTheForeground) {
  other_ = Create(200, 90);
  ASSERT_NE(other_, nullptr);
  ShowWindow(other_, SW_SHOW);
  PumpMessages();
  const std::int64_t upper = std::int64_t(0x12345678) << 32;
  struct Case {
    HWND window;
    std::int64_t value;
  };
  for (const Case& c : {Case{window_, Handle()}, Case{other_, win32::HandleValueOf(other_)},
                        Case{window_, Handle() + upper},
                        Case{other_, std::int64_t(std::uint32_t(win32::HandleValueOf(other_)))}}) {
    CurrentDesktop().SetForegroundWindow(c.value);
    PumpMessages();
    EXPECT_EQ(GetForegroundWindow(), c.window) << "handle value " << c.value;
  }
}

BOOL CALLBACK FindPrimary(HMONITOR monitor, HDC, LPRECT, LPARAM found) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info) && (info.dwFlags & MONITORINFOF_PRIMARY)) {
    *reinterpret_cast<RECT*>(found) = info.rcMonitor;
  }
  return TRUE;
}

TEST_F(PatternWindowTest, PrimaryScreenSizeIsThePrimaryMonitors) {
  RECT primary{};
  EnumDisplayMonitors(nullptr, nullptr, FindPrimary, reinterpret_cast<LPARAM>(&primary));
  const ScreenSize size = CurrentDesktop().PrimaryScreenSize();
  EXPECT_GT(size.width, 0);
  EXPECT_EQ(size.width, primary.right - primary.left);
  EXPECT_EQ(size.height, primary.bottom - primary.top);
}

}  // namespace
}  // namespace rectiq::platform
