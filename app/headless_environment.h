#pragma once
// The tool without a desktop, as the demo and the tests run it.

#include <string>
#include <utility>

#include "cad/message_filter.h"
#include "cad/running_objects.h"
#include "platform/desktop.h"
#include "platform/executable_path.h"
#include "ui/headless_backend.h"

namespace rectiq::app {

// While it lives: the tool's files are beside `executablePath`, its windows are the headless
// backend's, the desktop (a 1920 x 1080 screen) records what is asked of it, the OLE message
// filter is kept in memory and CAD applications are found in this process. Everything the
// tool does inside goes before this does.
class HeadlessEnvironment {
 public:
  explicit HeadlessEnvironment(std::string executablePath)
      : executable(std::move(executablePath)) {}
  HeadlessEnvironment(const HeadlessEnvironment&) = delete;
  HeadlessEnvironment& operator=(const HeadlessEnvironment&) = delete;

  platform::FixedExecutableLocation executable;
  platform::RecordingDesktop desktop{{1920, 1080}};
  ui::HeadlessBackend backend;
  cad::RecordingMessageFilterRegistry filters;
  cad::InProcessRunningObjects running;

 private:
  platform::ExecutableLocationSeam::ScopedOverride useExecutable_{executable};
  platform::DesktopSeam::ScopedOverride useDesktop_{desktop};
  ui::BackendSeam::ScopedOverride useBackend_{backend};
  cad::MessageFilterRegistrySeam::ScopedOverride useFilters_{filters};
  cad::RunningObjectsSeam::ScopedOverride useRunning_{running};
};

}  // namespace rectiq::app
