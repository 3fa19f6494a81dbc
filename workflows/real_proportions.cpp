#include "workflows/real_proportions.h"

#include <cmath>

#include "engine/corner_matching.h"
#include "platform/locale_format.h"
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
  const std::string head = "実際の縦横比= " + FormatFixed3(p.widthOverHeight) + " (";
  const std::string typical = "代替: 標準の焦点距離= " + FormatFixed3(p.focalLength) + " px, ";
  switch (p.basis) {
    case ProportionsBasis::kCameraModel:
      return head + "カメラモデル, 焦点距離= " + FormatFixed3(p.focalLength) + " px)";
    case ProportionsBasis::kParallelSides:
      return head + "向かい合う辺が平行, 台形の歪みなし)";
    case ProportionsBasis::kOnePairParallel:
      return head + typical + "一組の辺が平行で焦点距離が決まらない)";
    case ProportionsBasis::kImaginaryFocalLength:
      return head + typical + "焦点距離が求まらない, 切り抜いた写真?)";
    case ProportionsBasis::kImplausibleFocalLength:
      return head + typical + "求めた焦点距離が範囲外)";
    case ProportionsBasis::kNotConvex:
      return head + "代替: 既定の規則, 凸四角形でない)";
  }
  return head + ")";
}

std::string RecordedFocalLogLine(const engine::Proportions& p,
                                 const platform::ExifFocalLength& recorded) {
  using platform::FormatFixed3;
  const std::string what = "EXIF の焦点距離: " +
                           (recorded.source == platform::ExifFocalLength::Source::k35mmEquivalent
                                ? "35 mm 換算 " + FormatFixed3(recorded.millimetres) + " mm"
                                : FormatFixed3(recorded.millimetres) + " mm (焦点面の解像度から)") +
                           " = " + FormatFixed3(recorded.pixels) + " px, ";
  switch (p.recordedFocal) {
    case engine::RecordedFocal::kUsed:
      return what + "使用";
    case engine::RecordedFocal::kContradicted:
      return what + "輪郭と合わないため不使用 (切り抜き・縮小した写真?)";
    case engine::RecordedFocal::kImplausible:
      return what + "画像の大きさに合わないため不使用";
    case engine::RecordedFocal::kUnconfirmed:
      return what + "輪郭から確かめられないため不使用";
    case engine::RecordedFocal::kNone:
      break;
  }
  return what + "不要 (台形の歪みなし)";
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
