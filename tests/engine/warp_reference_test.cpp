// The warp against a deliberately naive reference written from the rules alone: per pixel,
// no row tables, no shared helpers. Tolerance 0.
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/keystone_warp.h"

namespace rectiq::engine {
namespace {

// Computes the whole warp a second time in plain long double arithmetic and compares the engine's
// output with it byte for byte. Each trial draws a picture and a quad, then hands both to RefWarp
// and to CorrectTrapezoid. RefWarp orders the vertices, settles the output size, solves the
// projective map from output to source and samples each pixel, going through RefBicubic and
// RefKernel in bicubic mode. Values drop to float only at chosen points, and moving one of those
// roundings could change a byte. One generator feeds the trials in sequence, so an extra draw
// changes what follows it.
struct Img {
  int w = 0, h = 0;
  std::vector<std::uint8_t> bgr;
  std::uint8_t at(int x, int y, int c) const { return bgr[(std::size_t(y) * w + x) * 3 + c]; }
};

struct Pt {
  long long x, y;
};

// Cubic convolution in two pieces that meet at zero: t = 0 gives 1, t = 0.5 gives 0.5625, t = 1
// and t = 2 give 0. Between 1 and 2 it is negative, -0.0625 at 1.5.
float RefKernel(float t) {
  long double x = t;
  if (x < 0) return 0;
  if (x <= 1) return float(1.5L * x * x * x - 2.5L * x * x + 1);
  if (x <= 2) return float(-0.5L * x * x * x + 2.5L * x * x - 4 * x + 2);
  return 0;
}

void RefBicubic(const Img& s, float xs, float ys, std::uint8_t out[3]) {
  const int ix = int(std::floor(xs)), iy = int(std::floor(ys));
  float weights[4][4];
  float total = 0;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      const int col = ix - 1 + c, row = iy - 1 + r;
      if (col < 0 || row < 0 || col > s.w - 1 || row > s.h - 1) {
        // Marks a tap outside the source. Kernel values stay between -1 and 1, so no real weight
        // can equal it.
        weights[r][c] = -256;
        continue;
      }
      const long double ddx = (long double)col - xs, ddy = (long double)row - ys;
      // The weight depends on the straight-line distance to the tap, not on a product of a row and
      // a column weight.
      const float dist = float(std::sqrt(ddx * ddx + ddy * ddy));
      weights[r][c] = RefKernel(dist);
      // The float total depends on the order of addition, here row by row.
      total = total + weights[r][c];
    }
  }
  long double sums[3] = {0, 0, 0};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (weights[r][c] == -256) continue;
      // Dividing by the total makes up for taps lost at the border. The quotient is rounded to
      // float before it multiplies a sample.
      const float w = float((long double)weights[r][c] / total);
      for (int ch = 0; ch < 3; ++ch) sums[ch] += s.at(ix - 1 + c, iy - 1 + r, ch) * (long double)w;
    }
  }
  for (int ch = 0; ch < 3; ++ch) {
    long double v = sums[ch];
    // Negative weights can push a sum outside 0 to 255. After clamping the fraction is dropped, so
    // 254.9 becomes 254.
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    out[ch] = std::uint8_t(std::trunc(v));
  }
}

