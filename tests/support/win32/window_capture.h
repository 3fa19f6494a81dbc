#pragma once
// What windows show on the screen, for tests that compare it with what they should show and for
// the screenshots the end-to-end runs keep.

#include <windows.h>

#include <string>

#include "engine/raster.h"

namespace rectiq::testing {

// width x height pixels from the top left of `window`'s client area, through the window's own
// device context, with the BitBlt raster operation `rop` (what the window-copy route copies).
// Throws std::runtime_error when GDI refuses.
engine::Raster CaptureClientArea(HWND window, int width, int height,
                                 DWORD rop = SRCCOPY | CAPTUREBLT);

// What the screen shows inside `window`'s rectangle: its frame, and whatever lies over it.
// GetDesktopWindow() gives the whole screen.
engine::Raster CaptureScreenOf(HWND window);

// CaptureScreenOf(window) written as a PNG through the tool's own encoder.
void SaveScreenshot(HWND window, const std::string& pngPath);

}  // namespace rectiq::testing
