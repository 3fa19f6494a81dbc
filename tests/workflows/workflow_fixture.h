#pragma once
// A correction request end to end: the tool started headless with its executable in a fresh
// temporary folder, the simulated CAD application running under the target ProgID, the virtual
// clock, a decimal point, and a photograph generated into the temporary folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/headless_environment.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "cad/message_filter.h"
#include "cad/running_objects.h"
#include "engine/keystone_warp.h"
#include "engine/raster.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/executable_path.h"
#include "platform/image_codec.h"
#include "platform/locale_format.h"
#include "platform/utf8_path.h"
#include "simcad/application.h"
#include "tests/support/temp_folder.h"
#include "ui/headless_backend.h"
#include "workflows/correction_text.h"

namespace rectiq::workflows {

// A photograph-like picture with features everywhere: every pixel differs from its neighbours,
// so a quadrilateral one pixel off warps to different bytes.
inline engine::Raster MakePhoto(int width, int height) {
  engine::Raster photo(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      photo.SetPixel(x, y, std::uint8_t(x * 5 + y), std::uint8_t(y * 3 + (x / 8) * 40),
                     std::uint8_t((x ^ y) * 7));
    }
  }
  return photo;
}

// The warp of `quad` (nearest pixel) computed outside the tool, with the log lines its corners
// give, for comparing with what the tool did.
struct ExpectedWarp {
  engine::Raster corrected;
  std::vector<std::string> log;
};
inline ExpectedWarp WarpOutsideTheTool(const engine::PixelQuad& quad, std::int32_t W,
                                       std::int32_t H, engine::Raster source) {
  ExpectedWarp warp;
  engine::WarpOptions options;
  options.cornersMatched = [&warp](const engine::CornerMatch& match) {
    warp.log = EventLines(CornersMatched{match}, TextStyle::kLogList);
  };
  engine::CorrectTrapezoid(quad, W, H, source, warp.corrected, options);
  return warp;
}

// Public, so that tables of cases can arrange a scene through it.
class WorkflowTest : public ::testing::Test {
 public:
  WorkflowTest() {
    // The tool starts as the user left it; the target is the simulated CAD application.
    form.CheckBox1.SetChecked(true);
    form.CheckBox2.SetChecked(false);
    SetTarget("BricscadApp.AcadApplication");
    form.Edit4.SetText(kEarlierOutput);
  }

  // Runs the simulated CAD application under `progId` and makes it the window's target, under
  // the name the window has for its target.
  void SetTarget(const std::string& progId) {
    if (cad) registry.Revoke(cad->ProgID());
    cad = simcad::Application::Create(progId);
    cad->RegisterIn(registry);
    form.SetTarget(cad::Target(progId, form.CurrentTarget().Name()));
  }
  simcad::Document& Document() { return *cad->ActiveDocument(); }
  simcad::Drawing& Drawing() { return Document().GetDrawing(); }

  // UTF-8 path of `name` in the executable's folder.
  std::string File(const std::string& name) const {
    return platform::Utf8FromPath(folder / platform::PathFromUtf8(name));
  }
  std::string WritePhoto(const std::string& name, const engine::Raster& photo) const {
    const std::string path = File(name);
    platform::SaveCorrectedPng(photo, path);
    return path;
  }

  // The PNG files in the output folder.
  std::vector<std::string> OutputFiles() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "IMAGE", error)) {
      names.push_back(platform::Utf8FromPath(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Where the first request within the virtual clock's second writes.
  std::string ExpectedOutputPath() const {
    return platform::Utf8FromPath(folder / "IMAGE" / "240315142530.png");
  }

  void ClickSelect() { backend.Click(form.Button6); }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : backend.MessageBoxes()) texts.push_back(box.text);
    return texts;
  }
  ui::WindowState LastWindowState() const { return form.GetWindowState(); }
  bool WasMinimized() const {
    const auto states = backend.WindowStates(form);
    return std::find(states.begin(), states.end(), ui::WindowState::kMinimized) != states.end();
  }

  // Calls of `object` (journal name, e.g. "LWPolyline") in order, as "Object.Member".
  std::vector<std::string> CallsOf(const std::string& object) const {
    std::vector<std::string> calls;
    for (const std::string& call : cad->GetJournal().Calls()) {
      if (call.rfind(object + ".", 0) == 0) calls.push_back(call);
    }
    return calls;
  }

  static constexpr const char* kEarlierOutput = "earlier.png";

  const platform::TempFolder temporary;  // goes last, after what writes in it
  const std::filesystem::path& folder = temporary.Path();
  platform::VirtualClock clock;  // 2024-03-15 14:25:30
  platform::ClockSeam::ScopedOverride useClock{clock};
  platform::FixedLocale point{'.'};
  platform::LocaleSeam::ScopedOverride useLocale{point};
  app::HeadlessEnvironment headless{File("rectiq.exe")};
  platform::RecordingDesktop& desktop = headless.desktop;
  ui::HeadlessBackend& backend = headless.backend;
  cad::RecordingMessageFilterRegistry& filters = headless.filters;
  cad::InProcessRunningObjects& registry = headless.running;
  std::shared_ptr<simcad::Application> cad;

  app::RectiqApplication tool;
  app::MainWindow& form = tool.MainForm();
};

}  // namespace rectiq::workflows
