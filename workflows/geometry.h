#pragma once
// Drawing-unit points as the CAD application reports them.

#include <cstddef>
#include <vector>

namespace rectiq::workflows {

struct Point3 {
  double x = 0;
  double y = 0;
  double z = 0;
  friend bool operator==(const Point3&, const Point3&) = default;
};

struct Point2 {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point2&, const Point2&) = default;
};

// A polyline's Coordinates as doubles: x and y of each vertex in turn; a trapezoid polyline gives
// exactly 8 numbers.
using TDblAry = std::vector<double>;

// A trapezoid polyline has four vertices, eight numbers.
inline constexpr std::size_t kTrapezoidCoordinates = 8;

}  // namespace rectiq::workflows
