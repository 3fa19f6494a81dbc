#pragma once
// From the trapezoid polyline in the CAD view to pixels of the drawing window: the zoom to the
// polyline, the view read back, the capture rectangle, the PixelQuad and the output size.

#include <cstdint>
#include <span>
#include <string>

#include "cad/product_rules.h"
#include "cad/variant.h"
#include "engine/pixel_quad.h"
#include "workflows/geometry.h"

namespace rectiq::workflows {

// The margin, in pixels of the first zoomed view, kept around the polyline's bounding box.
inline constexpr int CaptureMarginPixels = 32;

struct ZoomBox {
  Point3 UpperLeft;   // minimum x, maximum y, minimum z
  Point3 LowerRight;  // maximum x, minimum y, maximum z
  friend bool operator==(const ZoomBox&, const ZoomBox&) = default;
};

struct ViewGeometry {
  double cx = 0;  // view centre, drawing units
  double cy = 0;
  double ViewSize = 0;  // view height, drawing units
  std::int32_t sw = 0;  // drawing window's client area, pixels
  std::int32_t sh = 0;
  double ViewWidth = 0;      // derived by ComputeViewScale
  double UnitsPerPixel = 0;  // derived by ComputeViewScale
  // Where the view's top-left pixel lies in the drawing window's client area: 0, 0 unless the
  // current viewport is one of several.
  std::int32_t viewportLeft = 0;
  std::int32_t viewportTop = 0;
};

struct QuadSize {
  double estW = 0;  // width of the rectified rectangle, drawing units
  double estH = 0;
};

struct CaptureLayout {
  std::int32_t left = 0;  // capture rectangle in window pixels
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  engine::PixelQuad quad{};  // in pixels of the captured raster, polyline order
  std::int32_t outW = 0;     // output extent for the warp: last column and row
  std::int32_t outH = 0;

  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
};

// Size of the rectangle behind the trapezoid (vertex list of 8 numbers), in drawing units, by
// the estimate the warp uses on pixel corners. Throws FloatError on a zero side length.
QuadSize EstimateQuadSize(std::span<const double> vertices);

ZoomBox ZoomBoxFromBounds(const Point3& minimum, const Point3& maximum);

// CaptureMarginPixels pixels in drawing units, rounded to a whole number (halves to even).
double MarginUnits(double unitsPerPixel);

// The box grown by `margin` on every side; z stays.
ZoomBox ExpandZoomBox(const ZoomBox& box, double margin);

// Fills ViewWidth and UnitsPerPixel from ViewSize, sw and sh. Throws FloatError when sw or sh is 0.
void ComputeViewScale(ViewGeometry& view);

// The capture rectangle, the PixelQuad relative to the expanded box's upper-left corner and the
// output extent. Throws FloatError where a floating-point unit would trap.
CaptureLayout ComputeCaptureLayout(const ZoomBox& expanded, const ViewGeometry& view,
                                   std::span<const double> vertices, const QuadSize& size);

// Zooms the CAD view to the box in the zoom form `rules` give (the target's product rules):
// ZoomWindow, once or twice, and a 100 ms pause, or the "_.ZOOM _W" command line and a 500 ms
// pause. Pauses go through the clock seam. Throws AutomationError when the CAD application
// refuses.
void ZoomToBox(const cad::Variant& application, const cad::Variant& document, const ZoomBox& box,
               const cad::ProductRules& rules);

// The "_.ZOOM _W" command line for the box.
std::string ZoomWindowCommand(const ZoomBox& box);

// Reads "VIEWCTR", "VIEWSIZE" and "SCREENSIZE" of the document, in that order (the derived
// values are left to ComputeViewScale). Throws AutomationError.
ViewGeometry ReadViewGeometry(const cad::Variant& document);

}  // namespace rectiq::workflows
