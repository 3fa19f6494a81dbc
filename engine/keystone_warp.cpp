#include "engine/keystone_warp.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/bicubic_sampler.h"
#include "engine/checked_float.h"
#include "engine/size_estimate.h"

namespace rectiq::engine {

namespace {

// Matches each raster corner (top-left, top-right, bottom-right, bottom-left) to the nearest
// quad point, logging each choice. Only a choice that takes every point once is a corner set;
// any other (two corners on one point) is dropped in favour of the polyline order, since
// indices such as 1, 1, 2, 2 would give a corner set with a side of length zero.
PixelQuad MatchCorners(const PixelQuad& quad, int ws, int hs, WarpOutlets& outlets) {
  const PixelPoint corners[4] = {{0, 0}, {ws - 1, 0}, {ws - 1, hs - 1}, {0, hs - 1}};
  // 64-bit squares: a 32-bit sum would wrap for rasters wider than 46340 pixels.
  const double diagonal = std::sqrt(double(std::int64_t(ws) * ws + std::int64_t(hs) * hs));
  PixelQuad matched;
  unsigned chosen = 0;  // one bit per quad point taken
  for (int k = 0; k < 4; ++k) {
    double best = diagonal;
    int bestIndex = 0;
    for (int i = 0; i < 4; ++i) {
      const std::int64_t dx = std::int64_t(quad[i].x) - corners[k].x;
      const std::int64_t dy = std::int64_t(quad[i].y) - corners[k].y;
      const double distance = std::sqrt(double(dx) * double(dx) + double(dy) * double(dy));
      if (best > distance) {
        best = distance;
        bestIndex = i;
      }
    }
    matched[k] = quad[bestIndex];
    chosen |= 1u << bestIndex;
    outlets.AppendLog(std::to_string(bestIndex) + ":" + std::to_string(matched[k].x) + ", " +
                      std::to_string(matched[k].y));
  }
  return chosen == 0b1111 ? matched : quad;
}

// Differences of 32-bit coordinates take 33 bits and their squares up to 66: the sum is formed
// in 128 bits, exact for every pair of vertices, and only then rounded to extended precision.
Extended SideLength(const PixelPoint& p, const PixelPoint& q) {
  __extension__ typedef unsigned __int128 Square;
  const std::int64_t dx = std::int64_t(q.x) - p.x;
  const std::int64_t dy = std::int64_t(q.y) - p.y;
  const Square ax = Square(dx < 0 ? -dx : dx);
  const Square ay = Square(dy < 0 ? -dy : dy);
  const Square sum = ax * ax + ay * ay;
  return std::sqrt(Extended(sum));
}

std::string FormatExtent(Extended v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0Lf", v + 1);
  return text;
}

struct Coefficients {
  Extended a, b, c, d, e, f, g, h;
};

// The projective map of the output rectangle [0, W] x [0, H] onto the corner set, with the
// divisions by W and H folded in.
Coefficients MapCoefficients(const PixelQuad& p, std::int32_t W, std::int32_t H) {
  const std::int64_t x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y;
  const std::int64_t x2 = p[2].x, y2 = p[2].y, x3 = p[3].x, y3 = p[3].y;
  const std::int64_t sx = x0 - x1 + x2 - x3;
  const std::int64_t sy = y0 - y1 + y2 - y3;
  const std::int64_t dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
  const Extended D = Extended(dx1) * Extended(dy2) - Extended(dx2) * Extended(dy1);
  Coefficients k;
  k.g = CheckedDivide(Extended(sx) * dy2 - Extended(dx2) * sy, D * W);
  k.h = CheckedDivide(Extended(dx1) * sy - Extended(sx) * dy1, D * H);
  k.a = x1 * k.g + CheckedDivide(Extended(x1 - x0), W);
  k.b = x3 * k.h + CheckedDivide(Extended(x3 - x0), H);
  k.c = x0;
  k.d = y1 * k.g + CheckedDivide(Extended(y1 - y0), W);
  k.e = y3 * k.h + CheckedDivide(Extended(y3 - y0), H);
  k.f = y0;
  return k;
}

}  // namespace

void CorrectTrapezoid(const PixelQuad& quad, std::int32_t W, std::int32_t H, Raster& source,
                      Raster& corrected, WarpOutlets& outlets) {
  const bool bicubic = outlets.BicubicChecked();
  const int ws = source.Width();
  const int hs = source.Height();

  const PixelQuad p = MatchCorners(quad, ws, hs, outlets);

  if (W == 0 || H == 0) {
    const RectSize size = EstimateRectSize(SideLength(p[0], p[1]), SideLength(p[3], p[2]),
                                           SideLength(p[0], p[3]), SideLength(p[1], p[2]));
    // A nearly degenerate quadrilateral can estimate billions of pixels: refuse before rounding
    // into 32 bits, let alone allocating.
    if (!(size.width < kMaxRasterSide && size.height < kMaxRasterSide)) {
      throw SizeError("the corrected image would be " + FormatExtent(size.width) + " x " +
                      FormatExtent(size.height) + " pixels, beyond the limit of " +
                      std::to_string(kMaxRasterSide) + " per side");
    }
    W = CheckedRound(size.width);
    H = CheckedRound(size.height);
  }
  CheckRasterSize(std::int64_t{W} + 1, std::int64_t{H} + 1);
  corrected.Resize(W + 1, H + 1);

  const Coefficients k = MapCoefficients(p, W, H);

  // Row tables, fetched once: every pixel is addressed as row start plus three bytes a column.
  std::vector<const std::uint8_t*> srcRows(hs);
  for (int y = 0; y < hs; ++y) srcRows[y] = source.Row(y);
  const int outRows = H + 1;
  const int outCols = W + 1;
  std::vector<std::uint8_t*> dstRows(outRows);
  for (int y = 0; y < outRows; ++y) dstRows[y] = corrected.Row(y);

  const float lastX = float(ws - 1);
  const float lastY = float(hs - 1);
  const std::string ofRows = " / " + std::to_string(outRows);

  for (int row = 0; row < outRows; ++row) {
    std::uint8_t* out = dstRows[row];
    for (int col = 0; col < outCols; ++col, out += 3) {
      const Extended q = k.g * col + k.h * row + 1;
      const float xs = CheckedToFloat(CheckedDivide(k.a * col + k.b * row + k.c, q));
      const float ys = CheckedToFloat(CheckedDivide(k.d * col + k.e * row + k.f, q));
      if (xs < 0 || ys < 0 || xs > lastX || ys > lastY) {
        out[0] = out[1] = out[2] = 0;
      } else if (bicubic) {
        BicubicSample(srcRows.data(), source, out, xs, ys);
      } else {
        const std::uint8_t* in = srcRows[int(ys)] + 3 * std::size_t(int(xs));
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
      }
    }
    const int done = row + 1;
    if (done % 10 == 0) {
      outlets.SetResultText(std::to_string(done) + ofRows);
      outlets.PumpMessages();
    }
  }

  outlets.SetResultText(std::to_string(outCols) + " x " + std::to_string(outRows));
  outlets.ShowCorrected(corrected);
  outlets.PumpMessages();
}

}  // namespace rectiq::engine
