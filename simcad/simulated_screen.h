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
#include <memory>
#include <vector>

#include "platform/screen.h"
#include "simcad/document.h"

namespace simcad {

class SimulatedScreen : public rectiq::platform::Screen {
 public:
  // The document's drawing window is on screen (as long as the document lives).
  void Show(const std::shared_ptr<Document>& document);

  // A canvas of the drawing window whose handle is `windowHandle` (compared in its low 32 bits,
  // as window handles are); its copies render the document's view as it is at that moment.
  // Throws ScreenError for a handle that names no drawing window.
  std::unique_ptr<rectiq::platform::WindowCanvas> GetWindowCanvas(
      std::int64_t windowHandle) override;

  // Canvases handed out and not yet released: 0 once every request has given its back.
  int OpenCanvases() const { return *openCanvases_; }
  int CanvasesTaken() const { return canvasesTaken_; }

 private:
  std::vector<std::weak_ptr<Document>> documents_;
  std::shared_ptr<int> openCanvases_ = std::make_shared<int>(0);
  int canvasesTaken_ = 0;
};

// A simulated screen installed for its lifetime.
class InstalledScreen : public SimulatedScreen {
 public:
  InstalledScreen() = default;

 private:
  rectiq::platform::ScreenSeam::ScopedOverride override_{*this};
};

}  // namespace simcad
