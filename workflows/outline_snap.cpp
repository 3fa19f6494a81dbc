#include "workflows/outline_snap.h"

#include <cmath>
#include <string>

#include "engine/outline_snap.h"
#include "platform/locale_format.h"
#include "platform/texts.h"

namespace rectiq::workflows {

namespace {

std::string SideLogLine(int side, const engine::SideResult& result) {
  using engine::SideSnap;
  using Key = platform::TextKey;
  const auto text = [](Key key) -> std::string { return platform::Text(key); };
  const std::string head =
      text(Key::kSnapSide) + std::to_string(side) + "-" + std::to_string((side + 1) % 4) + ": ";
  const std::string kept = head + text(Key::kSnapKept);
  switch (result.outcome) {
    case SideSnap::kMoved:
      return head + text(Key::kSnapMoved) + platform::FormatFixed3(result.moved) +
             text(Key::kSnapMovedUnit);
    case SideSnap::kNoClearEdge:
      return kept + text(Key::kSnapNoEdge);
    case SideSnap::kRivalEdges:
      return kept + text(Key::kSnapRivalEdges);
    case SideSnap::kOtherAngle:
      return kept + text(Key::kSnapOtherAngle);
    case SideSnap::kLeavesPicture:
      return kept + text(Key::kSnapLeavesPicture);
    case SideSnap::kTooShort:
      return kept + text(Key::kSnapTooShort);
  }
  return kept + ")";
}

}  // namespace

FittedOutline FitOutline(const engine::Raster& picture, const engine::PixelQuad& traced,
                         OptionBoxes& options, engine::LogList& log) {
  if (!options.SnapOutlineChecked()) return {traced, engine::ToSubPixel(traced)};
  const engine::SnappedOutline snapped = engine::SnapOutline(picture, traced);
  for (int side = 0; side < 4; ++side) log.AppendLog(SideLogLine(side, snapped.sides[side]));
  return {snapped.quad, snapped.corners};
}

engine::SubPixelQuad CornersInImage(const engine::PixelQuad& imageQuad,
                                    const engine::PixelQuad& warpQuad,
                                    const FittedOutline& fitted) {
  // The linear part of the affine map that carries warpQuad onto imageQuad, by least squares
  // about their centroids: the capture shows the image scaled, turned or mirrored, and whole
  // pixels on both sides make four exact pairs too many to expect.
  double wx = 0, wy = 0, ix = 0, iy = 0;
  for (int k = 0; k < 4; ++k) {
    wx += warpQuad[k].x / 4.0, wy += warpQuad[k].y / 4.0;
    ix += imageQuad[k].x / 4.0, iy += imageQuad[k].y / 4.0;
  }
  double sxx = 0, sxy = 0, syy = 0, ax = 0, ay = 0, bx = 0, by = 0;
  for (int k = 0; k < 4; ++k) {
    const double x = warpQuad[k].x - wx, y = warpQuad[k].y - wy;
    const double u = imageQuad[k].x - ix, v = imageQuad[k].y - iy;
    sxx += x * x, sxy += x * y, syy += y * y;
    ax += u * x, ay += u * y, bx += v * x, by += v * y;
  }
  const double det = sxx * syy - sxy * sxy;
  engine::SubPixelQuad corners = engine::ToSubPixel(imageQuad);
  if (!(std::abs(det) > 0)) return corners;
  // [u v] = M [x y]: M's rows solve the normal equations.
  const double m00 = (ax * syy - ay * sxy) / det, m01 = (ay * sxx - ax * sxy) / det;
  const double m10 = (bx * syy - by * sxy) / det, m11 = (by * sxx - bx * sxy) / det;
  for (int k = 0; k < 4; ++k) {
    const double dx = fitted.corners[k].x - warpQuad[k].x;
    const double dy = fitted.corners[k].y - warpQuad[k].y;
    corners[k].x += m00 * dx + m01 * dy;
    corners[k].y += m10 * dx + m11 * dy;
  }
  return corners;
}

}  // namespace rectiq::workflows
