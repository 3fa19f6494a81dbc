#include "workflows/image_file_workflow.h"

#include <exception>
#include <memory>
#include <optional>

#include "cad/automation_error.h"
#include "cad/cad_connection.h"
#include "cad/dispatch.h"
#include "cad/entity_picking.h"
#include "engine/outline.h"
#include "engine/raster.h"
#include "platform/exif_orientation.h"
#include "platform/file_error.h"
#include "platform/image_codec.h"
#include "platform/read_file.h"
#include "platform/trace.h"
#include "workflows/correction_pipeline.h"
#include "workflows/drawing_to_pixel.h"
#include "workflows/image_location.h"
#include "workflows/request_steps.h"

namespace rectiq::workflows {

namespace {

constexpr platform::Text kTurnedHereLine{platform::TextKey::kPolylineTurnedHere};

// The polyline turned about the image's box centre into the image's own frame, for reading its
// vertices there. Once the first turn has happened the polyline is turned back on every path:
// when a CAD call fails before TurnBack has turned it, the destructor turns it back (best
// effort), so that a request that failed does not leave the user's drawing changed.
class TemporaryTurn {
 public:
  TemporaryTurn(cad::DispatchPtr polyline, const Point3& base, double angle)
      : polyline_(std::move(polyline)), base_(base), angle_(angle) {}
  ~TemporaryTurn() {
    if (!turned_) return;
    try {
      Rotate(angle_);
      polyline_->Call("Update");
    } catch (const std::exception& error) {
      // The request is failing already; what the CAD application says now changes nothing.
      platform::ReportSwallowed("TemporaryTurn: turning the polyline back", error);
    }
  }
  TemporaryTurn(const TemporaryTurn&) = delete;
  TemporaryTurn& operator=(const TemporaryTurn&) = delete;

  // Turns the polyline by minus the angle. A failure after the polyline has turned (its Update)
  // leaves the turn back to the destructor.
  void TurnAway() {
    Rotate(-angle_);
    turned_ = true;
    polyline_->Call("Update");
  }
  bool Turned() const { return turned_; }
  void TurnBack() {
    Rotate(angle_);
    turned_ = false;
    polyline_->Call("Update");
  }

 private:
  void Rotate(double angle) {
    cad::Variant base = cad::Variant::Point(base_.x, base_.y, base_.z);
    polyline_->Call("Rotate", {cad::Argument::ByRef(base), cad::Variant(angle)});
  }

