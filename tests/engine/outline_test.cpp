#include "engine/outline.h"

#include <gtest/gtest.h>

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
