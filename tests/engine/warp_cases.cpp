#include "tests/engine/warp_cases.h"

#include <random>
#include <sstream>
#include <typeinfo>

#include <gtest/gtest.h>

#include "engine/errors.h"

namespace rectiq::engine {

Raster TestImage(ImageKind kind, int w, int h, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Raster r(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t v[3] = {};
      switch (kind) {
        case ImageKind::kFlat:  // colour sums land exactly on integers
          v[0] = 200, v[1] = 17, v[2] = 255;
          break;
        case ImageKind::kTwoLevel:  // large blocks of two values: sums on integers, and edges
          v[0] = v[1] = v[2] = ((x / 4 + y / 3) % 2) ? 255 : 0;
          break;
        case ImageKind::kChecker:
          v[0] = v[1] = v[2] = ((x + y) % 2) ? 240 : 16;
          break;
        case ImageKind::kRamps:
          v[0] = std::uint8_t(x * 255 / std::max(1, w - 1));
          v[1] = std::uint8_t(y * 255 / std::max(1, h - 1));
          v[2] = std::uint8_t((x + y) * 127 / (w + h));
          break;
        case ImageKind::kNoise:
          v[0] = std::uint8_t(rng()), v[1] = std::uint8_t(rng()), v[2] = std::uint8_t(rng());
          break;
      }
      r.SetPixel(x, y, v[0], v[1], v[2]);
    }
  }
  return r;
}

WarpOptions EventOutlets::With(WarpOptions options) {
  options.bicubic = bicubic;
  options.cornersMatched = [this](const CornerMatch& match) {
    for (int k = 0; k < 4; ++k) {
      events.push_back("corner " + std::to_string(match.chosen[k]) + ":" +
                       std::to_string(match.chosenPoints[k].x) + ", " +
                       std::to_string(match.chosenPoints[k].y));
    }
  };
  options.progress = [this](int done, int rows) {
    events.push_back("rows " + std::to_string(done) + " / " + std::to_string(rows));
    AfterProgress();
  };
  return options;
}

RecordedWarp RunWarp(const WarpCase& c, const WarpOptions& options) {
  RecordedWarp run;
  run.outlets.bicubic = c.bicubic;
  Raster source = c.source;
  try {
    CorrectTrapezoid(c.quad, c.w, c.h, source, run.corrected, run.outlets.With(options));
  } catch (const std::exception& e) {
    run.error = std::string(typeid(e).name()) + ": " + e.what();
  }
  return run;
}

namespace {

void ExpectSameRun(const RecordedWarp& got, const RecordedWarp& want, const std::string& where) {
  EXPECT_EQ(got.error, want.error) << where;
  EXPECT_EQ(got.outlets.events, want.outlets.events) << where;
  ASSERT_EQ(got.corrected.Width(), want.corrected.Width()) << where;
  ASSERT_EQ(got.corrected.Height(), want.corrected.Height()) << where;
  for (int y = 0; y < want.corrected.Height(); ++y) {
    for (int x = 0; x < want.corrected.Width(); ++x) {
      const std::uint8_t* g = got.corrected.Pixel(x, y);
      const std::uint8_t* w = want.corrected.Pixel(x, y);
      if (g[0] != w[0] || g[1] != w[1] || g[2] != w[2]) {
        FAIL() << where << ": pixel (" << x << ", " << y << ") is " << int(g[0]) << "," << int(g[1])
               << "," << int(g[2]) << ", the definition gives " << int(w[0]) << "," << int(w[1])
               << "," << int(w[2]);
      }
    }
  }
}

}  // namespace

void ExpectSameAsDefinition(const WarpCase& c, const std::vector<int>& threadCounts,
                            WarpCounts& counts) {
  WarpOptions definition;
  definition.threads = 1;
  definition.certified = false;
  const RecordedWarp want = RunWarp(c, definition);
  for (int threads : threadCounts) {
    WarpOptions fast;
    fast.threads = threads;
    fast.counts = &counts;
    const std::string where = c.name + (c.bicubic ? " (bicubic" : " (nearest") + ", " +
                              std::to_string(threads) + " threads)";
    ExpectSameRun(RunWarp(c, fast), want, where);
  }
}

