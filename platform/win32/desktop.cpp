// The desktop on Windows.
// Supports: bringing a window to the foreground by its handle, the primary monitor's size in
// pixels, starting "explorer.exe" through the shell with an optional owner window.
// Does not: report why Explorer did not start (the open-folder command reports nothing, so a
// failure is left to the shell's own message), or size monitors other than the primary one.

#include "platform/win32/desktop.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/win32/wide_text.h"
#include "platform/win32/window_handle.h"

namespace rectiq::platform {

namespace win32 {

void SystemDesktop::SetForegroundWindow(std::int64_t windowHandle) {
  ::SetForegroundWindow(WindowFromHandleValue(windowHandle));
}

// In pixels of the primary monitor as this process sees them: physical pixels once the process
// is DPI aware, which the application declares in its manifest.
ScreenSize SystemDesktop::PrimaryScreenSize() {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void SystemDesktop::StartExplorer(const std::string& parameters) {
  const std::wstring wideParameters = WideFromUtf8(parameters);
  // The result is deliberately unused: the shell shows its own message when Explorer cannot
  // open the path, and the command that asks for Explorer reports nothing itself.
  ShellExecuteW(owner_ == 0 ? nullptr : WindowFromHandleValue(owner_), L"open", L"explorer.exe",
                wideParameters.c_str(), nullptr, SW_SHOWNORMAL);
}

SystemDesktop& TheSystemDesktop() {
  static SystemDesktop desktop;
  return desktop;
}

}  // namespace win32

template <>
Desktop& Seam<Desktop>::Default() {
  return win32::TheSystemDesktop();
}

}  // namespace rectiq::platform
