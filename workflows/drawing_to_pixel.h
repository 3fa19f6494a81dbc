#pragma once
// From the trapezoid polyline in drawing units to pixels of the raster image's file.

#include <array>
#include <cstdint>
#include <span>

#include "cad/entity_picking.h"
#include "cad/outlets.h"
#include "engine/pixel_quad.h"
#include "workflows/geometry.h"

namespace rectiq::workflows {

// Centre of a raster image's bounding box: the base point about which the polyline is turned
// into the image's own frame. The sums are rounded to four decimals before halving; z is that
// of boxMin.
Point3 BoxCentre(const Point3& boxMin, const Point3& boxMax);

// The vertices (x0, y0, x1, y1, ...) turned by `angle` radians counter-clockwise about `base`,
// in double, computed as the CAD application turns an entity: where the application refuses to
// turn the polyline (a locked layer), these are the coordinates its Rotate would have given.
TDblAry TurnedAbout(std::span<const double> vertices, const Point3& base, double angle);

struct PixelMapping {
  Point2 imageOrigin;                // upper-left corner of the image in the image frame
  std::array<Point2, 4> relative{};  // vertices from that corner, y downward, drawing units
  double bmpsc = 0;                  // drawing units per pixel
  engine::PixelQuad quad{};          // the trapezoid in pixels, polyline order
};

// Maps the four vertices (x0, y0, ..., x3, y3, in the image frame) to pixels of an image that
// lies axis-parallel with its centre at `centre`, and appends the thirteen lines of this stage
// to `log`. Throws std::invalid_argument unless `vertices` holds 8 numbers, and FloatError for
// a pixelHeight of 0 (or any other step that a floating-point unit would refuse); the lines
// written before the failure stay.
PixelMapping MapPolylineToPixels(std::span<const double> vertices, const Point3& centre,
                                 double drawingWidth, double drawingHeight,
                                 std::int32_t pixelHeight, cad::LogList& log);

// The trapezoid polyline's vertices (x0, y0, ..., x3, y3, drawing frame) in pixels of the
// picked image's file, for the capture route, whose picking read the box of the image turned to
// 0 about its insertion point. Writes nothing to the log.
engine::PixelQuad PolylineInImagePixels(std::span<const double> vertices,
                                        const cad::PickResult& image);

}  // namespace rectiq::workflows
