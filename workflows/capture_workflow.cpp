#include "workflows/capture_workflow.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "cad/cad_commands.h"
#include "cad/cad_connection.h"
#include "cad/dispatch.h"
#include "cad/entity_picking.h"
#include "platform/clock.h"
#include "platform/executable_path.h"
#include "platform/file_error.h"
#include "platform/image_codec.h"
#include "platform/read_file.h"
#include "platform/screen.h"
#include "platform/trace.h"
#include "platform/utf8_path.h"
#include "workflows/correction_pipeline.h"
#include "workflows/drawing_to_pixel.h"
#include "workflows/request_steps.h"
#include "workflows/view_placement.h"
#include "workflows/view_to_screen.h"
#include "workflows/window_pixels.h"
#include "workflows/workflow_error.h"

namespace rectiq::workflows {

namespace {

constexpr int kCaptureOutlinePenWidth = 3;
constexpr int kExportPauseMs = 500;

void DeleteFile(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(platform::PathFromUtf8(path), error);
  if (error) {
    // A stale export left in place would be taken for the new one.
    throw platform::FileError("cannot delete " + path + ": " + error.message());
  }
}

// FILEDIA is the user's setting: the export switches the file dialogs off for its command and
// puts back the value it found, also when the export command fails or putting it back fails once
// (best effort then). Found off already: nothing to switch and nothing to put back.
class FileDialogsOff {
 public:
  explicit FileDialogsOff(cad::DispatchPtr document)
      : document_(std::move(document)),
        found_(document_->Call("GetVariable", {cad::Variant("FILEDIA")}).AsInt()),
        restored_(found_ == 0) {
    if (!restored_) Set(0);
  }
  ~FileDialogsOff() {
    if (restored_) return;
    try {
      Set(found_);
    } catch (const std::exception& error) {
      // The request is failing already.
      platform::ReportSwallowed("FileDialogsOff: FILEDIA not put back", error);
    }
  }
  FileDialogsOff(const FileDialogsOff&) = delete;
  FileDialogsOff& operator=(const FileDialogsOff&) = delete;

  void Restore() {
    if (restored_) return;
    Set(found_);
    restored_ = true;
  }

 private:
  void Set(std::int32_t value) {
    document_->Call("SetVariable", {cad::Variant("FILEDIA"), cad::Variant(value)});
  }

