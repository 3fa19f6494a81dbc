#pragma once
// Points of the simulated drawing and the few transformations its entities need.

#include <cmath>

#include "cad/variant.h"

namespace simcad {

// A point in drawing units: x to the right, y upward.
struct Point {
  double x = 0;
  double y = 0;
  double z = 0;

  friend bool operator==(const Point&, const Point&) = default;
};

// The axis-aligned box GetBoundingBox reports.
struct Bounds {
  Point min;
  Point max;

  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// `p` turned by `angle` radians counter-clockwise about `base` (z stays).
Point RotatePoint(const Point& p, const Point& base, double angle);

// An angle in [0, 2π), as the CAD application stores entity angles.
double NormalizeAngle(double angle);

// A point argument: a variant array of two or three numbers. Throws E_INVALIDARG otherwise.
Point PointFromVariant(const rectiq::cad::Variant& value);
rectiq::cad::Variant PointVariant(const Point& p);

}  // namespace simcad
