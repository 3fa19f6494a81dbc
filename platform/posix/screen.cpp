// Systems without a Windows desktop have no window pixels to copy; tests and the demo install
// the simulated CAD application's screen instead.
#include "platform/screen.h"

namespace rectiq::platform {

namespace {
class NoScreen : public Screen {
 public:
  std::unique_ptr<WindowCanvas> GetWindowCanvas(std::int64_t) override {
    throw ScreenError("there is no screen to copy window pixels from on this system");
  }
  engine::Raster CopyScreenArea(const PixelRect&) override {
    throw ScreenError("there is no screen to copy pixels from on this system");
  }
};
}  // namespace

template <>
Screen& Seam<Screen>::Default() {
  static NoScreen screen;
  return screen;
}

}  // namespace rectiq::platform
