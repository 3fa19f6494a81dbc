// Shrinking a picture for display: each pixel is the exact, rounded average of the area it
// covers, each side scaled on its own, blue, green and red kept apart.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "ui/picture_scaling.h"

namespace rectiq::ui {
namespace {

// Pixel (x, y) of a width x height picture: blue `columns[x]`, green `rows[y]`, red 7, so the
// two axes can be read apart in the result.
engine::Raster Ramps(const std::vector<int>& columns, const std::vector<int>& rows) {
  engine::Raster picture(int(columns.size()), int(rows.size()));
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      picture.SetPixel(x, y, std::uint8_t(columns[std::size_t(x)]),
                       std::uint8_t(rows[std::size_t(y)]), 7);
    }
  }
  return picture;
}

TEST(ShrinkByAreaAverageTest, EachPixelIsTheRoundedAverageOfTheAreaItCovers) {
  struct Case {
    const char* what;
    std::vector<int> columns, rows;
    int width, height;
    std::vector<int> blues, greens;  // expected per result column, per result row
  };
  const Case cases[] = {
      {"halved: pairs", {0, 10, 20, 40}, {100, 101, 200, 255}, 2, 2, {5, 30}, {101, 228}},
      // 3 -> 2: the middle pixel counts half for each side; (2*0 + 90) / 3 = 30,
      // (90 + 2*255) / 3 = 200.
      {"uneven: shared pixel", {0, 90, 255}, {9}, 2, 1, {30, 200}, {9}},
      // 5 -> 2: 2.5 pixels each; (10 + 20 + 0.5 * 30) / 2.5 = 18, (0.5 * 30 + 40 + 51) / 2.5
      // = 42.4.
      {"uneven: fractions", {10, 20, 30, 40, 51}, {0, 0}, 2, 1, {18, 42}, {0}},
      // Rounds half up: (1 + 2) / 2 = 1.5.
      {"rounding", {1, 2}, {3, 4}, 1, 1, {2}, {4}},
      // Aspect kept: 6 x 3 to 2 x 1 averages 3 x 3 blocks, the axes independently.
      {"aspect 2:1", {0, 3, 6, 30, 60, 90}, {10, 20, 60}, 2, 1, {3, 60}, {30}},
      // One column or one row: only the other side shrinks.
      {"1 x N", {200}, {0, 10, 20, 30, 40, 50}, 1, 3, {200}, {5, 25, 45}},
      {"N x 1", {0, 10, 20, 30, 40, 50, 60, 70, 80}, {77}, 3, 1, {10, 40, 70}, {77}},
      {"to one pixel", {0, 255, 0, 255}, {255, 0, 255}, 1, 1, {128}, {170}},
      {"same size: unchanged", {5, 6, 7}, {8, 9}, 3, 2, {5, 6, 7}, {8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const engine::Raster shrunk = ShrinkByAreaAverage(Ramps(c.columns, c.rows), c.width, c.height);
    ASSERT_EQ(shrunk.Width(), c.width);
    ASSERT_EQ(shrunk.Height(), c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const std::uint8_t* p = shrunk.Pixel(x, y);
        EXPECT_EQ(p[0], c.blues[std::size_t(x)]) << "at " << x << "," << y;
        EXPECT_EQ(p[1], c.greens[std::size_t(y)]) << "at " << x << "," << y;
        EXPECT_EQ(p[2], 7) << "at " << x << "," << y;
      }
    }
  }
}

TEST(ShrinkByAreaAverageTest, LargePhotographKeepsItsColourWhole) {
  // 24 MP of white: the sum over the whole picture passes 32 bits.
  engine::Raster photo(6000, 4000);
  for (int y = 0; y < photo.Height(); ++y) {
    for (int x = 0; x < photo.Width(); ++x) photo.SetPixel(x, y, 255, 254, 1);
  }
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{320, 213}, std::pair{3, 2}}) {
    const engine::Raster shrunk = ShrinkByAreaAverage(photo, width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = shrunk.Pixel(x, y);
        ASSERT_EQ(std::vector<int>({p[0], p[1], p[2]}), std::vector<int>({255, 254, 1}))
            << width << "x" << height << " at " << x << "," << y;
      }
    }
  }
}

TEST(ShrinkByAreaAverageTest, RefusesToEnlargeOrToVanish) {
  const engine::Raster picture = Ramps({1, 2, 3}, {4, 5});
  for (const auto& [width, height] :
       {std::pair{4, 2}, std::pair{3, 3}, std::pair{0, 1}, std::pair{1, 0}, std::pair{-1, 1}}) {
    EXPECT_THROW(ShrinkByAreaAverage(picture, width, height), std::invalid_argument)
        << width << "x" << height;
  }
}

}  // namespace
}  // namespace rectiq::ui
