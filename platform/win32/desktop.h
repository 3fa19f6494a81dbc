#pragma once
// The Windows desktop behind platform::Desktop.

#include <cstdint>
#include <string>

#include "platform/desktop.h"

namespace rectiq::platform::win32 {

class SystemDesktop : public Desktop {
 public:
  void SetForegroundWindow(std::int64_t windowHandle) override;
  ScreenSize PrimaryScreenSize() override;
  void StartExplorer(const std::string& parameters) override;

  // The window that owns what the shell shows for StartExplorer (the application's window);
  // 0, the start value, starts Explorer without an owner.
  void SetOwnerWindow(std::int64_t windowHandle) { owner_ = windowHandle; }

 private:
  std::int64_t owner_ = 0;
};

// The instance that DesktopSeam uses by default.
SystemDesktop& TheSystemDesktop();

}  // namespace rectiq::platform::win32
