#include "engine/bicubic_sampler.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/warp_simd.h"

namespace rectiq::engine {
namespace {

std::vector<const std::uint8_t*> RowsOf(const Raster& r) {
  std::vector<const std::uint8_t*> rows;
  for (int y = 0; y < r.Height(); ++y) rows.push_back(r.Row(y));
  return rows;
}

Raster Uniform(int w, int h, std::uint8_t v) {
  Raster r(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) r.SetPixel(x, y, v, v, v);
  return r;
}

TEST(CubicWeight, KernelValues) {
  struct Case {
    float t;
    float expected;
  } cases[] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {2.0f, 0.0f}, {3.0f, 0.0f}, {-0.5f, 0.0f}};
  for (const Case& c : cases) EXPECT_EQ(CubicWeight(c.t), c.expected) << "t = " << c.t;
  EXPECT_NEAR(CubicWeight(std::sqrt(2.0f)), -0.0710678f, 5e-8f);
  // Lowest point of the negative lobe: -2/27 at t = 4/3.
  EXPECT_NEAR(CubicWeight(4.0f / 3.0f), -2.0f / 27.0f, 1e-7f);
}

TEST(BicubicSample, OnePixelRasterGivesThatPixel) {
  Raster r(1, 1);
  r.SetPixel(0, 0, 12, 34, 56);
  const auto rows = RowsOf(r);
  std::uint8_t out[3];
  BicubicSample(rows.data(), r, out, 0.0f, 0.0f);
  EXPECT_EQ(out[0], 12);
  EXPECT_EQ(out[1], 34);
  EXPECT_EQ(out[2], 56);
}

TEST(BicubicSample, UniformInteriorKeepsValueAndCornerLosesOneLevel) {
  const Raster r = Uniform(5, 4, 200);
  const auto rows = RowsOf(r);
  std::uint8_t out[3];
  BicubicSample(rows.data(), r, out, 2.0f, 1.0f);
  EXPECT_EQ(out[0], 200);
  // At the corner only the pixel and its diagonal neighbour weigh: 1.0765048 and -0.0765048
  // add up to slightly less than one and the sum is truncated.
  BicubicSample(rows.data(), r, out, 0.0f, 0.0f);
  EXPECT_EQ(out[0], 199);
  EXPECT_EQ(out[1], 199);
  EXPECT_EQ(out[2], 199);
}

TEST(BicubicSample, SamplingOnAPixelSharpensAgainstDiagonals) {
  struct Case {
    std::uint8_t centre, surround, expected;
  } cases[] = {{0, 255, 0}, {255, 0, 255}};
  for (const Case& c : cases) {
    Raster r = Uniform(5, 5, c.surround);
    r.SetPixel(2, 2, c.centre, c.centre, c.centre);
    const auto rows = RowsOf(r);
    std::uint8_t out[3];
    BicubicSample(rows.data(), r, out, 2.0f, 2.0f);
    EXPECT_EQ(out[1], c.expected) << int(c.centre) << " in " << int(c.surround);
  }
  // A grey pixel among diagonals of another grey: 1.3971773 * 100 - 4 * 0.0992943 * 50 = 119.86.
  Raster r = Uniform(5, 5, 0);
  r.SetPixel(2, 2, 100, 100, 100);
  for (int d : {1, 3})
    for (int e : {1, 3}) r.SetPixel(d, e, 50, 50, 50);
  const auto rows = RowsOf(r);
  std::uint8_t out[3];
  BicubicSample(rows.data(), r, out, 2.0f, 2.0f);
  EXPECT_EQ(out[2], 119);
}

TEST(BicubicSample, LastColumnAndRowExcludeOutsideTaps) {
  // A horizontal ramp: at the last column the taps to the right are left out, so the value
  // stays that of the edge pixels rather than reading past the row.
  Raster r(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) r.SetPixel(x, y, std::uint8_t(60 * x), 0, 0);
  const auto rows = RowsOf(r);
  std::uint8_t out[3];
  BicubicSample(rows.data(), r, out, 3.0f, 3.0f);
  // Taps in columns 2, 3 and rows 2, 3: weights 1 (3,3) and -0.0710678 (2,2) only.
  // 180 * 1.0765048 - 120 * 0.0765048 = 184.59 -> 184.
  EXPECT_EQ(out[0], 184);
}

TEST(BicubicSampleMany, TapsJustInsideDistanceTwoAndFlatPatchesMatchTheDefinition) {
  // Two kinds of position the many-lane kernels treat apart: a corner tap just inside distance
  // 2, whose weight is tiny (down to about 2^-47), and a flat patch of the source, whose colour
  // sums lie next to a whole number, so that a sum in single precision cannot settle the byte
  // and the exact sums must. Every byte a kernel writes must be the definition's.
  Raster source(64, 48);
  std::mt19937 random(20241218);
  for (int y = 0; y < source.Height(); ++y) {
    for (int x = 0; x < source.Width(); ++x) {
      if (x >= 32) {
        source.SetPixel(x, y, 77, 200, 13);
      } else {
        source.SetPixel(x, y, std::uint8_t(random()), std::uint8_t(random()),
                        std::uint8_t(random()));
      }
    }
  }
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_real_distribution<float> shortfall(-22.0f, -8.0f);  // log2 of 2 - distance
  std::vector<float> xs;
  std::vector<float> ys;
  while (xs.size() < 4000) {
    const int cx = 2 + int(random() % 56);
    const int cy = 2 + int(random() % 40);
    const float fx = unit(random);
    // The tap (cx - 1, cy - 1) at distance 2 - 2^s: (1 + fx)^2 + (1 + fy)^2 = (2 - 2^s)^2.
    const double d = 2 - std::exp2(double(shortfall(random)));
    const double rest = d * d - (1 + double(fx)) * (1 + double(fx));
    if (rest < 1) continue;
    const float fy = float(std::sqrt(rest) - 1);
    if (!(fy >= 0 && fy < 1)) continue;
    // Half of them transposed, so that the tiny weight also falls on other lanes' rows.
    const bool swap = xs.size() % 2 == 1;
    xs.push_back(float(cx) + (swap ? fy : fx));
    ys.push_back(float(cy) + (swap ? fx : fy));
  }
  for (int i = 0; i < 2000; ++i) {  // inside the flat half, away from its edge
    xs.push_back(36 + 24 * unit(random));
    ys.push_back(2 + 42 * unit(random));
  }
  const auto rows = RowsOf(source);
  const int n = int(xs.size());
  for (const WarpSimd simd : kEveryWarpSimd) {
    if (simd == WarpSimd::kBaseline || simd > WidestWarpSimd()) continue;
    const ScopedWarpSimdLimit limit(simd);
    std::vector<std::uint8_t> out(3 * std::size_t(n), 0);
    std::vector<std::uint8_t*> pixels(n);
    for (int i = 0; i < n; ++i) pixels[i] = &out[3 * std::size_t(i)];
    std::vector<int> left(n);
    const int leftCount =
        BicubicSampleManyCertified(source, xs.data(), ys.data(), pixels.data(), n, left.data());
    std::vector<bool> wasLeft(n, false);
    for (int k = 0; k < leftCount; ++k) wasLeft[left[k]] = true;
    int checked = 0;
    for (int i = 0; i < n; ++i) {
      if (wasLeft[i]) continue;
      std::uint8_t expected[3];
      BicubicSample(rows.data(), source, expected, xs[i], ys[i]);
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(int(pixels[i][c]), int(expected[c]))
            << WarpSimdName(simd) << " at (" << xs[i] << ", " << ys[i] << "), colour " << c;
      }
      ++checked;
    }
    // The kernel must take some of them itself, or the comparison proves nothing.
    EXPECT_GT(checked, 0) << WarpSimdName(simd);
  }
}

}  // namespace
}  // namespace rectiq::engine
