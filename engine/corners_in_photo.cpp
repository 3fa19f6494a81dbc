#include "engine/corners_in_photo.h"

#include <cmath>

namespace rectiq::engine {

SubPixelQuad CornersInPhoto(const PixelQuad& photoQuad, const PixelQuad& warpQuad,
                            const SubPixelQuad& movedCorners) {
  // The linear part of the affine map that carries warpQuad onto photoQuad, by least squares
  // about their centroids: the capture shows the image scaled, turned or mirrored, and whole
  // pixels on both sides make four exact pairs too many to expect.
  double wx = 0, wy = 0, ix = 0, iy = 0;
  for (int k = 0; k < 4; ++k) {
    wx += warpQuad[k].x / 4.0, wy += warpQuad[k].y / 4.0;
    ix += photoQuad[k].x / 4.0, iy += photoQuad[k].y / 4.0;
  }
  double sxx = 0, sxy = 0, syy = 0, ax = 0, ay = 0, bx = 0, by = 0;
  for (int k = 0; k < 4; ++k) {
    const double x = warpQuad[k].x - wx, y = warpQuad[k].y - wy;
    const double u = photoQuad[k].x - ix, v = photoQuad[k].y - iy;
    sxx += x * x, sxy += x * y, syy += y * y;
    ax += u * x, ay += u * y, bx += v * x, by += v * y;
  }
  const double det = sxx * syy - sxy * sxy;
  SubPixelQuad corners = ToSubPixel(photoQuad);
  if (!(std::abs(det) > 0)) return corners;
  // [u v] = M [x y]: M's rows solve the normal equations.
  const double m00 = (ax * syy - ay * sxy) / det, m01 = (ay * sxx - ax * sxy) / det;
  const double m10 = (bx * syy - by * sxy) / det, m11 = (by * sxx - bx * sxy) / det;
  for (int k = 0; k < 4; ++k) {
    const double dx = movedCorners[k].x - warpQuad[k].x;
    const double dy = movedCorners[k].y - warpQuad[k].y;
    corners[k].x += m00 * dx + m01 * dy;
    corners[k].y += m10 * dx + m11 * dy;
  }
  return corners;
}

}  // namespace rectiq::engine
