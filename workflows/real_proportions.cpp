#include "workflows/real_proportions.h"

#include <cmath>

#include "engine/corner_matching.h"
#include "platform/locale_format.h"
#include "platform/texts.h"
#include "workflows/drawing_to_pixel.h"
#include "workflows/request_steps.h"

namespace rectiq::workflows {

namespace {

// The mapping's own log lines are not wanted a second time on the capture route.
class NoLog final : public engine::LogList {
 public:
  void AppendLog(const std::string&) override {}
};

}  // namespace

std::string ProportionsLogLine(const engine::Proportions& p) {
  using engine::ProportionsBasis;
  using platform::FormatFixed3;
  using Key = platform::TextKey;
  const auto text = [](Key key) -> std::string { return platform::Text(key); };
  const std::string head = text(Key::kProportions) + FormatFixed3(p.widthOverHeight) + " (";
  const std::string typical =
      text(Key::kProportionsTypicalFocalLength) + FormatFixed3(p.focalLength) + " px, ";
  switch (p.basis) {
    case ProportionsBasis::kCameraModel:
      return head + text(Key::kProportionsCameraModel) + FormatFixed3(p.focalLength) + " px)";
    case ProportionsBasis::kParallelSides:
      return head + text(Key::kProportionsParallelSides);
    case ProportionsBasis::kOnePairParallel:
      return head + typical + text(Key::kProportionsOnePairParallel);
    case ProportionsBasis::kImaginaryFocalLength:
      return head + typical + text(Key::kProportionsNoFocalLength);
    case ProportionsBasis::kImplausibleFocalLength:
      return head + typical + text(Key::kProportionsFocalLengthOutOfRange);
    case ProportionsBasis::kNotConvex:
      return head + text(Key::kProportionsNotConvex);
  }
  return head + ")";
}

std::string RecordedFocalLogLine(const engine::Proportions& p,
                                 const platform::ExifFocalLength& recorded) {
  using platform::FormatFixed3;
  using Key = platform::TextKey;
  const auto text = [](Key key) -> std::string { return platform::Text(key); };
  const std::string what =
      text(Key::kRecordedFocal) +
      (recorded.source == platform::ExifFocalLength::Source::k35mmEquivalent
           ? text(Key::kRecorded35mm) + FormatFixed3(recorded.millimetres) + " mm"
           : FormatFixed3(recorded.millimetres) + text(Key::kRecordedFocalPlane)) +
      " = " + FormatFixed3(recorded.pixels) + " px, ";
  switch (p.recordedFocal) {
    case engine::RecordedFocal::kUsed:
      return what + text(Key::kRecordedUsed);
    case engine::RecordedFocal::kContradicted:
      return what + text(Key::kRecordedContradicted);
    case engine::RecordedFocal::kImplausible:
      return what + text(Key::kRecordedImplausible);
    case engine::RecordedFocal::kUnconfirmed:
      return what + text(Key::kRecordedUnconfirmed);
    case engine::RecordedFocal::kNone:
      break;
  }
  return what + text(Key::kRecordedNotNeeded);
}

engine::OutputExtent RealProportionsExtent(
    const engine::SubPixelQuad& imageCorners, std::int32_t imageWidth, std::int32_t imageHeight,
    const engine::PixelQuad& warpQuad, std::int32_t warpWidth, std::int32_t warpHeight,
    engine::LogList& log, const std::optional<platform::ExifFocalLength>& recorded) {
  engine::Proportions p = engine::EstimateSubPixelProportions(imageCorners, imageWidth, imageHeight,
                                                              recorded ? recorded->pixels : 0);
  // The warp may turn the outline otherwise in its own raster (a screen capture of a turned
  // image): the proportions go by the polyline's sides.
  p.widthOverHeight = engine::OutputAspect(warpQuad, warpWidth, warpHeight, p.sideRatio);
  log.AppendLog(ProportionsLogLine(p));
  if (recorded) log.AppendLog(RecordedFocalLogLine(p, *recorded));
  return engine::ProportionalExtent(
      engine::MatchRasterCorners(warpQuad, warpWidth, warpHeight).corners, p.widthOverHeight);
}

engine::PixelQuad PolylineInImagePixels(std::span<const double> vertices,
                                        const cad::PickResult& image) {
  const Point3 corner = PointFromVariant(image.BoxMin, "BoxMin");
  const Point3 centre = BoxCentre(corner, PointFromVariant(image.BoxMax, "BoxMax"));
  // Into the image's own frame: turned back about the insertion point, where the unturned box
  // has its lower-left corner.
  const TDblAry turned = TurnedAbout(vertices, corner, -image.ImageRotation);
  NoLog noLog;
  return MapPolylineToPixels(turned, centre, image.DrawingWidth, image.DrawingHeight,
                             image.PixelHeight, noLog)
      .quad;
}

}  // namespace rectiq::workflows
