#include "engine/proportions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/corner_matching.h"
#include "engine/errors.h"
#include "engine/size_estimate.h"
#include "tests/support/pinhole_camera.h"

namespace rectiq::engine {
namespace {

using testing::Shot;
using testing::TracedQuad;

double DefaultAspect(const PixelQuad& quad, int ws, int hs) {
  const RectSize size = EstimateCornerSetSize(MatchRasterCorners(quad, ws, hs).corners);
  return double(size.width / size.height);
}

// From a photo straight on to strongly tilted: the camera model finds the focal length and the
// proportions wherever both vanishing points are finite, and never leaves a sane range.
TEST(EstimateProportions, CamerasFromFrontoParallelToStronglyTilted) {
  struct Case {
    const char* name;
    Shot shot;
    ProportionsBasis basis;
    double ratioTolerance;  // relative
  };
  const Case cases[] = {
      {"straight on", {.ratio = 1.414, .focal = 1000}, ProportionsBasis::kParallelSides, 0.003},
      {"straight on, turned",
       {.ratio = 0.7, .focal = 1000, .roll = 8},
       ProportionsBasis::kParallelSides,
       0.006},
      {"slight tilt both ways",
       {.ratio = 1.5, .focal = 1100, .pitch = 8, .yaw = -10, .distance = 2.2},
       ProportionsBasis::kCameraModel,
       0.01},
      {"moderate tilt",
       {.ratio = 1.2, .focal = 1000, .pitch = 20, .yaw = 25, .roll = 3, .distance = 2.5},
       ProportionsBasis::kCameraModel,
       0.005},
      {"strong tilt, wide lens",
       {.ratio = 0.6, .focal = 840, .pitch = -35, .yaw = 38, .roll = -6, .distance = 2.2},
       ProportionsBasis::kCameraModel,
       0.01},
      {"strong tilt, long lens, off centre",
       {.ratio = 2.1,
        .focal = 2100,
        .pitch = 30,
        .yaw = -35,
        .distance = 4.5,
        .offsetX = 0.4,
        .offsetY = -0.2},
       ProportionsBasis::kCameraModel,
       0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixelQuad quad = TracedQuad(c.shot);
    const Proportions p = EstimateProportions(quad, c.shot.width, c.shot.height);
    EXPECT_EQ(p.basis, c.basis);
    EXPECT_NEAR(p.widthOverHeight / c.shot.ratio, 1, c.ratioTolerance);
    if (c.basis == ProportionsBasis::kCameraModel) {
      EXPECT_NEAR(p.focalLength / c.shot.focal, 1, 0.1);
      // The default rule misses these proportions; the camera model is the point.
      EXPECT_GT(std::abs(DefaultAspect(quad, c.shot.width, c.shot.height) / c.shot.ratio - 1),
                std::abs(p.widthOverHeight / c.shot.ratio - 1));
    } else {
      EXPECT_EQ(p.focalLength, 0);
      EXPECT_DOUBLE_EQ(p.widthOverHeight, DefaultAspect(quad, c.shot.width, c.shot.height));
    }
  }
}

// Where the corners cannot tell the focal length, the typical one serves, and where they say
// something no camera does, they are not believed.
TEST(EstimateProportions, FallsBackToTheTypicalFocalLengthAndSaysWhy) {
  struct Case {
    const char* name;
    PixelQuad quad;
    ProportionsBasis basis;
  };
  const Case cases[] = {
      // A façade shot upward: the verticals meet, the horizontals stay parallel.
      {"one pair parallel",
       {{{300, 150}, {900, 150}, {1000, 750}, {200, 750}}},
       ProportionsBasis::kOnePairParallel},
      {"imaginary focal length",
       {{{400, 100}, {900, 120}, {1000, 700}, {300, 650}}},
       ProportionsBasis::kImaginaryFocalLength},
      {"focal length too short",
       {{{500, 400}, {700, 410}, {705, 500}, {495, 505}}},
       ProportionsBasis::kImplausibleFocalLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Proportions p = EstimateProportions(c.quad, 1200, 900);
    EXPECT_EQ(p.basis, c.basis);
    EXPECT_EQ(p.focalLength, TypicalFocalLength(1200, 900));
    EXPECT_EQ(p.focalLength, 1200);
    // Sane: within a factor of two of what the default rule says.
    const double byDefault = DefaultAspect(c.quad, 1200, 900);
    EXPECT_GT(p.widthOverHeight, byDefault / 2);
    EXPECT_LT(p.widthOverHeight, byDefault * 2);
  }
  // The upward façade: with a focal length of 1200 pixels, the tilt that makes 800 pixels at the
  // bottom 600 at the top also stretches the height.
  const Proportions facade =
      EstimateProportions({{{300, 150}, {900, 150}, {1000, 750}, {200, 750}}}, 1200, 900);
  EXPECT_LT(facade.widthOverHeight, 700.0 / 600);
}

// Sides a hair from parallel, as rounding leaves them, neither blow up nor turn the focal
// length absurd: the proportions move smoothly as one tilt shrinks to nothing.
TEST(EstimateProportions, NearlyParallelSidesStaySteady) {
  for (const double yaw : {3.0, 1.0, 0.3, 0.1, 0.01, 0.0}) {
    for (const int width : {1200, 4000}) {
      SCOPED_TRACE("yaw " + std::to_string(yaw) + ", width " + std::to_string(width));
      const Shot shot{.ratio = 1.3,
                      .focal = 1.0 * width,
                      .pitch = 25,
                      .yaw = yaw,
                      .distance = 2.5,
                      .width = width,
                      .height = width * 3 / 4};
      const Proportions p = EstimateProportions(TracedQuad(shot), shot.width, shot.height);
      EXPECT_TRUE(std::isfinite(p.widthOverHeight));
      // The focal length is the typical one, or near it (the true one here).
      EXPECT_NEAR(p.focalLength / width, 1, 0.25);
      EXPECT_NEAR(p.widthOverHeight / shot.ratio, 1, 0.05);
    }
  }
}

// The same outline in any polyline order gives the same upright proportions; sideRatio follows
// the polyline's own sides, so another raster that turns the outline otherwise can use it.
TEST(EstimateProportions, FollowsTheWarpsOrientation) {
  const Shot shot{.ratio = 1.6, .focal = 1300, .pitch = 18, .yaw = -22, .distance = 3};
  const PixelQuad q = TracedQuad(shot);
  const Proportions upright = EstimateProportions(q, shot.width, shot.height);
  for (int start = 0; start < 4; ++start) {
    for (const int step : {1, 3}) {
      PixelQuad order;
      for (int i = 0; i < 4; ++i) order[i] = q[(start + step * i) % 4];
      const Proportions p = EstimateProportions(order, shot.width, shot.height);
      EXPECT_NEAR(p.widthOverHeight, upright.widthOverHeight, 1e-9);
      EXPECT_NEAR(OutputAspect(order, shot.width, shot.height, p.sideRatio), p.widthOverHeight,
                  1e-12);
      // Sides 0-1 of this order run along the width when the start is even, or along the
      // height.
      const bool firstSideIsWidth = (start % 2 == 0) == (step == 1);
      EXPECT_NEAR(p.sideRatio, firstSideIsWidth ? p.widthOverHeight : 1 / p.widthOverHeight, 1e-9);
    }
  }
  // The outline in a raster turned a quarter (x, y) -> (H - 1 - y, x): width and height trade.
  PixelQuad turned;
  for (int i = 0; i < 4; ++i) turned[i] = {shot.height - 1 - q[i].y, q[i].x};
  EXPECT_NEAR(OutputAspect(turned, shot.height, shot.width, upright.sideRatio),
              1 / upright.widthOverHeight, 1e-12);
}

TEST(EstimateProportions, OutlinesThatAreNoConvexQuadrilateral) {
  // A dart (one corner pushed inwards): the default rule's proportions, said as such.
  const PixelQuad dart{{{100, 100}, {900, 100}, {500, 300}, {100, 800}}};
  const Proportions p = EstimateProportions(dart, 1000, 900);
  EXPECT_EQ(p.basis, ProportionsBasis::kNotConvex);
  EXPECT_EQ(p.widthOverHeight, DefaultAspect(dart, 1000, 900));
  // Three corners on one line.
  EXPECT_EQ(
      EstimateProportions({{{100, 100}, {500, 100}, {900, 100}, {500, 700}}}, 1000, 900).basis,
      ProportionsBasis::kNotConvex);
  // Two corners on one pixel: a zero side, which the warp refuses as well.
  EXPECT_THROW(EstimateProportions({{{100, 100}, {100, 100}, {900, 800}, {100, 800}}}, 1000, 900),
               FloatError);
}

// The focal length a photo's EXIF data records, against random cameras: where it is the camera's
// own it makes the proportions at least as good, also with corners traced a few pixels off; where
// it is wrong (a centred crop to 60 %, whose recorded length then belongs to a larger picture),
// the corners reject it and the result is no worse than without it. Prints the figures.
TEST(EstimateProportions, RecordedFocalLengthHelpsWhenRightAndHarmsNothingWhenWrong) {
  testing::RandomShots shots(20261218, 1600, 1200);
  std::mt19937 jitter(7);
  const auto offset = [&] { return int(jitter() % 7) - 3; };  // -3 to 3 pixels
  enum { kWithout, kRight, kWrong, kKinds };
  std::vector<double> exact[kKinds], traced[kKinds];
  int contradicted = 0;
  constexpr int kShots = 120;
  for (int i = 0; i < kShots; ++i) {
    const Shot s = shots.Next();
    PixelQuad sloppy = TracedQuad(s);
    for (auto& corner : sloppy) corner = {corner.x + offset(), corner.y + offset()};
    for (auto* errors : {exact, traced}) {
      const PixelQuad quad = errors == exact ? TracedQuad(s) : sloppy;
      const double recorded[kKinds] = {0, s.focal, 0.6 * s.focal};
      for (int k = 0; k < kKinds; ++k) {
        const Proportions p = EstimateProportions(quad, s.width, s.height, recorded[k]);
        errors[k].push_back(std::abs(p.widthOverHeight / s.ratio - 1));
        if (k == kWrong && p.recordedFocal == RecordedFocal::kContradicted) ++contradicted;
        if (k == kWithout) {
          EXPECT_EQ(p.recordedFocal, RecordedFocal::kNone);
        }
      }
    }
  }
  const auto percentile = [](std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::size_t(q * double(v.size() - 1))];
  };
  for (auto* errors : {exact, traced}) {
    const char* what = errors == exact ? "exact corners" : "corners off by up to 3 px";
    const double median[kKinds] = {percentile(errors[kWithout], 0.5),
                                   percentile(errors[kRight], 0.5),
                                   percentile(errors[kWrong], 0.5)};
    const double p90[kKinds] = {percentile(errors[kWithout], 0.9), percentile(errors[kRight], 0.9),
                                percentile(errors[kWrong], 0.9)};
    std::printf(
        "%s: median / 90th percentile error without EXIF %.3f %% / %.3f %%, with the "
        "camera's focal length %.3f %% / %.3f %%, with a cropped photo's %.3f %% / %.3f %%\n",
        what, 100 * median[kWithout], 100 * p90[kWithout], 100 * median[kRight], 100 * p90[kRight],
        100 * median[kWrong], 100 * p90[kWrong]);
    EXPECT_LE(median[kRight], median[kWithout]) << what;
    EXPECT_LE(p90[kRight], p90[kWithout]) << what;
    EXPECT_LE(median[kWrong], median[kWithout] * 1.05) << what;
    EXPECT_LE(p90[kWrong], p90[kWithout] * 1.05) << what;
  }
  std::printf("a cropped photo's focal length contradicted by the corners in %d of %d cases\n",
              contradicted, 2 * kShots);
  EXPECT_GT(contradicted, kShots / 2);
}

// A recorded focal length no camera takes the picture with is not used, nor one the corners
// cannot confirm because they cannot tell the focal length at all.
TEST(EstimateProportions, RecordedFocalLengthThatCannotBeTrusted) {
  const PixelQuad facade = {{{300, 150}, {900, 150}, {1000, 750}, {200, 750}}};
  const Proportions typical = EstimateProportions(facade, 1200, 900);
  struct Case {
    double recorded;
    RecordedFocal expected;
  };
  for (const Case c :
       {Case{100, RecordedFocal::kImplausible}, Case{20000, RecordedFocal::kImplausible},
        Case{2000, RecordedFocal::kUnconfirmed}}) {
    SCOPED_TRACE(c.recorded);
    const Proportions p = EstimateProportions(facade, 1200, 900, c.recorded);
    EXPECT_EQ(p.recordedFocal, c.expected);
    EXPECT_EQ(p.basis, ProportionsBasis::kOnePairParallel);
    EXPECT_EQ(p.focalLength, typical.focalLength);
    EXPECT_EQ(p.widthOverHeight, typical.widthOverHeight);
  }
}

TEST(ProportionalExtent, KeepsThePixelCountAndTakesTheProportions) {
  const PixelQuad corners{{{100, 50}, {900, 100}, {950, 700}, {50, 650}}};
  const OutputExtent byDefault = DefaultExtent(corners);
  EXPECT_EQ(byDefault, (OutputExtent{851, 638}));
  const double defaultPixels = double(byDefault.W + 1) * (byDefault.H + 1);
  for (const double aspect : {851.0 / 638, 1.0, 297.0 / 210, 210.0 / 297, 4.0, 0.05, 17.5}) {
    SCOPED_TRACE(aspect);
    const OutputExtent e = ProportionalExtent(corners, aspect);
    EXPECT_NEAR(double(e.W + 1) * (e.H + 1) / defaultPixels, 1, 0.02);
    // The longer side is the shorter times the ratio, to within half a pixel.
    if (aspect >= 1) {
      EXPECT_LE(std::abs(e.W - aspect * e.H), 0.5);
    } else {
      EXPECT_LE(std::abs(e.H - e.W / aspect), 0.5);
    }
  }
  // The default rule's own proportions give the default extent.
  const RectSize size = EstimateCornerSetSize(corners);
  EXPECT_EQ(ProportionalExtent(corners, double(size.width / size.height)), byDefault);
}

TEST(ProportionalExtent, RefusesBeforeAllocating) {
  const PixelQuad corners{{{0, 0}, {999, 0}, {999, 999}, {0, 999}}};
  // A million pixels at 10^7 : 1 would be 3 million pixels wide.
  EXPECT_THROW(ProportionalExtent(corners, 1e7), SizeError);
  EXPECT_THROW(ProportionalExtent(corners, 1e-7), SizeError);
  EXPECT_THROW(ProportionalExtent(corners, 1e300), SizeError);
  for (const double bad : {0.0, -1.0, std::nan(""), double(INFINITY)}) {
    EXPECT_THROW(ProportionalExtent(corners, bad), std::invalid_argument);
  }
  // A tiny outline still gets a side of at least one pixel.
  const OutputExtent tiny = ProportionalExtent({{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}, 100);
  EXPECT_GE(tiny.H, 1);
  EXPECT_EQ(tiny.W, 100 * tiny.H);
}

}  // namespace
}  // namespace rectiq::engine