// Returns the output image for the quad; the sizes and corner choice follow the rules.
Img RefWarp(const Img& s, const Pt in[4], int W, int H, bool bicubic) {
  Pt corner[4] = {{0, 0}, {s.w - 1, 0}, {s.w - 1, s.h - 1}, {0, s.h - 1}};
  Pt p[4];
  int pick[4];
  for (int k = 0; k < 4; ++k) {
    double best = std::sqrt(double(s.w * s.w + s.h * s.h));
    pick[k] = 0;
    for (int i = 0; i < 4; ++i) {
      const double d = std::sqrt(double((in[i].x - corner[k].x) * (in[i].x - corner[k].x) +
                                        (in[i].y - corner[k].y) * (in[i].y - corner[k].y)));
      // Strict, so on a tie the lower index wins; a vertex no nearer than the source's diagonal is
      // not picked.
      if (best > d) {
        best = d;
        pick[k] = i;
      }
    }
  }
  // The picked order counts only if the indices add up to 6, as 0+1+2+3 does; otherwise the
  // vertices stay as given.
  for (int k = 0; k < 4; ++k)
    p[k] = pick[0] + pick[1] + pick[2] + pick[3] == 6 ? in[pick[k]] : in[k];
  auto len = [](Pt a, Pt b) {
    return std::sqrt((long double)((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)));
  };
  // One zero is enough to derive both sizes. With top 100, bottom 64 and both sides 80, the width
  // is 82 and the height 80 * sqrt(100/64) = 100.
  if (W == 0 || H == 0) {
    const long double top = len(p[0], p[1]), bottom = len(p[3], p[2]);
    const long double left = len(p[0], p[3]), right = len(p[1], p[2]);
    const long double rTB = bottom < top ? std::sqrt(top / bottom) : std::sqrt(bottom / top);
    const long double rLR = right < left ? std::sqrt(left / right) : std::sqrt(right / left);
    W = int(std::nearbyint((top + bottom) / 2 * rLR));
    H = int(std::nearbyint((left + right) / 2 * rTB));
  }
  // Sx and Sy are zero for a parallelogram; g and h then vanish and the map is affine.
  const long double Sx = p[0].x - p[1].x + p[2].x - p[3].x;
  const long double Sy = p[0].y - p[1].y + p[2].y - p[3].y;
  const long double dx1 = p[1].x - p[2].x, dx2 = p[3].x - p[2].x;
  const long double dy1 = p[1].y - p[2].y, dy2 = p[3].y - p[2].y;
  const long double D = dx1 * dy2 - dx2 * dy1;
  // Dividing by W and H lets the map take pixel indices directly: (0,0) lands on p[0], (W,0) on
  // p[1] and (0,H) on p[3].
  const long double g = (Sx * dy2 - dx2 * Sy) / (D * W);
  const long double h = (dx1 * Sy - Sx * dy1) / (D * H);
  const long double a = p[1].x * g + (long double)(p[1].x - p[0].x) / W;
  const long double b = p[3].x * h + (long double)(p[3].x - p[0].x) / H;
  const long double c = p[0].x;
  const long double d = p[1].y * g + (long double)(p[1].y - p[0].y) / W;
  const long double e = p[3].y * h + (long double)(p[3].y - p[0].y) / H;
  const long double f = p[0].y;

  Img out;
  // Both end columns are included, so W = 82 gives 83 pixels.
  out.w = W + 1;
  out.h = H + 1;
  out.bgr.assign(std::size_t(out.w) * out.h * 3, 0);
  for (int row = 0; row <= H; ++row) {
    for (int col = 0; col <= W; ++col) {
      const long double q = g * col + h * row + 1;
      // Rounded to float before the bounds test, so the rounded position decides whether a pixel
      // on the edge stays black.
      const float xs = float((a * col + b * row + c) / q);
      const float ys = float((d * col + e * row + f) / q);
      std::uint8_t px[3] = {0, 0, 0};
      if (!(xs < 0 || ys < 0 || xs > s.w - 1 || ys > s.h - 1)) {
        if (bicubic) {
          RefBicubic(s, xs, ys, px);
        } else {
          for (int ch = 0; ch < 3; ++ch)
            px[ch] = s.at(int(std::trunc(xs)), int(std::trunc(ys)), ch);
        }
      }
      for (int ch = 0; ch < 3; ++ch) out.bgr[(std::size_t(row) * out.w + col) * 3 + ch] = px[ch];
    }
  }
  return out;
}

