#include "app/cli/demo.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <ostream>
#include <stdexcept>
#include <string>

#include "app/cli/sample_photo.h"
#include "app/startup.h"
#include "cad/message_filter.h"
#include "cad/running_objects.h"
#include "platform/desktop.h"
#include "platform/executable_path.h"
#include "platform/image_codec.h"
#include "platform/utf8_path.h"
#include "simcad/application.h"
#include "simcad/command_line.h"
#include "simcad/simulated_screen.h"
#include "ui/headless_backend.h"

namespace rectiq::app {

namespace {

namespace fs = std::filesystem;

constexpr double kUnitsPerPixel = 0.25;          // the photo's scale in the drawing
constexpr double kRotationDegrees = 20;          // the photo is inserted turned
const simcad::Point kInsertion{1000.0, 500.0};  // its lower-left corner

fs::path NewDemoFolder() {
  const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  for (int attempt = 0;; ++attempt) {
    const fs::path path = fs::temp_directory_path() /
                          ("rectiq-demo-" + std::to_string(stamp) + "-" + std::to_string(attempt));
    if (fs::create_directory(path)) return path;
  }
}

// The drawing point of the centre of photo pixel (column, row), for the photo placed at
// kInsertion, kUnitsPerPixel units a pixel, turned by `rotation` about its insertion point.
simcad::Point DrawingPointOfPixel(int column, int row, int photoHeight, double rotation) {
  const double u = (column + 0.5) * kUnitsPerPixel;
  const double v = (photoHeight - (row + 0.5)) * kUnitsPerPixel;
  return {kInsertion.x + u * std::cos(rotation) - v * std::sin(rotation),
          kInsertion.y + u * std::sin(rotation) + v * std::cos(rotation), 0};
}

void PrintLines(std::ostream& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out << "  " << line << '\n';
}

}  // namespace

int RunDemo(const DemoOptions& options, std::ostream& out, std::ostream& err) {
  const fs::path folder = options.dir.empty() ? NewDemoFolder() : platform::PathFromUtf8(options.dir);
  fs::create_directories(folder);
  const std::string folderText = platform::Utf8FromPath(folder);
  out << "Demo folder: " << folderText << "\n\n";

  // The sample: a photograph of a printed sheet taken at an angle, inserted turned into the
  // drawing, with the trapezoid polyline traced over the sheet's outline.
  const SamplePhoto sample = MakeSamplePhoto(MakeSamplePattern());
  const std::string photoPath = platform::Utf8FromPath(folder / "sample-photo.png");
  platform::SaveCorrectedPng(sample.photo, photoPath);

  auto cad = simcad::Application::Create(options.progId);
  auto& drawing = cad->ActiveDocument()->GetDrawing();
  const double rotation = kRotationDegrees * std::numbers::pi / 180;
  const int pw = sample.photo.Width(), ph = sample.photo.Height();
  auto image = drawing.AddRasterImage({photoPath, kInsertion, pw * kUnitsPerPixel,
                                       ph * kUnitsPerPixel, double(pw), double(ph), rotation});
  std::vector<simcad::Point> outline;
  for (const auto& corner : sample.quad)
    outline.push_back(DrawingPointOfPixel(corner.x, corner.y, ph, rotation));
  auto polyline = drawing.AddLightweightPolyline(outline, true);
  drawing.ScriptPick(simcad::Pick::Of({image, polyline}));

  // The drawing window shows the whole photo.
  simcad::View view = cad->ActiveDocument()->GetView();
  view.screenWidth = 1280;
  view.screenHeight = 800;
  const simcad::Bounds box = image->BoundingBox();
  view = simcad::ZoomedToWindow(view, box.min, box.max);
  cad->ActiveDocument()->SetView(view);
  // The user places the attached image: the attach command's PAUSE gets this point.
  simcad::CommandScript& typed = cad->ActiveDocument()->GetCommandLine().Script();
  typed.insertionPoints.push_back(simcad::Point{kInsertion.x + 400, kInsertion.y, 0});
  typed.attachBusyPolls = 3;

  // The tool's surroundings: its files in the demo folder, the simulated CAD application
  // running under its ProgID and showing its drawing window, no real desktop.
  platform::FixedExecutableLocation executable{platform::Utf8FromPath(folder / "rectiq.exe")};
  platform::ExecutableLocationSeam::ScopedOverride useExecutable{executable};
  platform::RecordingDesktop desktop;
  platform::DesktopSeam::ScopedOverride useDesktop{desktop};
  ui::HeadlessBackend backend;
  ui::BackendSeam::ScopedOverride useBackend{backend};
  cad::RecordingMessageFilterRegistry filters;
  cad::MessageFilterRegistrySeam::ScopedOverride useFilters{filters};
  cad::InProcessRunningObjects running;
  cad::RunningObjectsSeam::ScopedOverride useRunning{running};
  cad->RegisterIn(running);
  simcad::InstalledScreen screen;
  screen.Show(cad->ActiveDocument());

  std::string written;
  {
    RectiqApplication rectiq;
    MainWindow& form = rectiq.MainForm();
    TargetProgID = options.progId;
    auto setOption = [&](ui::CheckBox& box, bool on) {
      if (box.Checked() != on) backend.Click(box);
    };
    setOption(form.CheckBox3, options.capture);
    setOption(form.CheckBox1, options.outline);
    setOption(form.CheckBox2, options.bicubic);

    out << "Select and correct (" << (options.capture ? "screen capture" : "image file")
        << (options.bicubic ? ", bicubic" : ", nearest pixel")
        << (options.outline ? ", outline" : "") << "):\n";
    backend.Click(form.Button6);
    out << "log list:\n";
    PrintLines(out, form.Memo1.Lines());
    out << "Edit1 (source size):   " << form.Edit1.Text() << '\n'
        << "Edit2 (result size):   " << form.Edit2.Text() << '\n'
        << "Edit3 (source image):  " << form.Edit3.Text() << '\n'
        << "Edit4 (output PNG):    " << form.Edit4.Text() << '\n';
    for (const auto& box : backend.MessageBoxes()) out << "message box: " << box.text << '\n';
    written = form.Edit4.Text();

    if (!written.empty() && fs::exists(platform::PathFromUtf8(written))) {
      out << "\nAttach the corrected image:\n";
      const auto& history = cad->ActiveDocument()->GetCommandLine().History();
      const std::size_t before = history.size();
      const std::size_t imagesBefore = drawing.Entities().size();
      backend.Click(form.Button7);
      for (std::size_t i = before; i < history.size(); ++i) {
        std::string line = history[i].line;
        for (char& c : line)
          if (c == '\r') c = ' ';
        out << "typed into the CAD command line: " << line << "\n  "
            << simcad::ToString(history[i].status);
        if (!history[i].message.empty()) out << ": " << history[i].message;
        out << '\n';
      }
      if (drawing.Entities().size() > imagesBefore) {
        out << "the drawing now holds the corrected image, attached at the picked point\n";
      }
    }
  }

  if (written.empty() || !fs::exists(platform::PathFromUtf8(written))) {
    err << "rectiq-cli: error: the demo wrote no corrected image\n";
    return 1;
  }
  out << "\nSource photo:    " << photoPath << '\n'
      << "Corrected image: " << written << '\n';
  return 0;
}

}  // namespace rectiq::app
