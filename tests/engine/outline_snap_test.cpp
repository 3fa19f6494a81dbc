#include "engine/outline_snap.h"

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace rectiq::engine {
namespace {

using Corners = std::array<SubPixelPoint, 4>;

// The true outline: a tilted quadrilateral with corners between pixel centres.
const Corners kTruth{{{101.3, 82.6}, {522.8, 121.4}, {497.1, 388.2}, {88.7, 351.9}}};

// Signed distance of (x, y) from the line a-b, positive on the quadrilateral's inner side (the
// corners run clockwise on the screen).
double Inside(const SubPixelPoint& a, const SubPixelPoint& b, double x, double y) {
  return ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) / std::hypot(b.x - a.x, b.y - a.y);
}

struct Scene {
  std::uint8_t object = 200;  // grey level inside
  std::function<std::uint8_t(int x, int y, double insideDistance)> background =
      [](int, int, double) -> std::uint8_t { return 60; };
};

// The scene drawn as a camera would: every pixel the mean of 4 x 4 samples over its area, so
// that an edge's position shows to a fraction of a pixel.
Raster Render(const Scene& scene, int width = 640, int height = 480) {
  Raster r(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double sum = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          const double px = x - 0.375 + 0.25 * sx, py = y - 0.375 + 0.25 * sy;
          double d = 1e300;
          for (int k = 0; k < 4; ++k)
            d = std::min(d, Inside(kTruth[k], kTruth[(k + 1) % 4], px, py));
          sum += d >= 0 ? scene.object : scene.background(x, y, d);
        }
      }
      const auto v = std::uint8_t(std::lround(sum / 16));
      r.SetPixel(x, y, v, v, v);
    }
  }
  return r;
}

// The truth traced by a hand off by up to three pixels.
PixelQuad Traced(unsigned seed) {
  std::mt19937 random(seed);
  PixelQuad q;
  for (int k = 0; k < 4; ++k) {
    const auto off = [&] { return int(random() % 7) - 3; };
    q[k] = {std::int32_t(std::lround(kTruth[k].x)) + off(),
            std::int32_t(std::lround(kTruth[k].y)) + off()};
  }
  return q;
}

double DistanceFromLine(const SubPixelPoint& p, const PixelPoint& a, const PixelPoint& b) {
  return std::abs(Inside({double(a.x), double(a.y)}, {double(b.x), double(b.y)}, p.x, p.y));
}

TEST(SnapOutline, CornersComeWithinAFractionOfAPixelOfTheEdges) {
  const struct {
    const char* name;
    Scene scene;
  } cases[] = {
      {"plain background", {}},
      {"object darker than its background",
       {40, [](int, int, double) -> std::uint8_t { return 170; }}},
      {"grainy background",
       {200, [](int x, int y, double) { return std::uint8_t(60 + (x * 7919 + y * 104729) % 41); }}},
  };
  for (const auto& c : cases) {
    const Raster picture = Render(c.scene);
    for (unsigned seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      const SnappedOutline s = SnapOutline(picture, Traced(seed));
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(s.sides[k].outcome, SideSnap::kMoved) << "side " << k;
        EXPECT_LT(std::hypot(s.corners[k].x - kTruth[k].x, s.corners[k].y - kTruth[k].y), 0.3)
            << "corner " << k << " at " << s.corners[k].x << ", " << s.corners[k].y;
        EXPECT_EQ(s.quad[k].x, std::lround(s.corners[k].x));
        EXPECT_EQ(s.quad[k].y, std::lround(s.corners[k].y));
      }
    }
  }
}

// Corner k of the truth moved `offset` pixels along the normal of side 2, to the outside.
PixelPoint OffSide2(int k, double offset) {
  const SubPixelPoint& a = kTruth[2];
  const SubPixelPoint& b = kTruth[3];
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  const double nx = (b.y - a.y) / length, ny = -(b.x - a.x) / length;
  return {std::int32_t(std::lround(kTruth[k].x + offset * nx)),
          std::int32_t(std::lround(kTruth[k].y + offset * ny))};
}

