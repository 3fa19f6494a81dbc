#pragma once
// Owners of GDI resources: a window's device context (given back to its window), memory device
// contexts, GDI objects, and an object selected into a device context (the previous one put
// back).

#include <windows.h>

#include "platform/win32/unique_handle.h"

namespace rectiq::platform::win32 {

// GetDC's context together with the window it must be released to.
struct WindowDc {
  HWND window = nullptr;
  HDC dc = nullptr;
};
struct WindowDcTraits {
  static WindowDc Invalid() { return {}; }
  static bool IsValid(const WindowDc& value) { return value.dc != nullptr; }
  static void Close(WindowDc& value) { ReleaseDC(value.window, value.dc); }
};
using UniqueWindowDc = UniqueHandle<WindowDc, WindowDcTraits>;

// CreateCompatibleDC's context.
struct MemoryDcTraits {
  static HDC Invalid() { return nullptr; }
  static bool IsValid(HDC value) { return value != nullptr; }
  static void Close(HDC value) { DeleteDC(value); }
};
using UniqueMemoryDc = UniqueHandle<HDC, MemoryDcTraits>;

// Bitmaps, brushes, pens, fonts: anything DeleteObject frees.
template <class Object>
struct GdiObjectTraits {
  static Object Invalid() { return nullptr; }
  static bool IsValid(Object value) { return value != nullptr; }
  static void Close(Object value) { DeleteObject(value); }
};
template <class Object>
using UniqueGdiObject = UniqueHandle<Object, GdiObjectTraits<Object>>;
using UniqueBitmap = UniqueGdiObject<HBITMAP>;
using UniqueBrush = UniqueGdiObject<HBRUSH>;

// An object selected into a device context; the owner selects the previous object back, so the
// selected object can be deleted afterwards.
struct Selection {
  HDC dc = nullptr;
  HGDIOBJ previous = nullptr;
};
struct SelectionTraits {
  static Selection Invalid() { return {}; }
  static bool IsValid(const Selection& value) { return value.previous != nullptr; }
  static void Close(Selection& value) { SelectObject(value.dc, value.previous); }
};
using ScopedSelection = UniqueHandle<Selection, SelectionTraits>;

// Selects `object` into `dc` until the result goes; empty when the selection failed.
inline ScopedSelection SelectInto(HDC dc, HGDIOBJ object) {
  const HGDIOBJ previous = SelectObject(dc, object);
  if (previous == nullptr || previous == HGDI_ERROR) return ScopedSelection();
  return ScopedSelection(Selection{dc, previous});
}

}  // namespace rectiq::platform::win32
