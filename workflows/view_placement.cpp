#include "workflows/view_placement.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cad/automation_error.h"
#include "cad/dispatch.h"
#include "engine/checked_float.h"
#include "platform/trace.h"
#include "workflows/checked_double.h"
#include "workflows/request_steps.h"

namespace rectiq::workflows {

namespace {

// AcCoordinateSystem.
constexpr std::int32_t kAcWorld = 0;
constexpr std::int32_t kAcUcs = 1;

Point3 ReadPoint(const cad::DispatchPtr& document, const char* name) {
  return PointFromVariant(document->Call("GetVariable", {name}), name);
}

Point2 CornerFromVariant(const cad::Variant& value, const char* what) {
  const std::vector<double> numbers = value.AsDoubles();
  if (numbers.size() < 2) {
    throw cad::AutomationError("ActiveViewport", cad::hresult::kTypeMismatch,
                               std::string(what) + " holds too few numbers");
  }
  return {CheckedFinite(numbers[0]), CheckedFinite(numbers[1])};
}

// The view centre, read in the current UCS, in world coordinates. The products answer
// TranslateCoordinates as AutoCAD does; where one does not, the UCS's own variables tell the
// same for a UCS in the drawing's plane.
Point3 WorldViewCentre(const cad::DispatchPtr& document, const ViewGeometry& view) {
  const cad::Variant centre = cad::Variant::Point(view.cx, view.cy, 0);
  try {
    const cad::Variant utility = document->Get("Utility");
    return PointFromVariant(
        utility.AsDispatch()->Call(
            "TranslateCoordinates",
            {centre, cad::Variant(kAcUcs), cad::Variant(kAcWorld), cad::Variant(std::int32_t{0})}),
        "translated view centre");
  } catch (const cad::AutomationError& error) {
    platform::ReportSwallowed("WorldViewCentre: read from the UCS variables instead", error);
    const UcsAxes ucs{ReadPoint(document, "UCSORG"), ReadPoint(document, "UCSXDIR"),
                      ReadPoint(document, "UCSYDIR")};
    return WorldFromUcs({view.cx, view.cy, 0}, ucs);
  }
}

}  // namespace

Point3 WorldFromUcs(const Point3& p, const UcsAxes& ucs) {
  const Point3& x = ucs.xAxis;
  const Point3& y = ucs.yAxis;
  const Point3 z{x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x};
  return {CheckedFinite(ucs.origin.x + p.x * x.x + p.y * y.x + p.z * z.x),
          CheckedFinite(ucs.origin.y + p.x * x.y + p.y * y.y + p.z * z.y),
          CheckedFinite(ucs.origin.z + p.x * x.z + p.y * y.z + p.z * z.z)};
}

bool IsTwisted(double twist, const ViewGeometry& view) {
  // A point at distance r from the centre moves 2 r |sin(twist / 2)|; the view's corners are the
  // farthest.
  const double radius = std::hypot(view.sw, view.sh) / 2;
  return 2 * radius * std::fabs(std::sin(CheckedFinite(twist) / 2)) >= 0.5;
}

PixelOffset ViewportOrigin(const Point2& lowerLeft, const Point2& upperRight,
                           const platform::PixelRect& client) {
  return {engine::CheckedRound(CheckedFinite(lowerLeft.x * client.width)),
          engine::CheckedRound(CheckedFinite((1 - upperRight.y) * client.height))};
}

std::optional<std::string> PlaceViewInWorld(const cad::Variant& document, ViewGeometry& view) {
  const cad::DispatchPtr doc = document.AsDispatch();
  // A layout's viewport lies where the paper-space view puts it, which the view variables of the
  // viewport do not tell.
  if (doc->Call("GetVariable", {"TILEMODE"}).AsInt() == 0) return kLayoutMessage.c_str();
  if (IsTwisted(doc->Call("GetVariable", {"VIEWTWIST"}).AsDouble(), view)) {
    return kTwistedViewMessage.c_str();
  }
  if (doc->Call("GetVariable", {"WORLDUCS"}).AsInt() == 0) {
    // Turned back from a turned UCS, the centre carries rounding noise of the trigonometry
    // (1e-15 of its size), enough to move a crop edge by a pixel where the plain view's centre
    // lands exactly on one. On a grid of 1/1024 pixel the noise is gone and the centre is where
    // the view has it, to far less than a pixel.
    const Point3 centre = WorldViewCentre(doc, view);
    const double grid = CheckedDivide(view.UnitsPerPixel, 1024);
    view.cx = std::nearbyint(CheckedDivide(centre.x, grid)) * grid;
    view.cy = std::nearbyint(CheckedDivide(centre.y, grid)) * grid;
  }
  return std::nullopt;
}

std::optional<std::string> PlaceViewInWindow(const cad::Variant& document,
                                             platform::WindowCanvas& canvas, ViewGeometry& view) {
  const platform::PixelRect client = canvas.ClientArea();
  if (client.width == view.sw && client.height == view.sh) return std::nullopt;
  Point2 lowerLeft, upperRight;
  try {
    const cad::Variant viewport = document.AsDispatch()->Get("ActiveViewport");
    lowerLeft = CornerFromVariant(viewport.AsDispatch()->Get("LowerLeftCorner"), "LowerLeftCorner");
    upperRight =
        CornerFromVariant(viewport.AsDispatch()->Get("UpperRightCorner"), "UpperRightCorner");
  } catch (const cad::AutomationError& error) {
    platform::ReportSwallowed("PlaceViewInWindow: viewport unknown", error);
    return kViewportUnknownMessage.c_str();
  }
  const PixelOffset origin = ViewportOrigin(lowerLeft, upperRight, client);
  // Corners that do not hold the view's pixels inside the window describe some other viewport.
  if (origin.x < 0 || origin.y < 0 || std::int64_t(origin.x) + view.sw > client.width ||
      std::int64_t(origin.y) + view.sh > client.height) {
    return kViewportUnknownMessage.c_str();
  }
  view.viewportLeft = origin.x;
  view.viewportTop = origin.y;
  return std::nullopt;
}

}  // namespace rectiq::workflows