// Where no clear straight edge runs along a side, the side stays on its traced line (its
// corners may slide along it to meet the neighbours' edges), and says why. A second edge beyond
// the band searched is no rival: the side finds the object's edge.
TEST(SnapOutline, ASideWithoutAClearEdgeKeepsItsTracedLine) {
  const auto belowSide2 = [](int x, int y) {
    return Inside(kTruth[2], kTruth[3], x, y) < 0 && Inside(kTruth[1], kTruth[2], x, y) > 0 &&
           Inside(kTruth[3], kTruth[0], x, y) > 0;
  };
  // A line as bright as the object, painted below side 2 between these distances from it.
  const auto paintedLine = [&](double from, double to) {
    return Scene{200, [=](int x, int y, double d) -> std::uint8_t {
                   return belowSide2(x, y) && d < -from && d > -to ? 200 : 60;
                 }};
  };
  const std::function<void(PixelQuad&)> asTraced = [](PixelQuad&) {};
  const struct {
    const char* name;
    Scene scene;
    int width;
    std::function<void(PixelQuad&)> retrace;
    int side;
    SideSnap outcome;
  } cases[] = {
      {"the object runs on in the background's colour below side 2",
       {200, [&](int x, int y, double) -> std::uint8_t { return belowSide2(x, y) ? 200 : 60; }},
       640,
       asTraced,
       2,
       SideSnap::kNoClearEdge},
      {"contrast of three levels below side 2",
       {200, [&](int x, int y, double) -> std::uint8_t { return belowSide2(x, y) ? 197 : 60; }},
       640,
       asTraced,
       2,
       SideSnap::kNoClearEdge},
      {"a painted line of like contrast 2.5 to 4.5 pixels outside side 2", paintedLine(2.5, 4.5),
       640, asTraced, 2, SideSnap::kRivalEdges},
      {"a painted line beyond the band, 8 to 10 pixels outside side 2", paintedLine(8, 10), 640,
       asTraced, 2, SideSnap::kMoved},
      {"side 1 runs out of the picture",
       {},
       505,
       [](PixelQuad& q) { q[1].x = q[2].x = 505 + 2; },
       1,
       SideSnap::kLeavesPicture},
      // Traced 3.3 pixels inside the edge at corner 2 and 6 outside at corner 3: the edge is
      // found along most of the side, but its line leaves the band before the corner.
      {"side 2 traced at another angle than its edge",
       {},
       640,
       [](PixelQuad& q) {
         q[2] = OffSide2(2, -3.3);
         q[3] = OffSide2(3, 6);
       },
       2,
       SideSnap::kOtherAngle},
      {"side 0 traced eight pixels long",
       {},
       640,
       [](PixelQuad& q) {
         q[1] = {q[0].x + 8, q[0].y + 1};
       },
       0,
       SideSnap::kTooShort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Raster picture = Render(c.scene, c.width);
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      PixelQuad traced = Traced(seed);
      c.retrace(traced);
      const SnappedOutline s = SnapOutline(picture, traced);
      EXPECT_EQ(s.sides[c.side].outcome, c.outcome);
      EXPECT_EQ(s.sides[(c.side + 2) % 4].outcome, SideSnap::kMoved);
      if (c.outcome == SideSnap::kMoved) {
        for (const int k : {c.side, (c.side + 1) % 4}) {
          EXPECT_LT(std::hypot(s.corners[k].x - kTruth[k].x, s.corners[k].y - kTruth[k].y), 0.3)
              << "corner " << k;
        }
        continue;
      }
      EXPECT_EQ(s.sides[c.side].moved, 0);
      const PixelPoint a = traced[c.side], b = traced[(c.side + 1) % 4];
      EXPECT_LT(DistanceFromLine(s.corners[c.side], a, b), 1e-9);
      EXPECT_LT(DistanceFromLine(s.corners[(c.side + 1) % 4], a, b), 1e-9);
    }
  }
}

TEST(SnapOutline, NoEdgeAnywhereLeavesTheOutlineAsTraced) {
  std::mt19937 random(7);
  Raster noise(400, 300);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      const auto v = std::uint8_t(random() % 256);
      noise.SetPixel(x, y, v, v, v);
    }
  const PixelQuad traced{{{50, 40}, {350, 60}, {340, 260}, {60, 250}}};
  const PixelQuad degenerate{{{50, 40}, {50, 40}, {340, 260}, {60, 250}}};
  const PixelQuad farOff{{{-2000000000, 5}, {2000000000, 9}, {2000000000, 2000000000}, {0, 7}}};
  for (const PixelQuad& q : {traced, degenerate, farOff}) {
    const SnappedOutline s = SnapOutline(noise, q);
    EXPECT_EQ(s.quad, q);
    for (const SideResult& side : s.sides) EXPECT_NE(side.outcome, SideSnap::kMoved);
  }
}

}  // namespace
}  // namespace rectiq::engine