  cad::DispatchPtr document_;
  std::int32_t found_;
  bool restored_;
};

// Has the CAD application write its view as a bitmap file beside the executable and crops the
// capture rectangle out of it. Nothing when no file came.
std::optional<engine::Raster> ExportedView(const cad::Variant& document,
                                           const CaptureLayout& layout) {
  const std::string exportPath = platform::ExecutablePathWithExtension(".bmp");
  const std::string command = BitmapExportCommand(exportPath);
  if (platform::IsRegularFile(exportPath)) DeleteFile(exportPath);
  {
    FileDialogsOff fileDialogs(document.AsDispatch());
    cad::TypeCommandLine(document, command);
    fileDialogs.Restore();
  }
  platform::CurrentClock().Sleep(kExportPauseMs);
  if (!platform::IsRegularFile(exportPath)) return std::nullopt;
  const engine::Raster view = LoadSourcePicture(exportPath);
  return CropRaster(view, layout.left, layout.top, layout.width(), layout.height());
}

void Correct(const cad::Target& target, const cad::Variant& application,
             const cad::Variant& document, CorrectionOutlets& window,
             const CorrectionOptions& options) {
  // The main window, always on top, stays out of sight from the picking until the drawing
  // window's pixels are taken, so that it is not copied with them: minimised, and hidden as well
  // before the zooms, whose pauses give the drawing window time to repaint where it lay (a
  // desktop without a window manager leaves a minimised window in place). The export route does
  // not copy the screen and has the window back at once.
  const cad::ProductRules& rules = target.Rules();
  const bool copiesWindow = rules.captureRoute == cad::CaptureRoute::kWindowCopy;
  const cad::PickResult pick = cad::PickImageAndPolyline(
      document, cad::PickRoute::CaptureRoute, window,
      copiesWindow ? cad::WindowAfterSelection::kKeepAway : cad::WindowAfterSelection::kRestore);
  if (!IsLightweightPolyline(pick.Polyline)) return;
  if (copiesWindow) window.HideMainWindow();

  // The polyline's box and vertices in the drawing.
  cad::Variant boxMin, boxMax;
  pick.Polyline.AsDispatch()->Call("GetBoundingBox",
                                   {cad::Argument::ByRef(boxMin), cad::Argument::ByRef(boxMax)});
  const ZoomBox box =
      ZoomBoxFromBounds(PointFromVariant(boxMin, "minimum"), PointFromVariant(boxMax, "maximum"));
  const TDblAry vertices = ReadCoordinates(pick.Polyline);
  if (vertices.size() != kTrapezoidCoordinates) {
    // Over the main window, not in its place while it is out of sight.
    window.RestoreMainWindow();
    window.ShowMessage(kVertexCountMessage);
    return;
  }

  // Zoom to the polyline, then again with a margin of about 32 pixels of the first view.
  const QuadSize size = EstimateQuadSize(vertices);
  ZoomToBox(application, document, box, rules);
  ViewGeometry view = ReadViewGeometry(document);
  ComputeViewScale(view);
  const ZoomBox expanded = ExpandZoomBox(box, MarginUnits(view.UnitsPerPixel));
  ZoomToBox(application, document, expanded, rules);
  view = ReadViewGeometry(document);
  ComputeViewScale(view);
  if (view.sw <= 0 || view.sh <= 0) return;
  const auto refuse = [&window](const std::string& message) {
    window.RestoreMainWindow();
    window.ShowMessage(message);
  };
  if (const std::optional<std::string> refusal = PlaceViewInWorld(document, view)) {
    return refuse(*refusal);
  }

  // Declared before the rasters, so that they are freed first and the device context is given
  // back to the drawing window last, on every path.
  const std::int64_t windowHandle = document.AsDispatch()->Get("HWND").AsInt64();
  platform::Screen& screen = platform::CurrentScreen();
  const std::unique_ptr<platform::WindowCanvas> canvas = screen.GetWindowCanvas(windowHandle);
  if (const std::optional<std::string> refusal = PlaceViewInWindow(document, *canvas, view)) {
    return refuse(*refusal);
  }
  engine::Raster source;
  const CaptureLayout layout = ComputeCaptureLayout(expanded, view, vertices, size);
  source.Resize(layout.width(), layout.height());

  if (copiesWindow) {
    if (!CopyWindowPixels(screen, *canvas, layout, source)) return refuse(kNothingDrawnMessage);
    window.RestoreMainWindow();
  } else {
    std::optional<engine::Raster> cropped = ExportedView(document, layout);
    if (!cropped) return;  // no export came: nothing to show, no message
    source = std::move(*cropped);
  }

  window.ShowSourceSize(SizeText(source));
  CorrectionRequest request;
  request.options = options;
  request.source = &source;
  request.quad = layout.quad;
  request.outlinePenWidth = kCaptureOutlinePenWidth;
  request.extent = {layout.outW, layout.outH};
  if (pick.ImageFound) {
    request.photo =
        PhotoElsewhere{PolylineInImagePixels(vertices, pick), pick.PixelWidth, pick.PixelHeight};
  } else {
    request.photo = NoPhoto{};
  }
  const CorrectionResult result = CorrectInWindow(request, window);
  SaveCorrectedPicture(result.corrected, window);
}

}  // namespace

std::string BitmapExportCommand(const std::string& path) {
  for (const char c : path) {
    if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      throw WorkflowError("the export file's path cannot be typed as one argument: " + path);
    }
  }
  // The command (its global, built-in form), the file name in quotes, and two returns: one ends
  // the file name, the other accepts the whole view as what to export.
  return "_.BMPOUT\r\"" + path + "\"\r\r";
}

engine::Raster CropRaster(const engine::Raster& picture, int left, int top, int width, int height) {
  engine::Raster crop(width, height);
  const int x0 = std::max(left, 0);
  const int y0 = std::max(top, 0);
  const int x1 = std::min<std::int64_t>(std::int64_t(left) + width, picture.Width());
  const int y1 = std::min<std::int64_t>(std::int64_t(top) + height, picture.Height());
  for (int y = y0; y < y1; ++y) {
    if (x1 > x0) {
      std::memcpy(crop.Pixel(x0 - left, y - top), picture.Pixel(x0, y), std::size_t(x1 - x0) * 3);
    }
  }
  return crop;
}

void UseCapture(const cad::Target& target, CorrectionOutlets& window,
                const CorrectionOptions& options) {
  RunCorrectionRequest(target, window,
                       [&](const cad::Variant& application, const cad::Variant& document) {
                         Correct(target, application, document, window, options);
                       });
}

}  // namespace rectiq::workflows
