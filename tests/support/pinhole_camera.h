#pragma once
// Photos of a rectangle through a known pinhole camera (square pixels, principal point at the
// picture's centre): where its corners land, and random cameras of the kind a user holds.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

#include "engine/pixel_quad.h"

namespace rectiq::testing {

struct Shot {
  double ratio = 1;     // the rectangle's width over its height
  double focal = 1000;  // pixels
  double pitch = 0;     // degrees, about the picture's horizontal axis
  double yaw = 0;       // degrees, about its vertical axis
  double roll = 0;      // degrees, about the optical axis
  double distance = 3;  // from the camera to the rectangle's plane, in rectangle heights
  double offsetX = 0;   // the rectangle's centre off the optical axis, in rectangle heights
  double offsetY = 0;
  int width = 1200;  // picture size in pixels
  int height = 900;
};

// 3 x 3 matrix, rows first.
using Matrix = std::array<std::array<double, 3>, 3>;

// The homography from the rectangle's own unit square (u to the right, v downward, both 0 to 1)
// to picture pixels (pixel centres at whole numbers).
inline Matrix ShotHomography(const Shot& s) {
  const double d = std::numbers::pi / 180;
  const double cp = std::cos(s.pitch * d), sp = std::sin(s.pitch * d);
  const double cy = std::cos(s.yaw * d), sy = std::sin(s.yaw * d);
  const double cr = std::cos(s.roll * d), sr = std::sin(s.roll * d);
  // R = roll * pitch * yaw; its first two columns carry the rectangle's axes.
  const Matrix yawM{{{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}}};
  const Matrix pitchM{{{1, 0, 0}, {0, cp, -sp}, {0, sp, cp}}};
  const Matrix rollM{{{cr, -sr, 0}, {sr, cr, 0}, {0, 0, 1}}};
  const auto mul = [](const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
    return m;
  };
  const Matrix r = mul(rollM, mul(pitchM, yawM));
  // Plane point (x, y) = ((u - 1/2) ratio + offsetX, v - 1/2 + offsetY); camera point
  // r (x, y, 0) + (0, 0, distance); pixel = centre + focal (X / Z, Y / Z).
  Matrix plane{};  // from (u, v, 1) to camera coordinates
  for (int i = 0; i < 3; ++i) {
    plane[i][0] = r[i][0] * s.ratio;
    plane[i][1] = r[i][1];
    plane[i][2] = r[i][0] * (s.offsetX - s.ratio / 2) + r[i][1] * (s.offsetY - 0.5) +
                  (i == 2 ? s.distance : 0);
  }
  const double cx = (s.width - 1) / 2.0, cyy = (s.height - 1) / 2.0;
  const Matrix k{{{s.focal, 0, cx}, {0, s.focal, cyy}, {0, 0, 1}}};
  return mul(k, plane);
}

struct Point {
  double x, y;
};

inline Point Apply(const Matrix& h, double u, double v) {
  const double w = h[2][0] * u + h[2][1] * v + h[2][2];
  return {(h[0][0] * u + h[0][1] * v + h[0][2]) / w, (h[1][0] * u + h[1][1] * v + h[1][2]) / w};
}

// The rectangle's corners in the picture: top-left, top-right, bottom-right, bottom-left.
inline std::array<Point, 4> ShotCorners(const Shot& s) {
  const Matrix h = ShotHomography(s);
  return {Apply(h, 0, 0), Apply(h, 1, 0), Apply(h, 1, 1), Apply(h, 0, 1)};
}

// The corners as a user traces them: on whole pixels.
inline engine::PixelQuad TracedQuad(const Shot& s) {
  engine::PixelQuad q;
  const std::array<Point, 4> c = ShotCorners(s);
  for (int i = 0; i < 4; ++i) {
    q[i] = {std::int32_t(std::lround(c[i].x)), std::int32_t(std::lround(c[i].y))};
  }
  return q;
}

// Random cameras as a user holds them: rectangles of proportions 0.5 to 2.2, focal lengths 0.7
// to 1.8 times the picture's width, pitch and yaw up to 40 degrees each, roll up to 10, the
// rectangle anywhere in the picture and covering at least a third of its width or height.
// Deterministic on every platform (the engine of std::mt19937 is specified; its distributions
// are not, so none is used).
class RandomShots {
 public:
  explicit RandomShots(std::uint32_t seed, int width = 1200, int height = 900)
      : random_(seed), width_(width), height_(height) {}

  Shot Next() {
    while (true) {
      Shot s;
      s.width = width_;
      s.height = height_;
      s.ratio = Uniform(0.5, 2.2);
      s.focal = Uniform(0.7, 1.8) * width_;
      s.pitch = Uniform(-40, 40);
      s.yaw = Uniform(-40, 40);
      s.roll = Uniform(-10, 10);
      s.distance = Uniform(1.5, 4.0) * std::max(s.ratio, 1.0);
      s.offsetX = Uniform(-0.3, 0.3) * s.ratio;
      s.offsetY = Uniform(-0.3, 0.3);
      if (Fits(s)) return s;
    }
  }

 private:
  double Uniform(double lo, double hi) {
    return lo + (hi - lo) * double(random_() >> 8) / double(1u << 24);
  }
  bool Fits(const Shot& s) const {
    const Matrix h = ShotHomography(s);
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    constexpr double kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& [u, v] : kCorners) {
      if (h[2][0] * u + h[2][1] * v + h[2][2] <= 0) return false;  // behind the camera
      const Point p = Apply(h, u, v);
      if (!(p.x >= 2 && p.x <= s.width - 3 && p.y >= 2 && p.y <= s.height - 3)) return false;
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y),
      y1 = std::max(y1, p.y);
    }
    return x1 - x0 >= 0.35 * s.width || y1 - y0 >= 0.35 * s.height;
  }

  std::mt19937 random_;
  int width_, height_;
};

}  // namespace rectiq::testing
