#pragma once
// Start-up and exit of the tool, the same for the Windows program and the headless demo.

#include <optional>

#include "app/main_window.h"
#include "app/target_cad_dialog.h"
#include "cad/traced_running_objects.h"
#include "platform/language.h"
#include "platform/trace.h"
#include "ui/application.h"

namespace rectiq::app {

inline constexpr const char* kVisualStyle = "Windows10 Dark";

// While it lives, the language the settings file names is the run's language; without one the
// display language goes on choosing.
class SettingsLanguage {
 public:
  SettingsLanguage();

 private:
  std::optional<platform::FixedLanguage> language_;
  std::optional<platform::LanguageSeam::ScopedOverride> use_;
};

// While it lives, and when the settings file asks for it (Trace=1), the run is traced into the
// trace file beside the settings file, automation calls included; otherwise nothing changes.
class SettingsTrace {
 public:
  SettingsTrace();

 private:
  std::optional<platform::TraceFile> file_;
  std::optional<platform::TraceSeam::ScopedOverride> useFile_;
  std::optional<cad::TracedRunningObjects> objects_;
  std::optional<cad::RunningObjectsSeam::ScopedOverride> useObjects_;
};

// The running tool. Building it performs the start-up up to the message loop: initialise the
// application (on Windows the user-interface thread becomes a single-threaded COM apartment),
// make the main window the taskbar entry, apply the dark style, set the title, create the main
// window (FormCreate) and then the hidden target CAD dialog. Destroying it destroys both windows,
// the dialog first; the main window's FormDestroy saves the settings.
class RectiqApplication {
 public:
  RectiqApplication();
  ~RectiqApplication() = default;
  RectiqApplication(const RectiqApplication&) = delete;
  RectiqApplication& operator=(const RectiqApplication&) = delete;

  // Shows the main window and runs the message loop until it closes (the headless backend
  // returns at once).
  void Run() { application_.Run(); }

  MainWindow& MainForm() { return mainForm_; }
  TargetCadDialog& TargetCADDialog() { return targetCADForm_; }

 private:
  ui::Application application_;
  SettingsLanguage language_;  // before the windows: their texts are in it
  SettingsTrace trace_;
  MainWindow& mainForm_;
  TargetCadDialog& targetCADForm_;
};

// The whole run: start-up, message loop, exit. Returns the process's exit status.
int RunRectiq();

}  // namespace rectiq::app
