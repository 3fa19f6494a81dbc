#include "app/startup.h"

#include "app/settings_file.h"

namespace rectiq::app {

namespace {

// The steps before the first window, in their order; run from the member initialisers so the
// windows are created after them.
ui::Application& Prepared(ui::Application& application) {
  application.Initialize();
  application.SetMainFormOnTaskBar(true);
  application.ApplyStyle(kVisualStyle);
  application.SetTitle(kApplicationTitle);
  return application;
}

}  // namespace

SettingsLanguage::SettingsLanguage() {
  if (const auto chosen = ReadLanguage(SettingsFilePath())) {
    language_.emplace(*chosen);
    use_.emplace(*language_);
  }
}

SettingsTrace::SettingsTrace() {
  const std::string settings = SettingsFilePath();
  if (!ReadTrace(settings)) return;
  file_.emplace(TraceFilePath(settings), OldTraceFilePath(settings));
  useFile_.emplace(*file_);
  objects_.emplace(cad::RunningObjectsSeam::Current());
  useObjects_.emplace(*objects_);
  platform::RecordTrace(platform::TraceKind::kStart,
                        std::string(kApplicationTitle) + ", settings file " + settings);
}

RectiqApplication::RectiqApplication()
    : mainForm_(Prepared(application_).CreateForm<MainWindow>()),
      targetCADForm_(application_.CreateForm<TargetCadDialog>()) {}

int RunRectiq() {
  RectiqApplication rectiq;
  rectiq.Run();
  return 0;
}

}  // namespace rectiq::app
