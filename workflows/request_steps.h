#pragma once
// Steps that both correction requests share.

#include <functional>
#include <stdexcept>
#include <string>

#include "cad/target_cad.h"
#include "cad/variant.h"
#include "engine/raster.h"
#include "platform/file_error.h"
#include "platform/image_codec.h"
#include "platform/texts.h"
#include "workflows/correction_pipeline.h"
#include "workflows/geometry.h"
#include "workflows/outlets.h"

namespace rectiq::workflows {

// Returns the main window to its normal state when the request ends, on every path.
class RestoreMainWindowOnExit {
 public:
  explicit RestoreMainWindowOnExit(cad::WindowState& window) : window_(window) {}
  ~RestoreMainWindowOnExit();
  RestoreMainWindowOnExit(const RestoreMainWindowOnExit&) = delete;
  RestoreMainWindowOnExit& operator=(const RestoreMainWindowOnExit&) = delete;

 private:
  cad::WindowState& window_;
};

// The frame both correction requests share: empty the source path field and the log list,
// attach to the `target` CAD application (nothing more when that fails), minimise the main
// window, take the active document (a failure there is shown in a message box with its text),
// then run `correct` inside the request's guard. A picture file that cannot be read
// (SourceUnreadable) is shown in a message box too; any other failure in it ends the request
// silently. The main window returns to normal on every path, before a message box is shown.
void RunCorrectionRequest(const cad::Target& target, CorrectionOutlets& window,
                          const std::function<void(const cad::Variant& application,
                                                   const cad::Variant& document)>& correct);

// Runs the correction with the main window watching: the log list gets each event's lines, the
// source view the source as the warp takes it, the result field the progress every ten rows
// (the window's messages run meanwhile), then the corrected size; the result view the picture.
CorrectionResult CorrectInWindow(const CorrectionRequest& request, CorrectionOutlets& window);

// Writes `corrected` as a new PNG file in the output folder and names it in the output path
// field, which names only a file that exists (the attach command takes its path from there).
// Refuses to write over `sourceFile`, the file the picture was read from, if any.
void SaveCorrectedPicture(const engine::Raster& corrected, CorrectionOutlets& window,
                          const std::string& sourceFile = {});

// A picture file the request cannot take its pixels from: refused by the decoders' policy,
// corrupt, missing or not a regular file, not found where the drawing says it is, or not the
// picture the drawing shows. what() is the line the message box shows.
class SourceUnreadable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The start of that line; the decoder's or the file system's own words follow it.
inline constexpr platform::Text kSourceUnreadableMessage{platform::TextKey::kSourceUnreadable};

// Runs `step`, a step that reads a picture file; the decoders' and the file system's errors
// become SourceUnreadable, with their own words after kSourceUnreadableMessage.
template <typename Step>
auto ReadingThePicture(Step&& step) -> decltype(step()) {
  try {
    return step();
  } catch (const platform::CodecError& e) {
    throw SourceUnreadable(kSourceUnreadableMessage + std::string(e.what()));
  } catch (const platform::FileError& e) {
    throw SourceUnreadable(kSourceUnreadableMessage + std::string(e.what()));
  }
}

// Decodes the picture file at `path` (platform::LoadSourceRaster). Throws SourceUnreadable when
// it cannot be read or decoded.
engine::Raster LoadSourcePicture(const std::string& path);

// A point the CAD application handed back (an array of x, y and z). Throws AutomationError for
// anything else.
Point3 PointFromVariant(const cad::Variant& point, const char* what);

// True when the picking kept a polyline that still reads "AcDbPolyline".
bool IsLightweightPolyline(const cad::Variant& polyline);

// The polyline's Coordinates as doubles.
TDblAry ReadCoordinates(const cad::Variant& polyline);

// "852 x 639": a raster's width and height as the status fields show them.
std::string SizeText(const engine::Raster& raster);

}  // namespace rectiq::workflows
