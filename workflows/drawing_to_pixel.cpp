#include "workflows/drawing_to_pixel.h"

#include <cmath>
#include <string>

#include "engine/checked_float.h"
#include "platform/locale_format.h"
#include "platform/texts.h"
#include "workflows/checked_double.h"
#include "workflows/request_steps.h"
#include "workflows/workflow_error.h"

namespace rectiq::workflows {

namespace {

// x rounded to the nearest multiple of 0.0001, halves to the even neighbour. In extended
// precision x * 10000 is exact (a 53-bit mantissa times 625 needs at most 63 bits, times 16 is
// a shift), so the tie test sees the true product: 0.03125 rounds to 0.0312, a hair above a tie
// rounds up.
double RoundToFourDecimals(double x) {
  const engine::Extended product = engine::Extended(x) * 10000;
  return double(std::nearbyint(product)) / 10000;
}

std::string CoordinatePair(double x, double y) {
  return platform::FormatFixed3(x) + "," + platform::FormatFixed3(y);
}

}  // namespace

Point3 BoxCentre(const Point3& boxMin, const Point3& boxMax) {
  // The rounded sum keeps the centre of an image whose box the CAD application reports with
  // noise in the last digits at the same place for both turns of the polyline.
  return {RoundToFourDecimals(boxMin.x + boxMax.x) / 2,
          RoundToFourDecimals(boxMin.y + boxMax.y) / 2, boxMin.z};
}

TDblAry TurnedAbout(std::span<const double> vertices, const Point3& base, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  TDblAry turned(vertices.begin(), vertices.end());
  for (std::size_t i = 0; i + 1 < turned.size(); i += 2) {
    const double dx = vertices[i] - base.x;
    const double dy = vertices[i + 1] - base.y;
    turned[i] = base.x + dx * c - dy * s;
    turned[i + 1] = base.y + dx * s + dy * c;
  }
  return turned;
}

PixelMapping MapPolylineToPixels(std::span<const double> vertices, const Point3& centre,
                                 double drawingWidth, double drawingHeight,
                                 std::int32_t pixelHeight, cad::LogList& log) {
  if (vertices.size() != kTrapezoidCoordinates) {
    throw WorkflowError("a trapezoid polyline has exactly four vertices");
  }
  PixelMapping m;
  for (int i = 0; i < 4; ++i) {
    log.AppendLog(platform::Text(platform::TextKey::kOutlineDrawingCoordinates) +
                  CoordinatePair(vertices[2 * i], vertices[2 * i + 1]));
  }

  m.imageOrigin = {centre.x - drawingWidth / 2, centre.y + drawingHeight / 2};
  for (int i = 0; i < 4; ++i) {
    // y grows downward from the image's top edge, as rows do.
    m.relative[i] = {vertices[2 * i] - m.imageOrigin.x, m.imageOrigin.y - vertices[2 * i + 1]};
    log.AppendLog(platform::Text(platform::TextKey::kOutlineCadCoordinates) +
                  CoordinatePair(m.relative[i].x, m.relative[i].y));
  }

  // The image's height alone fixes the scale; columns use it too, even when the image is
  // stretched differently across.
  m.bmpsc = CheckedDivide(drawingHeight, double(pixelHeight));
  log.AppendLog("bmpsc:=" + platform::FormatGeneral(m.bmpsc));

  for (int i = 0; i < 4; ++i) {
    // Only the row takes the absolute value: a vertex left of the image keeps its negative
    // column, one above its top edge comes out with a positive row.
    m.quad[i].x = engine::CheckedTrunc(CheckedDivide(m.relative[i].x, m.bmpsc));
    m.quad[i].y = engine::CheckedTrunc(std::fabs(CheckedDivide(m.relative[i].y, m.bmpsc)));
  }
  for (const engine::PixelPoint& p : m.quad) {
    log.AppendLog(platform::Text(platform::TextKey::kOutlinePixelCoordinates) +
                  std::to_string(p.x) + "," + std::to_string(p.y));
  }
  return m;
}

namespace {

// The mapping's own log lines are not wanted a second time on the capture route.
class NoLog final : public cad::LogList {
 public:
  void AppendLog(const std::string&) override {}
};

}  // namespace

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
