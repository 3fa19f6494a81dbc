#pragma once
// The screen as the simulated CAD application shows it: each document's drawing window holds
// its rendered view. Tests and the demo install it in place of the platform's screen:
//
//   simcad::SimulatedScreen screen;
//   screen.Show(application->ActiveDocument());
//   rectiq::platform::ScreenSeam::ScopedOverride screenOverride(screen);
//
// (or simply `simcad::InstalledScreen screen;`, which does the last step itself).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "simcad/document.h"

namespace simcad {

// A rectangle on the screen, in pixels. The drawing windows lie at the screen's top left corner,
// so that their pixels and the screen's are the same, unless the system scales them for the
// display (the document's Display): a window shown dpiScale times its size covers that many
// screen pixels, each showing the window pixel under its centre.
struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

class SimulatedScreen : public rectiq::platform::Screen {
 public:
  // Answers where a window lies on the screen while it is shown, nothing while it is minimised
  // or hidden.
  using Placement = std::function<std::optional<ScreenRect>()>;

  // The document's drawing window is on screen (as long as the document lives).
  void Show(const std::shared_ptr<Document>& document);

  // Another program's window lies above the drawing windows (an always-on-top one). A copy of a
  // drawing window gets what the screen shows: where that window lies, its pixels (plain
  // `colour`, 0xRRGGBB), and the copy records its name.
  void AddWindowOnTop(std::string name, Placement placement, std::uint32_t colour = 0x404040);
  // For each copy taken, in order, the names of the windows on top that lay over the copied area.
  const std::vector<std::vector<std::string>>& CoveredCopies() const { return shared_->covered; }

  // A canvas of the drawing window whose handle is `windowHandle` (compared in its low 32 bits,
  // as window handles are); its copies render the document's view as it is at that moment.
  // Throws ScreenError for a handle that names no drawing window.
  std::unique_ptr<rectiq::platform::WindowCanvas> GetWindowCanvas(
      std::int64_t windowHandle) override;
  // What the screen shows: the drawing window last shown (as the document draws it, scaled as its
  // Display says), the windows on top over it, black elsewhere. The copy records, as a window
  // copy does, which windows on top lay over `area`.
  rectiq::engine::Raster CopyScreenArea(const rectiq::platform::PixelRect& area) override;

  // Canvases handed out and not yet released: 0 once every request has given its back.
  int OpenCanvases() const { return *openCanvases_; }

 private:
  class DocumentCanvas;
  struct WindowOnTop {
    std::string name;
    Placement placement;
    std::uint32_t colour;
  };
  // What the canvases handed out share with the screen.
  struct Shared {
    std::vector<WindowOnTop> windowsOnTop;
    std::vector<std::vector<std::string>> covered;
  };

  std::vector<std::weak_ptr<Document>> documents_;
  std::shared_ptr<int> openCanvases_ = std::make_shared<int>(0);
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// A simulated screen installed for its lifetime.
class InstalledScreen : public SimulatedScreen {
 public:
  InstalledScreen() = default;

 private:
  rectiq::platform::ScreenSeam::ScopedOverride override_{*this};
};

}  // namespace simcad
