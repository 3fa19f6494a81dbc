#include "engine/outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace rectiq::engine {
namespace {

bool IsRed(const Raster& r, int x, int y) {
  const std::uint8_t* p = r.Pixel(x, y);
  return p[0] == 0 && p[1] == 0 && p[2] == 255;
}

TEST(OutlinePenWidth, OnePixelPerFullTwoHundred) {
  const struct {
    int width, pen;
  } cases[] = {{1, 1}, {199, 1}, {200, 1}, {399, 1}, {400, 2}, {4000, 20}};
  for (const auto& c : cases) EXPECT_EQ(OutlinePenWidth(c.width), c.pen) << c.width;
}

TEST(DrawQuadOutline, ThinPenClosesTheOutlineAndLeavesTheInside) {
  Raster r(12, 10);
  DrawQuadOutline(r, {{{1, 1}, {10, 1}, {10, 8}, {1, 8}}}, 1);
  for (int x = 1; x <= 10; ++x) EXPECT_TRUE(IsRed(r, x, 1) && IsRed(r, x, 8)) << x;
  for (int y = 1; y <= 8; ++y) EXPECT_TRUE(IsRed(r, 1, y) && IsRed(r, 10, y)) << y;
  EXPECT_FALSE(IsRed(r, 5, 5));
  EXPECT_FALSE(IsRed(r, 0, 0));
}

TEST(DrawQuadOutline, WidePenCoversHalfItsWidthEachSide) {
  Raster r(40, 40);
  DrawQuadOutline(r, {{{10, 10}, {30, 10}, {30, 30}, {10, 30}}}, 6);
  EXPECT_TRUE(IsRed(r, 20, 7));
  EXPECT_TRUE(IsRed(r, 20, 13));
  EXPECT_FALSE(IsRed(r, 20, 6));
  EXPECT_FALSE(IsRed(r, 20, 14));
}

// The wide pen tests only the columns near each row's part of a side: it must still paint
// exactly the pixels whose centres lie within half the pen of the segment, as a test of every
// pixel finds them, for sides at every slope, short and long, inside and across the edges.
TEST(DrawQuadOutline, WidePenPaintsExactlyThePixelsWithinHalfThePen) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coordinate(-20, 100);
  std::uniform_int_distribution<int> pen(2, 13);
  for (int round = 0; round < 300; ++round) {
    PixelQuad quad;
    for (PixelPoint& p : quad) p = {coordinate(rng), coordinate(rng)};
    if (round % 10 == 0) quad[1] = {quad[0].x + 1, quad[0].y + 60};  // steep
    if (round % 10 == 1) quad[1] = {quad[0].x + 60, quad[0].y + 1};  // shallow
    if (round % 10 == 2) quad[1] = quad[0];                          // a point
    const int width = pen(rng);
    Raster drawn(80, 70);
    DrawQuadOutline(drawn, quad, width);
    const double half = width / 2.0;
    for (int y = 0; y < drawn.Height(); ++y) {
      for (int x = 0; x < drawn.Width(); ++x) {
        bool within = false;
        for (int i = 0; i < 4; ++i) {
          const double ax = quad[i].x, ay = quad[i].y;
          const double vx = quad[(i + 1) % 4].x - ax, vy = quad[(i + 1) % 4].y - ay;
          const double len2 = vx * vx + vy * vy;
          double t = len2 > 0 ? ((x - ax) * vx + (y - ay) * vy) / len2 : 0;
          t = std::clamp(t, 0.0, 1.0);
          const double ex = ax + t * vx - x, ey = ay + t * vy - y;
          within = within || ex * ex + ey * ey <= half * half;
        }
        ASSERT_EQ(IsRed(drawn, x, y), within) << "round " << round << " at " << x << "," << y;
      }
    }
  }
}

// Drawn band by band, as the rows of a picture arrive, the outline is the one drawn at once, and
// no band touches a row outside it.
TEST(DrawQuadOutline, RowsDrawnInBandsMakeTheWholeOutline) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coordinate(-30, 110);
  std::uniform_int_distribution<int> band(1, 17);
  for (int round = 0; round < 200; ++round) {
    PixelQuad quad;
    for (PixelPoint& p : quad) p = {coordinate(rng), coordinate(rng)};
    const int pen = round % 3 == 0 ? 1 : 1 + round % 9;
    Raster whole(90, 80);
    DrawQuadOutline(whole, quad, pen);
    Raster inBands(90, 80);
    for (int first = 0; first < 80;) {
      const int end = first + band(rng);
      const Raster before = inBands;
      DrawQuadOutlineRows(inBands, quad, pen, first, end);
      for (int y = 0; y < 80; ++y) {
        if (y >= first && y < end) continue;
        ASSERT_EQ(std::memcmp(inBands.Row(y), before.Row(y), 90 * 3), 0) << round << " row " << y;
      }
      first = end;
    }
    ASSERT_TRUE(inBands == whole) << "round " << round << ", pen " << pen;
  }
}

TEST(DrawQuadOutline, VerticesFarOffThePictureAreClippedQuickly) {
  Raster r(50, 50);
  DrawQuadOutline(r, {{{-2000000000, 25}, {2000000000, 25}, {2000000000, 26}, {-2000000000, 26}}},
                  1);
  EXPECT_TRUE(IsRed(r, 0, 25));
  EXPECT_TRUE(IsRed(r, 49, 25));
  EXPECT_FALSE(IsRed(r, 10, 40));
}

}  // namespace
}  // namespace rectiq::engine
