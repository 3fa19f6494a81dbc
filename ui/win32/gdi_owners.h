#pragma once
// Owners of the window-system resources the backend holds: windows, GDI objects, device
// contexts and the objects selected into them.

#include <windows.h>

#include "platform/win32/unique_handle.h"

namespace rectiq::ui::win32 {

template <class T>
struct GdiObjectTraits {
  static T Invalid() { return nullptr; }
  static bool IsValid(T value) { return value != nullptr; }
  static void Close(T value) { DeleteObject(value); }
};
using UniqueFont = platform::win32::UniqueHandle<HFONT, GdiObjectTraits<HFONT>>;
using UniqueBrush = platform::win32::UniqueHandle<HBRUSH, GdiObjectTraits<HBRUSH>>;
using UniquePen = platform::win32::UniqueHandle<HPEN, GdiObjectTraits<HPEN>>;

struct WindowTraits {
  static HWND Invalid() { return nullptr; }
  static bool IsValid(HWND value) { return value != nullptr; }
  static void Close(HWND value) { DestroyWindow(value); }
};
using UniqueWindow = platform::win32::UniqueHandle<HWND, WindowTraits>;

// The device context of a window's client area (GetDC), given back to that window.
class WindowDC {
 public:
  explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// The device context of a window's whole area, frame included (GetWindowDC).
class WholeWindowDC {
 public:
  explicit WholeWindowDC(HWND window) : window_(window), dc_(GetWindowDC(window)) {}
  ~WholeWindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WholeWindowDC(const WholeWindowDC&) = delete;
  WholeWindowDC& operator=(const WholeWindowDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// BeginPaint ... EndPaint.
class PaintDC {
 public:
  explicit PaintDC(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
  ~PaintDC() { EndPaint(window_, &paint_); }
  PaintDC(const PaintDC&) = delete;
  PaintDC& operator=(const PaintDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// An object selected into a device context for a while; the previous one goes back after.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~SelectedObject() {
    if (previous_) SelectObject(dc_, previous_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace rectiq::ui::win32