  cad::DispatchPtr polyline_;
  Point3 base_;
  double angle_;
  bool turned_ = false;
};

// The polyline's vertices in the image's own frame. The CAD application turns the polyline and
// turns it back; where it refuses to (a polyline on a locked layer), the vertices are turned here
// the same way and the drawing is left alone.
TDblAry ReadInImageFrame(const cad::Variant& polyline, const Point3& centre, double angle,
                         cad::LogList& log) {
  TemporaryTurn turn(polyline.AsDispatch(), centre, angle);
  try {
    turn.TurnAway();
  } catch (const cad::AutomationError& error) {
    if (turn.Turned()) throw;
    platform::ReportSwallowed("ReadInImageFrame: polyline not turned, its vertices turned here",
                              error);
    TDblAry vertices = TurnedAbout(ReadCoordinates(polyline), centre, -angle);
    log.AppendLog(kTurnedHereLine);
    return vertices;
  }
  TDblAry vertices = ReadCoordinates(polyline);
  turn.TurnBack();
  return vertices;
}

// The EXIF orientation of a JPEG file; as stored for any other file, or one whose head cannot
// be read again.
int FileOrientation(const std::string& file) {
  if (platform::SourceFormatOf(file) != platform::SourceFormat::kJpeg) {
    return platform::kOrientationAsStored;
  }
  try {
    return platform::JpegFileExifOrientation(file);
  } catch (const platform::FileError& error) {
    platform::ReportSwallowed("FileOrientation: taken as stored", error);
    return platform::kOrientationAsStored;
  }
}

// The focal length a JPEG file records, for its picture of width x height; nothing for any
// other file, or one whose head cannot be read again.
std::optional<platform::ExifFocalLength> RecordedFocalLength(const std::string& file, int width,
                                                             int height) {
  if (platform::SourceFormatOf(file) != platform::SourceFormat::kJpeg) return std::nullopt;
  try {
    return platform::JpegFileExifFocalLength(file, width, height);
  } catch (const platform::FileError& error) {
    platform::ReportSwallowed("RecordedFocalLength: none", error);
    return std::nullopt;
  }
}

// The picture as the CAD application shows it, whose pixel size the mapping went by, read from
// `loading`. Pixels as stored where the sizes agree: they go on arriving while the warp runs. A
// photograph whose stored size is the reported one transposed was turned by the application as
// its EXIF orientation says: it is turned so here too, once whole (`turned`). Any other size is
// not the picture in the drawing (a file replaced since it was attached): the trapezoid would map
// to the wrong pixels, so the request stops with both sizes named (a file that cannot be decoded
// says that first).
engine::Raster& AsShownInTheDrawing(platform::SourceLoading& loading, engine::Raster& turned,
                                    const std::string& file, const cad::PickResult& pick,
                                    cad::LogList& log) {
  engine::Raster& picture = loading.Picture();
  const int w = picture.Width();
  const int h = picture.Height();
  if (w == pick.PixelWidth && h == pick.PixelHeight) return picture;
  ReadingThePicture([&] { loading.Finish(); });
  if (w == pick.PixelHeight && h == pick.PixelWidth) {
    const int orientation = FileOrientation(file);
    if (platform::OrientationTransposes(orientation)) {
      log.AppendLog(kExifOrientationLog + std::to_string(orientation));
      turned = platform::OrientedRaster(picture, orientation);
      picture = engine::Raster();
      return turned;
    }
  }
  throw SourceUnreadable(
      kSizeMismatchMessage + platform::Text(platform::TextKey::kSizeInCad) +
      std::to_string(pick.PixelWidth) + " x " + std::to_string(pick.PixelHeight) +
      platform::Text(platform::TextKey::kSizeOfFile) + SizeText(picture) + " (" + file + ")");
}

void Correct(const cad::Variant& application, const cad::Variant& document,
             CorrectionOutlets& window, const CorrectionOptions& options) {
  const cad::PickResult pick =
      cad::PickImageAndPolyline(document, cad::PickRoute::FileRoute, window);
  if (!IsLightweightPolyline(pick.Polyline) || !pick.ImageFound) return;

  window.ClearImageViews();
  window.SetResultText("0 x 0");

  // The polyline read in the image's own frame: turned by minus the image's rotation about the
  // centre of the image's box, read, turned back.
  const Point3 centre =
      BoxCentre(PointFromVariant(pick.BoxMin, "BoxMin"), PointFromVariant(pick.BoxMax, "BoxMax"));
  const TDblAry vertices = ReadInImageFrame(pick.Polyline, centre, pick.ImageRotation, window);
  if (vertices.size() != kTrapezoidCoordinates) {
    window.ShowMessage(kVertexCountMessage);
    return;
  }

  const PixelMapping mapping = MapPolylineToPixels(vertices, centre, pick.DrawingWidth,
                                                   pick.DrawingHeight, pick.PixelHeight, window);

  // Edit3 and the picking's log line keep the path as the drawing holds it; the file read is
  // named once when it is another text.
  const std::string imageFile = LocateImageFile(pick.ImagePath, application, document);
  if (imageFile != pick.ImagePath) window.AppendLog(kImageFileReadLog + imageFile);
  // The warp begins on the picture's upper rows while the lower ones are still being decoded.
  const std::unique_ptr<platform::SourceLoading> loading =
      ReadingThePicture([&] { return platform::StartLoadingSourceRaster(imageFile); });
  engine::Raster turned;
  engine::Raster& source = AsShownInTheDrawing(*loading, turned, imageFile, pick, window);

  CorrectionRequest request;
  request.options = options;
  request.source = &source;
  if (&source != &turned) request.loading = loading.get();
  request.quad = mapping.quad;
  request.outlinePenWidth = engine::OutlinePenWidth(source.Width());
  if (options.realProportions) {
    request.recordedFocal = RecordedFocalLength(imageFile, source.Width(), source.Height());
  }
  const CorrectionResult result =
      ReadingThePicture([&] { return CorrectInWindow(request, window); });

  SaveCorrectedPicture(result.corrected, window, imageFile);
}

}  // namespace

void UseImageFile(const cad::Target& target, CorrectionOutlets& window,
                  const CorrectionOptions& options) {
  RunCorrectionRequest(target, window,
                       [&](const cad::Variant& application, const cad::Variant& document) {
                         Correct(application, document, window, options);
                       });
}

}  // namespace rectiq::workflows