// The ramps divide by w - 1 and h - 1, so both sides must exceed 1. Only the noise kind draws from
// rng.
Img MakeImage(int kind, int w, int h, std::mt19937& rng) {
  Img img;
  img.w = w;
  img.h = h;
  img.bgr.resize(std::size_t(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t v[3];
      switch (kind) {
        case 0:  // checkerboard of 3-pixel squares
          v[0] = v[1] = v[2] = ((x / 3 + y / 3) % 2) ? 255 : 0;
          break;
        case 1:  // ramps in each channel
          v[0] = std::uint8_t(x * 255 / (w - 1));
          v[1] = std::uint8_t(y * 255 / (h - 1));
          v[2] = std::uint8_t((x + y) * 127 / (w + h));
          break;
        case 2:  // grid lines on grey
          v[0] = v[1] = v[2] = (x % 5 == 0 || y % 5 == 0) ? 250 : 90;
          break;
        default:  // noise: exposes any misaddressed tap
          v[0] = std::uint8_t(rng());
          v[1] = std::uint8_t(rng());
          v[2] = std::uint8_t(rng());
      }
      for (int c = 0; c < 3; ++c) img.bgr[(std::size_t(y) * w + x) * 3 + c] = v[c];
    }
  }
  return img;
}

TEST(WarpReference, RandomConvexQuadsMatchTheNaiveWarpExactly) {
  std::mt19937 rng(20241215);
  auto below = [&rng](int n) { return int(rng() % std::uint32_t(n)); };
  int compared = 0;
  for (int trial = 0; trial < 48; ++trial) {
    const int w = 20 + below(30), h = 15 + below(30);
    const Img src = MakeImage(trial % 4, w, h, rng);
    // A convex quad: one point near each raster corner, jittered inwards and outwards.
    Pt quad[4] = {{below(w / 3) - 2, below(h / 3) - 2},
                  {w - 1 - below(w / 3) + 2, below(h / 3) - 2},
                  {w - 1 - below(w / 3) + 2, h - 1 - below(h / 3) + 2},
                  {below(w / 3) - 2, h - 1 - below(h / 3) + 2}};
    // Any starting vertex, either direction: the polyline order the user drew.
    const int start = below(4), dir = below(2) ? 1 : 3;
    Pt ordered[4];
    PixelQuad pq;
    for (int i = 0; i < 4; ++i) {
      ordered[i] = quad[(start + dir * i) % 4];
      pq[i] = {std::int32_t(ordered[i].x), std::int32_t(ordered[i].y)};
    }
    // Tied to the picture kind by parity: ramps and noise run bicubic, checkerboard and grid
    // nearest.
    const bool bicubic = trial % 2 == 1;
    // Every third trial fixes a size from 10 to 49; the others pass zeros, so the derived size is
    // compared too.
    const int W = trial % 3 == 2 ? 10 + below(40) : 0;
    const int H = trial % 3 == 2 ? 10 + below(40) : 0;

    const Img want = RefWarp(src, ordered, W, H, bicubic);

    Raster source(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        source.SetPixel(x, y, src.at(x, y, 0), src.at(x, y, 1), src.at(x, y, 2));
    Raster corrected;
    CorrectTrapezoid(pq, W, H, source, corrected, {.bicubic = bicubic});

    // Must stop the test on a mismatch, since the loops below index the engine's raster by the
    // reference's size.
    ASSERT_EQ(corrected.Width(), want.w) << "trial " << trial;
    ASSERT_EQ(corrected.Height(), want.h) << "trial " << trial;
    for (int y = 0; y < want.h; ++y) {
      for (int x = 0; x < want.w; ++x) {
        for (int c = 0; c < 3; ++c) {
          const int got = corrected.Pixel(x, y)[c];
          const int expected = want.bgr[(std::size_t(y) * want.w + x) * 3 + c];
          if (got != expected) {
            std::ostringstream quadText;
            for (const Pt& pt : ordered) quadText << "(" << pt.x << "," << pt.y << ")";
            FAIL() << "trial " << trial << " pixel (" << x << "," << y << ") channel " << c
                   << ": engine " << got << ", reference " << expected << "; source " << w << "x"
                   << h << " kind " << trial % 4 << " quad " << quadText.str() << " W,H " << W
                   << "," << H << (bicubic ? " bicubic" : " nearest");
          }
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace rectiq::engine
