#pragma once
// The owners the backend uses (platform/win32's, named here once) and painting.

#include <windows.h>

#include "platform/win32/gdi_handles.h"
#include "platform/win32/system_handles.h"

namespace rectiq::ui::win32 {

using platform::win32::SelectInto;
using platform::win32::UniqueBrush;
using UniqueFont = platform::win32::UniqueGdiObject<HFONT>;
using platform::win32::UniqueWindowDc;

using platform::win32::UniqueWindow;

// GetDC's context of `window`'s client area, or with `wholeWindow` GetWindowDC's (frame
// included); both go back through ReleaseDC.
inline UniqueWindowDc DcOf(HWND window, bool wholeWindow = false) {
  return UniqueWindowDc({window, wholeWindow ? GetWindowDC(window) : GetDC(window)});
}

// The font a control draws with, or the system's GUI font when it was given none.
inline HGDIOBJ FontOfWindow(HWND window) {
  const auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  return font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT);
}

// BeginPaint ... EndPaint.
class PaintDc {
 public:
  explicit PaintDc(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
  ~PaintDc() { EndPaint(window_, &paint_); }
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

}  // namespace rectiq::ui::win32
