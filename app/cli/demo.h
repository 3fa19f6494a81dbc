#pragma once
// The whole tool, headless, against the simulated CAD application and a built-in sample
// drawing: what `rectiq-cli demo` runs.

#include <iosfwd>
#include <optional>
#include <string>

#include "platform/language.h"

namespace rectiq::app {

struct DemoOptions {
  bool capture = false;  // the screen-capture route instead of the image file
  bool bicubic = false;
  bool outline = true;
  std::string dir;  // empty: a new folder in the system's temporary folder
  // The simulated product; its ProgID decides the capture route (window copy, or bitmap export
  // for AutoCAD-like products).
  std::string progId = "BricscadApp.AcadApplication";
  // The language of the log and the messages; none: the display language (Japanese on Linux).
  std::optional<platform::Language> language;
  // Trace=1 in the demo folder's settings file: the run leaves rectiq-trace.log there.
  bool trace = false;
};

// Builds the sample scene, runs select-and-correct and then the attach command through the main
// window, and prints the log list, the status fields and what was typed into the CAD
// application. Returns the exit status (0 when a corrected PNG was written).
int RunDemo(const DemoOptions& options, std::ostream& out, std::ostream& err);

}  // namespace rectiq::app
