#include "workflows/view_to_screen.h"

#include <cmath>
#include <vector>

#include "cad/automation_error.h"
#include "cad/cad_commands.h"
#include "cad/dispatch.h"
#include "cad/product_rules.h"
#include "engine/checked_float.h"
#include "engine/size_estimate.h"
#include "platform/clock.h"
#include "platform/locale_format.h"
#include "workflows/checked_double.h"
#include "workflows/workflow_error.h"

namespace rectiq::workflows {

namespace {

constexpr int kZoomWindowPauseMs = 100;
constexpr int kZoomCommandPauseMs = 500;

engine::Extended SideLength(std::span<const double> v, int a, int b) {
  const engine::Extended dx = engine::Extended(v[2 * b]) - v[2 * a];
  const engine::Extended dy = engine::Extended(v[2 * b + 1]) - v[2 * a + 1];
  return std::sqrt(dx * dx + dy * dy);
}

cad::Variant PointVariant(const Point3& p) {
  return cad::Variant::Point(p.x, p.y, p.z);
}

// The first `count` numbers of a system variable that should hold at least that many.
std::vector<double> Numbers(const cad::Variant& value, const char* name, std::size_t count) {
  std::vector<double> numbers = value.AsDoubles();
  if (numbers.size() < count) {
    throw cad::AutomationError("GetVariable", cad::hresult::kTypeMismatch,
                               std::string(name) + " holds too few numbers");
  }
  numbers.resize(count);
  return numbers;
}

}  // namespace

QuadSize EstimateQuadSize(std::span<const double> vertices) {
  if (vertices.size() != kTrapezoidCoordinates) {
    throw WorkflowError("a trapezoid polyline has exactly four vertices");
  }
  // V0V1 and V2V3 are the top and bottom, V0V3 and V1V2 the left and right: the same estimate,
  // with the same crossed pairing, as the warp makes on pixel corners.
  const engine::RectSize size =
      engine::EstimateRectSize(SideLength(vertices, 0, 1), SideLength(vertices, 2, 3),
                               SideLength(vertices, 0, 3), SideLength(vertices, 1, 2));
  return {double(size.width), double(size.height)};
}

ZoomBox ZoomBoxFromBounds(const Point3& minimum, const Point3& maximum) {
  return {{minimum.x, maximum.y, minimum.z}, {maximum.x, minimum.y, maximum.z}};
}

double MarginUnits(double unitsPerPixel) {
  // A whole number of drawing units: 0 whenever the margin would be half a unit or less.
  return std::nearbyint(CheckedFinite(CaptureMarginPixels * unitsPerPixel));
}

ZoomBox ExpandZoomBox(const ZoomBox& box, double margin) {
  return {{box.UpperLeft.x - margin, box.UpperLeft.y + margin, box.UpperLeft.z},
          {box.LowerRight.x + margin, box.LowerRight.y - margin, box.LowerRight.z}};
}

void ComputeViewScale(ViewGeometry& view) {
  // In this order, as the view reports it: the height gives the width through the window's
  // aspect, the width gives the scale.
  view.ViewWidth = CheckedDivide(view.ViewSize, double(view.sh)) * view.sw;
  view.UnitsPerPixel = CheckedDivide(view.ViewWidth, double(view.sw));
}

CaptureLayout ComputeCaptureLayout(const ZoomBox& expanded, const ViewGeometry& view,
                                   std::span<const double> vertices, const QuadSize& size) {
  if (vertices.size() != kTrapezoidCoordinates) {
    throw WorkflowError("a trapezoid polyline has exactly four vertices");
  }
  const double u = view.UnitsPerPixel;
  const double ax = expanded.UpperLeft.x, ay = expanded.UpperLeft.y;
  const double bx = expanded.LowerRight.x, by = expanded.LowerRight.y;
  auto trunc = [](double v) { return std::int64_t(engine::CheckedTrunc(v)); };

  CaptureLayout layout;
  layout.outW = engine::CheckedRound(CheckedDivide(size.estW, u));
  layout.outH = engine::CheckedRound(CheckedDivide(size.estH, u));
  layout.left =
      CheckedInt32(trunc(CheckedDivide(ax - view.cx, u)) + view.sw / 2 + view.viewportLeft);
  layout.top = CheckedInt32(view.sh / 2 - trunc(CheckedDivide(ay - view.cy, u)) + view.viewportTop);
  layout.right =
      CheckedInt32(trunc(CheckedDivide(bx - view.cx, u)) + view.sw / 2 + view.viewportLeft);
  layout.bottom =
      CheckedInt32(view.sh / 2 - trunc(CheckedDivide(by - view.cy, u)) + view.viewportTop);
  for (int k = 0; k < 4; ++k) {
    // From the box's upper-left corner in drawing units, each coordinate truncated on its own;
    // the absolute value turns the drawing's upward y into the raster's downward rows.
    const double dx = vertices[2 * k] - ax;
    const double dy = vertices[2 * k + 1] - ay;
    layout.quad[k].x = engine::CheckedTrunc(CheckedDivide(dx, u));
    layout.quad[k].y = engine::CheckedTrunc(std::fabs(CheckedDivide(dy, u)));
  }
  return layout;
}

std::string ZoomWindowCommand(const ZoomBox& box) {
  // The CAD command line reads coordinates with a decimal point whatever the user's locale; a
  // comma would split the numbers into other coordinates.
  auto pair = [](const Point3& p) {
    return platform::FormatFixed3(p.x, '.') + "," + platform::FormatFixed3(p.y, '.');
  };
  // Global command name and keyword, which localized versions understand as well.
  return "_.ZOOM _W\r" + pair(box.UpperLeft) + "\r" + pair(box.LowerRight) + "\r";
}

void ZoomToBox(const cad::Variant& application, const cad::Variant& document, const ZoomBox& box,
               const cad::ProductRules& rules) {
  const cad::ZoomForm form = rules.zoomForm;
  if (form == cad::ZoomForm::kCommandLine) {
    cad::TypeCommandLine(document, ZoomWindowCommand(box));
    platform::CurrentClock().Sleep(kZoomCommandPauseMs);
    return;
  }
  cad::Variant upperLeft = PointVariant(box.UpperLeft);
  cad::Variant lowerRight = PointVariant(box.LowerRight);
  const cad::DispatchPtr app = application.AsDispatch();
  app->Call("ZoomWindow", {cad::Argument::ByRef(upperLeft), cad::Argument::ByRef(lowerRight)});
  if (form == cad::ZoomForm::kZoomWindowTwice) {
    // The view is not always fitted to the box after the first call.
    app->Call("ZoomWindow", {cad::Argument::ByRef(upperLeft), cad::Argument::ByRef(lowerRight)});
  }
  platform::CurrentClock().Sleep(kZoomWindowPauseMs);
}

ViewGeometry ReadViewGeometry(const cad::Variant& document) {
  const cad::DispatchPtr doc = document.AsDispatch();
  ViewGeometry view;
  const std::vector<double> centre = Numbers(doc->Call("GetVariable", {"VIEWCTR"}), "VIEWCTR", 2);
  view.ViewSize = doc->Call("GetVariable", {"VIEWSIZE"}).AsDouble();
  const std::vector<double> screen =
      Numbers(doc->Call("GetVariable", {"SCREENSIZE"}), "SCREENSIZE", 2);
  view.cx = CheckedFinite(centre[0]);
  view.cy = CheckedFinite(centre[1]);
  CheckedFinite(view.ViewSize);
  view.sw = engine::CheckedRound(CheckedFinite(screen[0]));
  view.sh = engine::CheckedRound(CheckedFinite(screen[1]));
  return view;
}

}  // namespace rectiq::workflows
