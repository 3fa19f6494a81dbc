#pragma once
// The Windows backend under test: real windows, so a display is needed (under Wine an X server,
// e.g. xvfb-run); without one the tests skip. A 1280 x 1024 desktop that records, and a helper
// that answers message boxes as soon as they are up.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/win32/wide_text.h"
#include "ui/backend_interface.h"
#include "ui/component.h"
#include "ui/win32/dpi.h"
#include "ui/win32/win32_backend.h"

namespace rectiq::ui::win32 {

// Under Wine the windows need an X server; on Windows an interactive window station.
inline bool HasDisplay() {
  if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) {
    wchar_t value[2];
    return GetEnvironmentVariableW(L"DISPLAY", value, 2) > 0;
  }
  USEROBJECTFLAGS flags{};
  return GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags,
                                   nullptr) &&
         (flags.dwFlags & WSF_VISIBLE);
}

inline std::string TextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return platform::win32::Utf8FromWide(text);
}

inline LONG_PTR StyleOf(HWND window) {
  return GetWindowLongPtrW(window, GWL_STYLE);
}

inline LONG_PTR ExStyleOf(HWND window) {
  return GetWindowLongPtrW(window, GWL_EXSTYLE);
}

// The control's rectangle in its form's client coordinates, as left, top, width, height.
inline platform::PixelRect PlaceInForm(HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetAncestor(control, GA_ROOT), reinterpret_cast<POINT*>(&rect), 2);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// Answers every message box of this thread with OK the moment it is activated, and keeps what it
// showed.
class MessageBoxAnswerer {
 public:
  struct Box {
    std::string text;
    std::string caption;
  };

  MessageBoxAnswerer() {
    current_ = this;
    hook_ = SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId());
  }
  ~MessageBoxAnswerer() {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
  MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

  std::vector<Box> boxes;

 private:
  static bool IsMessageBox(HWND window) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return lstrcmpW(name, L"#32770") == 0;
  }
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    const auto window = reinterpret_cast<HWND>(wParam);
    if (current_ && (code == HCBT_ACTIVATE || code == HCBT_DESTROYWND) && IsMessageBox(window)) {
      if (code == HCBT_ACTIVATE) {
        // Up, but its text may not be set yet: answered through its queue, read as it goes.
        PostMessageW(window, WM_COMMAND, IDOK, 0);
      } else {
        current_->boxes.push_back({TextOf(GetDlgItem(window, 0xFFFF)), TextOf(window)});
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static inline MessageBoxAnswerer* current_ = nullptr;
  HHOOK hook_ = nullptr;
};

class Win32UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HasDisplay()) GTEST_SKIP() << "no display (under Wine run inside xvfb-run)";
  }

  HWND Window(Component& component) {
    HWND window = backend.WindowOf(component);
    EXPECT_NE(window, nullptr) << component.Name();
    return window;
  }
  // A length designed at 96 DPI, at the DPI of the form's window.
  int Scaled(int value, HWND window) const { return ScaleToDpi(value, DpiOfWindow(window)); }

  platform::RecordingDesktop desktop{{1280, 1024}};
  platform::DesktopSeam::ScopedOverride useDesktop{desktop};
  Win32Backend backend;
  BackendSeam::ScopedOverride useBackend{backend};
};

}  // namespace rectiq::ui::win32
