#pragma once
// Start-up and exit of the tool, the same for the Windows program and the headless demo.

#include "app/main_window.h"
#include "app/target_cad_dialog.h"
#include "ui/application.h"

namespace rectiq::app {

inline constexpr const char* kVisualStyle = "Windows10 Dark";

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
  MainWindow& mainForm_;
  TargetCadDialog& targetCADForm_;
};

// The whole run: start-up, message loop, exit. Returns the process's exit status.
int RunRectiq();

}  // namespace rectiq::app
