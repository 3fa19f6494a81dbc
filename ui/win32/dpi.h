#pragma once
// Dots per inch of windows and screens, and scaling of the 96-DPI design sizes to them.

#include <windows.h>

namespace rectiq::ui::win32 {

inline constexpr UINT kDesignDpi = 96;

// The DPI the system gives the window (per monitor where the system knows it), else the
// system's DPI.
UINT DpiOfWindow(HWND window);
// The DPI of the primary monitor as the process sees it.
UINT SystemDpi();

// A length designed at 96 DPI, at `dpi`.
inline int ScaleToDpi(int value, UINT dpi) {
  return MulDiv(value, int(dpi), int(kDesignDpi));
}

// The outer rectangle (origin at the client's top-left) of a window whose client area is
// clientWidth x clientHeight pixels, with the frame sized for `dpi`.
RECT WindowRectForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, UINT dpi);

}  // namespace rectiq::ui::win32
