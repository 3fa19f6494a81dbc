#include "app/cli/demo.h"

#include <chrono>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>

#include "app/cli/sample_photo.h"
#include "app/cli/sample_scene.h"
#include "app/headless_environment.h"
#include "app/settings_file.h"
#include "app/startup.h"
#include "platform/image_codec.h"
#include "platform/ini_file.h"
#include "platform/utf8_path.h"
#include "simcad/application.h"
#include "simcad/command_line.h"
#include "simcad/simulated_screen.h"
#include "ui/headless_backend.h"

namespace rectiq::app {

namespace {

namespace fs = std::filesystem;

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

void PrintLines(std::ostream& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out << "  " << line << '\n';
}

}  // namespace

int RunDemo(const DemoOptions& options, std::ostream& out, std::ostream& err) {
  // Absolute, so that the drawing names its photo by a path that does not depend on the
  // folder the demo runs in.
  const fs::path folder =
      options.dir.empty() ? NewDemoFolder() : fs::absolute(platform::PathFromUtf8(options.dir));
  fs::create_directories(folder);
  const std::string folderText = platform::Utf8FromPath(folder);
  out << "Demo folder: " << folderText << "\n\n";

  // The sample: a photograph of a printed sheet taken at an angle, inserted turned into the
  // drawing, with the trapezoid polyline traced over the sheet's outline.
  const SamplePhoto sample = MakeSamplePhoto(MakeSamplePattern());
  const std::string photoPath = platform::Utf8FromPath(folder / "sample-photo.png");
  platform::SaveCorrectedPng(sample.photo, photoPath);

  simcad::Scene scene = MakeSampleScene(sample, photoPath, options.progId, 1280, 800);
  scene.picks.push_back({simcad::Pick::Outcome::kPicked, {0, 1}});
  const auto cad = simcad::BuildApplication(scene);
  auto& drawing = cad->ActiveDocument()->GetDrawing();
  const simcad::Point insertion = scene.entities[0].insertion;
  // The user places the attached image: the attach command's PAUSE gets this point.
  simcad::CommandScript& typed = cad->ActiveDocument()->GetCommandLine().Script();
  typed.insertionPoints.push_back(simcad::Point{insertion.x + 400, insertion.y, 0});
  typed.attachBusyPolls = 3;

  // The tool's surroundings: its files in the demo folder, the simulated CAD application
  // running under its ProgID and showing its drawing window, no real desktop.
  HeadlessEnvironment headless{platform::Utf8FromPath(folder / "rectiq.exe")};
  std::optional<platform::FixedLanguage> language;
  std::optional<platform::LanguageSeam::ScopedOverride> useLanguage;
  if (options.language) useLanguage.emplace(language.emplace(*options.language));
  ui::HeadlessBackend& backend = headless.backend;
  cad->RegisterIn(headless.running);
  simcad::InstalledScreen screen;
  screen.Show(cad->ActiveDocument());

  if (options.trace) {
    // As a user switches it on: the key in the settings file, read at start-up.
    platform::IniFile settings(SettingsFilePath());
    settings.WriteBool("Rectiq", "Trace", true);
    settings.UpdateFile();
  }

  std::string written;
  {
    RectiqApplication rectiq;
    MainWindow& form = rectiq.MainForm();
    form.SetTarget(cad::Target(options.progId, form.CurrentTarget().Name()));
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
        // Returns as spaces, and the cancels that begin every typed line shown as keys.
        std::string line;
        for (const char c : history[i].line) {
          line += c == '\r'     ? std::string(" ")
                  : c == '\x1B' ? std::string("<Esc>")
                                : std::string(1, c);
        }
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
  out << "\nSource photo:    " << photoPath << '\n' << "Corrected image: " << written << '\n';
  if (options.trace) out << "Trace:           " << TraceFilePath(SettingsFilePath()) << '\n';
  return 0;
}

}  // namespace rectiq::app