void ExpectSameAsDefinition(const WarpCase& c, int threads) {
  WarpCounts counts;
  ExpectSameAsDefinition(c, {threads}, counts);
}

std::vector<WarpCase> KeystoneKinds(const Raster& source) {
  const int w = source.Width(), h = source.Height();
  auto at = [&](double fx, double fy) {
    return PixelPoint{std::int32_t(fx * (w - 1)), std::int32_t(fy * (h - 1))};
  };
  struct Kind {
    const char* name;
    PixelQuad quad;
    double extent;  // output size relative to the source; 0: the warp chooses
  } kinds[] = {
      {"mild keystone", {at(0.1, 0.12), at(0.9, 0.2), at(0.95, 0.9), at(0.06, 0.85)}, 0},
      {"strong keystone", {at(0.35, 0.05), at(0.65, 0.05), at(1, 0.95), at(0, 0.95)}, 0},
      {"nearly degenerate", {at(0.02, 0.1), at(0.98, 0.1), at(0.52, 0.6), at(0.48, 0.6)}, 0.9},
      {"minifying", {at(0, 0), at(1, 0.05), at(0.97, 1), at(0.02, 0.96)}, 0.3},
      {"magnifying", {at(0.45, 0.45), at(0.55, 0.46), at(0.56, 0.56), at(0.44, 0.55)}, 1},
  };
  std::vector<WarpCase> cases;
  for (const Kind& k : kinds) {
    const auto ew = std::int32_t(k.extent * w), eh = std::int32_t(k.extent * h);
    cases.push_back({k.name, source, k.quad, ew, eh, false});
  }
  return cases;
}

