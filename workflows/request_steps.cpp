#include "workflows/request_steps.h"

#include <exception>
#include <vector>

#include "cad/automation_error.h"
#include "cad/cad_connection.h"
#include "cad/dispatch.h"
#include "platform/file_error.h"
#include "platform/image_codec.h"
#include "platform/read_file.h"
#include "platform/trace.h"
#include "workflows/correction_text.h"
#include "workflows/output_file.h"

namespace rectiq::workflows {

RestoreMainWindowOnExit::~RestoreMainWindowOnExit() {
  // Also after a failure: a window left minimised would hide the tool from the user.
  try {
    window_.RestoreMainWindow();
  } catch (const std::exception& error) {
    platform::ReportSwallowed("RestoreMainWindowOnExit: the window stays as it is", error);
  }
}

engine::Raster LoadSourcePicture(const std::string& path) {
  return ReadingThePicture([&] { return platform::LoadSourceRaster(path); });
}

Point3 PointFromVariant(const cad::Variant& point, const char* what) {
  const std::vector<double> xyz = point.AsDoubles();
  if (xyz.size() < 3) {
    throw cad::AutomationError("", cad::hresult::kTypeMismatch,
                               std::string(what) + " is not a point of three numbers");
  }
  return {xyz[0], xyz[1], xyz[2]};
}

bool IsLightweightPolyline(const cad::Variant& polyline) {
  return !polyline.IsEmpty() &&
         polyline.AsDispatch()->Get("EntityName").AsString() == "AcDbPolyline";
}

TDblAry ReadCoordinates(const cad::Variant& polyline) {
  return polyline.AsDispatch()->Get("Coordinates").AsDoubles();
}

std::string SizeText(const engine::Raster& raster) {
  return std::to_string(raster.Width()) + " x " + std::to_string(raster.Height());
}

CorrectionResult CorrectInWindow(const CorrectionRequest& request, CorrectionOutlets& window) {
  CorrectionProgress progress;
  progress.event = [&window](const CorrectionEvent& event) {
    for (const std::string& line : EventLines(event, TextStyle::kLogList)) window.AppendLog(line);
  };
  progress.sourceReady = [&window](const engine::Raster& source) { window.ShowSource(source); };
  progress.rows = [&window](int done, int rows) {
    window.SetResultText(ProgressText(done, rows));
    window.PumpMessages();
  };
  CorrectionResult result = RunCorrection(request, progress);
  window.SetResultText(SizeText(result.corrected));
  window.ShowCorrected(result.corrected);
  window.PumpMessages();
  return result;
}

void SaveCorrectedPicture(const engine::Raster& corrected, CorrectionOutlets& window,
                          const std::string& sourceFile) {
  const std::string path = MakeOutputPath();
  // A picture corrected again within the second its own file was made would replace it.
  if (!sourceFile.empty() && platform::IsSameFile(sourceFile, path)) {
    throw platform::FileError("cannot write " + path + ": it is the source image");
  }
  platform::SaveCorrectedPng(corrected, path);
  window.ShowOutputPath(path);
}

void RunCorrectionRequest(const cad::Target& target, CorrectionOutlets& window,
                          const std::function<void(const cad::Variant& application,
                                                   const cad::Variant& document)>& correct) {
  window.ShowSourcePath("");
  window.ClearLog();

  cad::Variant application;
  cad::ConnectionFailure failure = cad::ConnectionFailure::kNone;
  if (!cad::GetTargetCAD(target, application, true, &failure)) {
    cad::ReportConnectionFailure(target, failure, window, window);
    return;
  }

  window.MinimizeMainWindow();
  const RestoreMainWindowOnExit restore(window);
  cad::Variant document;
  try {
    document = cad::GetActiveDocument(target, *application.AsDispatch(), window);
  } catch (const std::exception& error) {
    // No drawing open, or the CAD application refused: the one failure the user is told of,
    // with the text the application's default error handling would show (or what kind of
    // application it is, when it has no documents at all), and the window back.
    platform::ReportSwallowed("RunCorrectionRequest: no active document, the request ends", error);
    window.RestoreMainWindow();
    window.ShowMessage(
        cad::ClassifyConnectionFailure(error) == cad::ConnectionFailure::kNotCompatible
            ? cad::ConnectionFailureLine(target, cad::ConnectionFailure::kNotCompatible)
            : std::string(error.what()));
    return;
  }

  try {
    correct(application, document);
  } catch (const SourceUnreadable& e) {
    // A file the user can look at and mend: said, unlike a CAD conversation that broke off.
    window.RestoreMainWindow();
    window.ShowMessage(e.what());
  } catch (const std::exception& error) {
    // Any failing CAD call, file, bitmap or PNG operation, or floating-point fault, ends the
    // request silently.
    platform::ReportSwallowed("RunCorrectionRequest: the request ends", error);
  }
}

}  // namespace rectiq::workflows
