#include "engine/proportions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/checked_float.h"
#include "engine/corner_matching.h"
#include "engine/size_estimate.h"

namespace rectiq::engine {

namespace {

// Focal lengths, in units of the picture's longer side, that any camera a user photographs
// with falls between (a fisheye's is lower, a 400 mm lens's higher).
constexpr double kShortestFocal = 0.2;
constexpr double kLongestFocal = 10.0;
// How far the typical focal length may be off, as a factor: one standard deviation of its log.
constexpr double kFocalSpread = 0.6931471805599453;  // ln 2
// How far a traced corner may be off, in pixels: the picture's own rounding, the mapping's
// truncation and a steady hand together.
constexpr double kCornerError = 1.0;
// How far a focal length the camera recorded may be off, as a factor (one standard deviation of
// its log): phones round the 35 mm equivalent to a millimetre, zoom lenses report their steps.
constexpr double kRecordedFocalSpread = 0.26236426446749106;  // ln 1.3
// The corners' cost above which they contradict a recorded focal length (three standard
// deviations): a cropped or resized photo, whose recorded value belongs to another picture.
constexpr double kContradiction = 4.0;
// How far off a recorded focal length the corners must be able to tell from the right one.
constexpr double kCropFactor = 0.75;

struct Vec3 {
  double x, y, z;
};
Vec3 operator-(const Vec3& a, const Vec3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(double k, const Vec3& a) {
  return {k * a.x, k * a.y, k * a.z};
}
double Dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The corner set in homogeneous coordinates centred on the principal point and scaled by the
// picture's longer side: numbers near 1 whatever the picture's size, so that the products below
// lose nothing to sides that are nearly parallel.
using Corners = std::array<Vec3, 4>;

// The images of the rectangle's width and height directions (homogeneous vanishing points),
// scaled alike, so that their lengths after undoing the camera are in the rectangle's ratio
// (Zhang and He, whiteboard scanning). A z of 0 is a vanishing point at infinity.
struct Directions {
  Vec3 width, height;
};

Directions FindDirections(const Corners& c) {
  const Vec3 &topLeft = c[0], &topRight = c[1], &bottomRight = c[2], &bottomLeft = c[3];
  const Vec3 diagonal = Cross(topLeft, bottomRight);
  const double k2 = Dot(diagonal, bottomLeft) / Dot(Cross(topRight, bottomRight), bottomLeft);
  const double k3 = Dot(diagonal, topRight) / Dot(Cross(bottomLeft, bottomRight), topRight);
  return {k2 * topRight - topLeft, k3 * bottomLeft - topLeft};
}

// Width over height for focal length f (in units of the longer side).
double RatioAt(const Directions& d, double f) {
  const double w = d.width.x * d.width.x + d.width.y * d.width.y + f * f * d.width.z * d.width.z;
  const double h =
      d.height.x * d.height.x + d.height.y * d.height.y + f * f * d.height.z * d.height.z;
  return std::sqrt(w / h);
}

// Cosine of the angle between the two directions in space for focal length f: 0 for the right
// focal length.
double CosineAt(const Directions& d, double f) {
  const Vec3 a{d.width.x / f, d.width.y / f, d.width.z};
  const Vec3 b{d.height.x / f, d.height.y / f, d.height.z};
  return Dot(a, b) / std::sqrt(Dot(a, a) * Dot(b, b));
}

// How badly the focal length f fails to make the sides perpendicular, in units of how far a
// pixel's shift of any corner moves that: about 1 for an f the corners allow.
double CornersCost(const Directions& d, const std::vector<Directions>& shifted, double f) {
  const double c = CosineAt(d, f);
  double spread = 0;
  for (const Directions& s : shifted) {
    const double e = CosineAt(s, f) - c;
    spread += e * e;
  }
  return c * c / std::max(spread, 1e-300);
}

// The focal length that best makes the sides perpendicular, each corner trusted to about a
// pixel, weighed against the typical focal length: where the corners tell it well this is
// theirs, where they hardly tell it the typical one wins.
double MostLikelyFocal(const Directions& d, const std::vector<Directions>& shifted, double expected,
                       double expectedSpread) {
  const auto cost = [&](double logF) {
    const double prior = (logF - std::log(expected)) / expectedSpread;
    return CornersCost(d, shifted, std::exp(logF)) + prior * prior;
  };
  // A coarse scan finds the valley (the cost may have more than one), a golden-section search
  // its bottom.
  constexpr int kSteps = 200;
  const double lo = std::log(kShortestFocal);
  const double hi = std::log(kLongestFocal);
  int best = 0;
  double bestCost = cost(lo);
  for (int k = 1; k <= kSteps; ++k) {
    const double c = cost(lo + (hi - lo) * k / kSteps);
    if (c < bestCost) {
      bestCost = c;
      best = k;
    }
  }
  double a = lo + (hi - lo) * std::max(best - 1, 0) / kSteps;
  double b = lo + (hi - lo) * std::min(best + 1, kSteps) / kSteps;
  const double golden = (std::sqrt(5.0) - 1) / 2;
  for (int i = 0; i < 60; ++i) {
    const double c = b - golden * (b - a);
    const double e = a + golden * (b - a);
    if (cost(c) < cost(e)) {
      b = e;
    } else {
      a = c;
    }
  }
  return std::exp((a + b) / 2);
}

// Twice the signed area spanned by the turn at each corner: all of one sign for a strictly
// convex quadrilateral.
bool StrictlyConvex(const SubPixelQuad& p) {
  int positive = 0, negative = 0;
  for (int i = 0; i < 4; ++i) {
    const SubPixelPoint& a = p[i];
    const SubPixelPoint& b = p[(i + 1) % 4];
    const SubPixelPoint& c = p[(i + 2) % 4];
    const double turn = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    if (turn > 0) ++positive;
    if (turn < 0) ++negative;
  }
  return positive == 4 || negative == 4;
}

// Two opposite sides count as parallel when rounding could have made them not so, moving each
// end by up to half a pixel: the sine of the angle between them is at most 1/|a| + 1/|b|.
bool Parallel(const SubPixelPoint& a0, const SubPixelPoint& a1, const SubPixelPoint& b0,
              const SubPixelPoint& b1) {
  const double ax = a1.x - a0.x, ay = a1.y - a0.y;
  const double bx = b1.x - b0.x, by = b1.y - b0.y;
  return std::abs(ax * by - ay * bx) <= std::hypot(ax, ay) + std::hypot(bx, by);
}

// True when the output's width runs along the polyline's sides 0-1 and 2-3.
bool WidthAlongFirstSides(const CornerMatch& match) {
  const int a = std::min(match.order[0], match.order[1]);
  const int b = std::max(match.order[0], match.order[1]);
  return !((a == 1 && b == 2) || (a == 0 && b == 3));
}

Corners Normalised(const SubPixelQuad& p, double cx, double cy, double scale) {
  Corners c;
  for (int i = 0; i < 4; ++i) c[i] = {(p[i].x - cx) / scale, (p[i].y - cy) / scale, 1.0};
  return c;
}

}  // namespace

double TypicalFocalLength(std::int32_t sourceWidth, std::int32_t sourceHeight) {
  return std::max(sourceWidth, sourceHeight);
}

Proportions EstimateProportions(const PixelQuad& quad, std::int32_t sourceWidth,
                                std::int32_t sourceHeight, double recordedFocal) {
  return EstimateSubPixelProportions(ToSubPixel(quad), sourceWidth, sourceHeight, recordedFocal);
}

Proportions EstimateSubPixelProportions(const SubPixelQuad& corners, std::int32_t sourceWidth,
                                        std::int32_t sourceHeight, double recordedFocal) {
  PixelQuad rounded;
  for (int i = 0; i < 4; ++i) {
    rounded[i] = {std::int32_t(std::lround(corners[i].x)), std::int32_t(std::lround(corners[i].y))};
  }
  const CornerMatch match = MatchRasterCorners(rounded, sourceWidth, sourceHeight);
  SubPixelQuad p;
  for (int k = 0; k < 4; ++k) p[k] = corners[match.order[k]];
  Proportions result;
  const auto done = [&](double widthOverHeight, ProportionsBasis basis, double focal) {
    result.widthOverHeight = widthOverHeight;
    result.sideRatio = WidthAlongFirstSides(match) ? widthOverHeight : 1 / widthOverHeight;
    result.basis = basis;
    result.focalLength = focal;
    return result;
  };
  const auto defaultRule = [&]() {
    const RectSize size = EstimateCornerSetSize(match.corners);
    return double(CheckedDivide(size.width, size.height));
  };

  if (!StrictlyConvex(p)) return done(defaultRule(), ProportionsBasis::kNotConvex, 0);
  const bool topBottom = Parallel(p[0], p[1], p[3], p[2]);
  const bool leftRight = Parallel(p[0], p[3], p[1], p[2]);
  if (topBottom && leftRight) return done(defaultRule(), ProportionsBasis::kParallelSides, 0);

  const double scale = TypicalFocalLength(sourceWidth, sourceHeight);
  const double cx = (sourceWidth - 1) / 2.0;
  const double cy = (sourceHeight - 1) / 2.0;
  const Directions d = FindDirections(Normalised(p, cx, cy, scale));
  const double typical = 1.0;  // TypicalFocalLength in units of itself
  // A recorded focal length no camera could have taken this picture with is not used at all.
  const double recorded = recordedFocal / scale;
  const bool plausible = recorded >= kShortestFocal && recorded <= kLongestFocal;
  if (recordedFocal > 0) {
    result.recordedFocal = plausible ? RecordedFocal::kUsed : RecordedFocal::kImplausible;
  }
  // Where the corners cannot tell the focal length they cannot confirm a recorded one either: it
  // may belong to a larger picture this one was cut from, and the typical one serves.
  const auto withTypical = [&](ProportionsBasis basis) {
    if (plausible) result.recordedFocal = RecordedFocal::kUnconfirmed;
    return done(RatioAt(d, typical), basis, typical * scale);
  };
  if (topBottom || leftRight) return withTypical(ProportionsBasis::kOnePairParallel);
  const double focalSquared =
      -(d.width.x * d.height.x + d.width.y * d.height.y) / (d.width.z * d.height.z);
  if (!(focalSquared > 0)) return withTypical(ProportionsBasis::kImaginaryFocalLength);
  const double focal = std::sqrt(focalSquared);
  if (!(focal >= kShortestFocal && focal <= kLongestFocal)) {
    return withTypical(ProportionsBasis::kImplausibleFocalLength);
  }

  std::vector<Directions> shifted;
  for (int i = 0; i < 4; ++i) {
    for (int axis = 0; axis < 2; ++axis) {
      Corners c = Normalised(p, cx, cy, scale);
      (axis == 0 ? c[i].x : c[i].y) += kCornerError / scale;
      shifted.push_back(FindDirections(c));
    }
  }
  const double f = MostLikelyFocal(d, shifted, typical, kFocalSpread);
  if (plausible) {
    // The corners judge the recorded focal length: it must fit them about as well as their own
    // choice, and they must be able to tell it from a length a cropped or resized photo would
    // record (a quarter off), or else the record could as well belong to another picture.
    const double fit = CornersCost(d, shifted, f) + kContradiction;
    const bool fits = CornersCost(d, shifted, recorded) <= fit;
    const bool tellsApart = CornersCost(d, shifted, recorded * kCropFactor) > fit ||
                            CornersCost(d, shifted, recorded / kCropFactor) > fit;
    if (fits && tellsApart) {
      const double fr = MostLikelyFocal(d, shifted, recorded, kRecordedFocalSpread);
      return done(RatioAt(d, fr), ProportionsBasis::kCameraModel, fr * scale);
    }
    result.recordedFocal = fits ? RecordedFocal::kUnconfirmed : RecordedFocal::kContradicted;
  }
  return done(RatioAt(d, f), ProportionsBasis::kCameraModel, f * scale);
}

double OutputAspect(const PixelQuad& quad, std::int32_t sourceWidth, std::int32_t sourceHeight,
                    double sideRatio) {
  return WidthAlongFirstSides(MatchRasterCorners(quad, sourceWidth, sourceHeight)) ? sideRatio
                                                                                   : 1 / sideRatio;
}

}  // namespace rectiq::engine
