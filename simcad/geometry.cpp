#include "simcad/geometry.h"

#include <numbers>
#include <vector>

#include "cad/automation_error.h"

namespace simcad {

Point RotatePoint(const Point& p, const Point& base, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double dx = p.x - base.x;
  const double dy = p.y - base.y;
  return {base.x + dx * c - dy * s, base.y + dx * s + dy * c, p.z};
}

double NormalizeAngle(double angle) {
  constexpr double kFullTurn = 2 * std::numbers::pi;
  double normalized = std::fmod(angle, kFullTurn);
  if (normalized < 0) normalized += kFullTurn;
  // A tiny negative angle comes back as 2π after the addition.
  if (normalized >= kFullTurn) normalized = 0;
  return normalized;
}

Point PointFromVariant(const rectiq::cad::Variant& value) {
  std::vector<double> numbers;
  try {
    numbers = value.AsDoubles();
  } catch (const rectiq::cad::AutomationError&) {
    numbers.clear();
  }
  bool finite = true;
  for (const double n : numbers) finite = finite && std::isfinite(n);
  if ((numbers.size() != 2 && numbers.size() != 3) || !finite) {
    throw rectiq::cad::AutomationError("", rectiq::cad::hresult::kInvalidArg,
                                       "Invalid argument: a point is two or three numbers");
  }
  return {numbers[0], numbers[1], numbers.size() == 3 ? numbers[2] : 0.0};
}

rectiq::cad::Variant PointVariant(const Point& p) {
  return rectiq::cad::Variant::Point(p.x, p.y, p.z);
}

}  // namespace simcad
