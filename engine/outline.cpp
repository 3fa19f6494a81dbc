#include "engine/outline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace rectiq::engine {

namespace {

__extension__ typedef __int128 Int128;  // products of two 33-bit differences

// The rows a drawing may change: [first, end).
struct Rows {
  std::int64_t first;
  std::int64_t end;
};

void Plot(Raster& r, Rows rows, std::int64_t x, std::int64_t y) {
  if (x < 0 || y < rows.first || x >= r.Width() || y >= rows.end) return;
  r.SetPixel(int(x), int(y), 0, 0, 255);
}

// A thin line: one pixel per step along the longer axis, the other coordinate taken at the
// nearest pixel (midpoint rule, as Bresenham's). The end point is left to the next segment, as
// LineTo does. Only the steps that can land inside the raster are walked, so a vertex far off
// the picture costs nothing.
void ThinLine(Raster& r, Rows rows, PixelPoint a, PixelPoint b) {
  const std::int64_t dx = std::int64_t(b.x) - a.x;
  const std::int64_t dy = std::int64_t(b.y) - a.y;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const std::int64_t major0 = xMajor ? a.x : a.y;
  const std::int64_t minor0 = xMajor ? a.y : a.x;
  const std::int64_t dMajor = std::llabs(xMajor ? dx : dy);
  const std::int64_t dMinor = std::llabs(xMajor ? dy : dx);
  const int sMajor = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int sMinor = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const std::int64_t low = xMajor ? 0 : rows.first;
  const std::int64_t limit = (xMajor ? r.Width() : rows.end) - 1;
  if (dMajor == 0) return;
  // Steps i in [0, dMajor) with low <= major0 + sMajor * i <= limit.
  std::int64_t first = sMajor > 0 ? low - major0 : major0 - limit;
  std::int64_t last = sMajor > 0 ? limit - major0 : major0 - low;
  first = std::max<std::int64_t>(first, 0);
  last = std::min<std::int64_t>(last, dMajor - 1);
  for (std::int64_t i = first; i <= last; ++i) {
    const Int128 num = Int128(2) * dMinor * i + dMajor;
    const std::int64_t minor = minor0 + sMinor * std::int64_t(num / (2 * Int128(dMajor)));
    const std::int64_t major = major0 + sMajor * i;
    if (xMajor) {
      Plot(r, rows, major, minor);
    } else {
      Plot(r, rows, minor, major);
    }
  }
}

// A wide line: every pixel whose centre lies within half the pen width of the segment, which
// gives the round ends and joins of a geometric pen. A pixel within reach of the segment is
// within reach of a point of it whose y lies within half the pen of the pixel's row, so each row
// tests only the columns around that part of the segment (a pixel wider on each side for the
// rounding of the bounds): a long slanted side costs its length, not its bounding box.
void WideLine(Raster& r, Rows rows, PixelPoint a, PixelPoint b, int penWidth) {
  const double half = penWidth / 2.0;
  const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
  const double vx = bx - ax, vy = by - ay;
  const double len2 = vx * vx + vy * vy;
  const std::int64_t x0 =
      std::max<std::int64_t>(0, std::int64_t(std::floor(std::min(ax, bx) - half)));
  const std::int64_t x1 =
      std::min<std::int64_t>(r.Width() - 1, std::int64_t(std::ceil(std::max(ax, bx) + half)));
  const std::int64_t y0 =
      std::max<std::int64_t>(rows.first, std::int64_t(std::floor(std::min(ay, by) - half)));
  const std::int64_t y1 =
      std::min<std::int64_t>(rows.end - 1, std::int64_t(std::ceil(std::max(ay, by) + half)));
  for (std::int64_t y = y0; y <= y1; ++y) {
    std::int64_t rowX0 = x0, rowX1 = x1;
    if (vy != 0) {
      // The segment's points with y in [y - half, y + half]: t between these two, within [0, 1].
      double t0 = (double(y) - half - ay) / vy, t1 = (double(y) + half - ay) / vy;
      if (t0 > t1) std::swap(t0, t1);
      t0 = std::clamp(t0, 0.0, 1.0);
      t1 = std::clamp(t1, 0.0, 1.0);
      const double xa = ax + t0 * vx, xb = ax + t1 * vx;
      rowX0 = std::max(x0, std::int64_t(std::floor(std::min(xa, xb) - half)) - 1);
      rowX1 = std::min(x1, std::int64_t(std::ceil(std::max(xa, xb) + half)) + 1);
    }
    for (std::int64_t x = rowX0; x <= rowX1; ++x) {
      double t = len2 > 0 ? ((x - ax) * vx + (y - ay) * vy) / len2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      const double ex = ax + t * vx - x, ey = ay + t * vy - y;
      if (ex * ex + ey * ey <= half * half) Plot(r, rows, x, y);
    }
  }
}

}  // namespace

int OutlinePenWidth(int rasterWidth) {
  return std::max(1, int(rasterWidth * 0.005));
}

void DrawQuadOutline(Raster& raster, const PixelQuad& quad, int penWidth) {
  DrawQuadOutlineRows(raster, quad, penWidth, 0, raster.Height());
}

void DrawQuadOutlineRows(Raster& raster, const PixelQuad& quad, int penWidth, int firstRow,
                         int endRow) {
  const Rows rows{std::max(firstRow, 0), std::min(endRow, raster.Height())};
  if (rows.first >= rows.end) return;
  for (int i = 0; i < 4; ++i) {
    const PixelPoint a = quad[i], b = quad[(i + 1) % 4];
    if (penWidth <= 1) {
      ThinLine(raster, rows, a, b);
    } else {
      WideLine(raster, rows, a, b, penWidth);
    }
  }
}

}  // namespace rectiq::engine
