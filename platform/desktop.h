#pragma once
// The few desktop services the tool asks of the system: bringing a window forward, the primary
// screen's size, starting Explorer.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/seam.h"

namespace rectiq::platform {

struct ScreenSize {
  int width = 0;
  int height = 0;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual void SetForegroundWindow(std::int64_t windowHandle) = 0;
  virtual ScreenSize PrimaryScreenSize() = 0;
  // Starts "explorer.exe" with `parameters` (already quoted as Explorer wants them).
  virtual void StartExplorer(const std::string& parameters) = 0;
};

using DesktopSeam = Seam<Desktop>;
inline Desktop& CurrentDesktop() {
  return DesktopSeam::Current();
}

// Keeps what a person would have seen happen; the desktop of tests, the demo and Linux.
class RecordingDesktop : public Desktop {
 public:
  explicit RecordingDesktop(ScreenSize screen = {1920, 1080}) : screen_(screen) {}
  void SetForegroundWindow(std::int64_t windowHandle) override {
    foreground.push_back(windowHandle);
  }
  ScreenSize PrimaryScreenSize() override { return screen_; }
  void StartExplorer(const std::string& parameters) override {
    explorerStarts.push_back(parameters);
  }

  std::vector<std::int64_t> foreground;
  std::vector<std::string> explorerStarts;

 private:
  ScreenSize screen_;
};

}  // namespace rectiq::platform