std::vector<WarpCase> AdversarialWarpCases(std::uint32_t seed, int randomCount, int scale) {
  std::vector<WarpCase> fixed;
  auto add = [&](std::string name, Raster source, PixelQuad quad, std::int32_t w, std::int32_t h) {
    fixed.push_back({std::move(name), std::move(source), quad, w, h, false});
  };
  // Positions exactly on integers: the decisions' own boundaries.
  add("identity", TestImage(ImageKind::kNoise, 9, 7, 1), {{{0, 0}, {8, 0}, {8, 6}, {0, 6}}}, 0, 0);
  // The same with whole groups of eight columns: the raster's last pixel is the last of one,
  // where a vector kernel must not read a dword past the raster's end.
  add("identity, whole groups of eight", TestImage(ImageKind::kNoise, 16, 5, 22),
      {{{0, 0}, {15, 0}, {15, 4}, {0, 4}}}, 0, 0);
  add("eightfold magnification, positions on eighths", TestImage(ImageKind::kNoise, 9, 7, 2),
      {{{0, 0}, {8, 0}, {8, 6}, {0, 6}}}, 64, 48);
  // Positions exactly on midpoints between floats (4096 + odd / 8192) and just beside them.
  add("float midpoints", TestImage(ImageKind::kNoise, 4100, 3, 3),
      {{{4096, 0}, {4097, 0}, {4097, 2}, {4096, 2}}}, 8192, 2);
  add("beside float midpoints", TestImage(ImageKind::kNoise, 4100, 3, 4),
      {{{4096, 0}, {4097, 0}, {4097, 2}, {4096, 2}}}, 8191, 3);
  // Positions just below integers beyond 4096, by less than half the gap between floats there:
  // the definition's float rounds them up onto the integer, the double below it stays.
  add("just below integers, within a float's rounding", TestImage(ImageKind::kNoise, 10010, 8, 21),
      {{{4100, 0}, {10001, 0}, {10003, 7}, {4101, 7}}}, 6001, 7);
  add("minifying", TestImage(ImageKind::kRamps, 64, 48, 5), {{{0, 0}, {63, 2}, {60, 47}, {1, 45}}},
      21, 15);
  // Sources smaller than the 4 x 4 taps.
  add("one pixel", TestImage(ImageKind::kNoise, 1, 1, 6), {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, 12,
      9);
  add("two by three", TestImage(ImageKind::kNoise, 2, 3, 7), {{{0, 0}, {1, 0}, {1, 2}, {0, 2}}}, 17,
      23);
  add("three by two", TestImage(ImageKind::kChecker, 3, 2, 8), {{{0, 1}, {2, 0}, {2, 1}, {0, 0}}},
      30, 11);
  // The smallest sources with whole 4 x 4 taps, and taps against the last row and column,
  // where the four-lane sampler reads each tap row past its last tap.
  add("four by five", TestImage(ImageKind::kNoise, 4, 5, 19), {{{0, 0}, {3, 0}, {3, 4}, {0, 4}}},
      37, 41);
  add("bottom right corner", TestImage(ImageKind::kNoise, 20, 12, 20),
      {{{13, 5}, {19, 5}, {19, 11}, {13, 11}}}, 61, 59);
  // Near the origin: positions below 1, where offsets to the taps are not exact in double.
  add("near the origin", TestImage(ImageKind::kNoise, 40, 40, 9),
      {{{0, 0}, {3, 0}, {3, 2}, {0, 3}}}, 50, 50);
  add("touching the edges", TestImage(ImageKind::kRamps, 60, 48, 10),
      {{{0, 3}, {59, 0}, {56, 47}, {3, 44}}}, 0, 0);
  // Colour sums that land on integers.
  add("flat", TestImage(ImageKind::kFlat, 30, 30, 11), {{{2, 5}, {27, 1}, {29, 29}, {0, 25}}}, 0,
      0);
  add("two levels", TestImage(ImageKind::kTwoLevel, 40, 30, 12),
      {{{3, 2}, {38, 5}, {36, 29}, {1, 27}}}, 0, 0);
  // Tiny fractions: taps just inside distance 2 with tiny weights.
  add("taps near distance two", TestImage(ImageKind::kNoise, 5, 5, 13),
      {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}}, 3999, 2);
  // Far-off and huge vertices, a pole inside the output (not convex), a strong keystone.
  add("far-off vertices", TestImage(ImageKind::kNoise, 50, 50, 14),
      {{{-1000000, -5}, {1000000, 0}, {60, 1000000}, {0, 40}}}, 120, 80);
  add("huge coordinates", TestImage(ImageKind::kNoise, 50, 50, 15),
      {{{0, 0}, {2000000000, 0}, {2000000000, 2000000000}, {0, 2000000000}}}, 100, 100);
  add("not convex", TestImage(ImageKind::kNoise, 50, 50, 16),
      {{{0, 0}, {40, 0}, {10, 10}, {0, 40}}}, 60, 60);
  add("nearly degenerate", TestImage(ImageKind::kRamps, 80, 60, 17),
      {{{0, 0}, {79, 0}, {41, 30}, {38, 30}}}, 90, 70);
  add("strong keystone", TestImage(ImageKind::kNoise, 80, 60, 18),
      {{{30, 0}, {50, 0}, {79, 59}, {0, 59}}}, 0, 0);

  std::mt19937 rng(seed);
  auto below = [&rng](int n) { return int(rng() % std::uint32_t(n)); };
  for (int i = 0; i < randomCount; ++i) {
    const int w = 10 + below(60), h = 10 + below(60);
    const ImageKind kind = ImageKind(below(5));
    PixelQuad q = {{{below(w / 2) - 3, below(h / 2) - 3},
                    {w - 1 - below(w / 2) + 3, below(h / 2) - 3},
                    {w - 1 - below(w / 2) + 3, h - 1 - below(h / 2) + 3},
                    {below(w / 2) - 3, h - 1 - below(h / 2) + 3}}};
    const bool given = below(2) == 1;
    add("random " + std::to_string(i), TestImage(kind, w, h, rng()), q,
        given ? (5 + below(120)) * scale : 0, given ? (5 + below(120)) * scale : 0);
  }

  std::vector<WarpCase> cases;
  for (bool bicubic : {false, true}) {
    for (WarpCase c : fixed) {
      c.bicubic = bicubic;
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

std::string WarpSimdTestName(WarpSimd simd) {
  switch (simd) {
    case WarpSimd::kBaseline:
      return "Baseline";
    case WarpSimd::kAvx2:
      return "Avx2";
    case WarpSimd::kAvx512:
      return "Avx512";
    case WarpSimd::kAvx512Vbmi:
      return "Avx512Vbmi";
  }
  return "Unknown";
}

}  // namespace rectiq::engine
