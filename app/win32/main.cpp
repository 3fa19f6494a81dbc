// rectiq.exe: the tool as a Windows program. Start-up, message loop and exit are those of
// app/startup (the same as the headless run); the windows are real ones because the Windows
// backend is the component layer's default here.

#include <windows.h>

#include <exception>
#include <string>

#include "app/main_window.h"
#include "app/startup.h"
#include "platform/win32/wide_text.h"

namespace {

void ShowFatal(const std::string& text) {
  MessageBoxW(nullptr, rectiq::platform::win32::WideFromUtf8(text).c_str(),
              rectiq::platform::win32::WideFromUtf8(rectiq::app::kApplicationTitle).c_str(),
              MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    return rectiq::app::RunRectiq();
  } catch (const std::exception& e) {
    // Only start-up and exit can get here: the handlers' errors are shown and the tool runs on.
    ShowFatal(e.what());
  } catch (...) {
    ShowFatal("unknown error");
  }
  return 1;
}
