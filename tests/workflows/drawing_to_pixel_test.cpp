/*
 * Checks the arithmetic that takes a polyline from drawing coordinates to image pixels, and the
 * log written on the way. MapPolylineToPixels measures each vertex from the image's upper-left
 * corner with y turned downwards, divides by bmpsc, the drawing units per pixel, and cuts off the
 * fraction. It logs each stage as it goes, so the number of lines also shows how far a failing
 * call got. BoxCentre is tested by itself for its rounding.
 */
#include "workflows/drawing_to_pixel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/errors.h"
#include "platform/locale_format.h"
#include "workflows/workflow_error.h"

namespace rectiq::workflows {
namespace {

// Keeps the lines in the order they arrive, including those written before a call throws.
class RecordingLog : public cad::LogList {
 public:
  void AppendLog(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

TEST(BoxCentreTest, RoundsTheSumToFourDecimalsBeforeHalving) {
  struct Case {
    double min, max, centre;
  };
  const Case cases[] = {
      {1.00004, 2.00002, 1.50005},  // 3.00006 rounds to 3.0001, not 3.00006 / 2 = 1.50003
      {10, 20, 15},
      {0.015625, 0.015625, 0.0156},  // 0.03125 is a tie: to the even 0.0312
      {0.046875, 0.046875, 0.0469},  // 0.09375 is a tie: to the even 0.0938
      {-1.00004, -2.00002, -1.50005},
  };
  for (const Case& c : cases) {
    // The two z values differ to show that z is taken from the first corner: an average would give
    // 8.
    const Point3 centre = BoxCentre({c.min, c.min, 7}, {c.max, c.max, 9});
    EXPECT_DOUBLE_EQ(centre.x, c.centre) << c.min << " + " << c.max;
    EXPECT_DOUBLE_EQ(centre.y, c.centre) << c.min << " + " << c.max;
    EXPECT_EQ(centre.z, 7);
  }
}

// C = (100, 50), an image 512 x 256 drawing units of 2048 x 1024 pixels: bmpsc 0.25, O = (-156,
// 178).
struct VertexCase {
  // Drawing position, offset from O in drawing units, then pixel. For x = 355.9 the offset is
  // 355.9 + 156 = 511.9, and 511.9 / 0.25 = 2047.6 gives column 2047; y runs the other way, 178 +
  // 77.9 = 255.9.
  double x, y;
  double rx, ry;
  int column, row;
  const char* cadLine;
};

TEST(MapPolylineToPixelsTest, WorkedExamples) {
  const VertexCase cases[] = {
      {-156, 178, 0, 0, 0, 0, "0.000,0.000"},                       // upper-left corner
      {100, 50, 256, 128, 1024, 512, "256.000,128.000"},            // centre
      {355.9, -77.9, 511.9, 255.9, 2047, 1023, "511.900,255.900"},  // truncated, not rounded
      {356, -78, 512, 256, 2048, 1024, "512.000,256.000"},          // one past, not clamped
      {-200, 190, -44, -12, -176, 48, "-44.000,-12.000"},           // left of and above
  };
  // The expected lines are written with a decimal point, so the separator is fixed; the locale is
  // declared first because the override refers to it.
  platform::FixedLocale point('.');
  platform::LocaleSeam::ScopedOverride locale(point);
  for (const VertexCase& c : cases) {
    // The case's vertex in each of the four places, so every slot is checked.
    const std::vector<double> v = {c.x, c.y, c.x, c.y, c.x, c.y, c.x, c.y};
    RecordingLog log;
    // Only the pixel height is passed, so the scale is 256 / 1024 = 0.25.
    const PixelMapping m = MapPolylineToPixels(v, {100, 50, 0}, 512, 256, 1024, log);
    EXPECT_EQ(m.imageOrigin, (Point2{-156, 178}));
    EXPECT_EQ(m.bmpsc, 0.25);
    for (int i = 0; i < 4; ++i) {
      // Offsets such as 355.9 + 156 are not exact in binary, hence the tolerance; the pixels below
      // are whole numbers and must match exactly.
      EXPECT_NEAR(m.relative[i].x, c.rx, 1e-9) << c.x << "," << c.y;
      EXPECT_NEAR(m.relative[i].y, c.ry, 1e-9) << c.x << "," << c.y;
      EXPECT_EQ(m.quad[i], (engine::PixelPoint{c.column, c.row})) << c.x << "," << c.y;
    }
    // Four vertices, four offsets, one scale and four pixels make 13, so index 4 is the first
    // offset and 12 the last pixel.
    ASSERT_EQ(log.lines.size(), 13u);
    EXPECT_EQ(log.lines[4], std::string("左上を基点とした台形ポリラインのCAD 座標= ") + c.cadLine);
    EXPECT_EQ(log.lines[12], "左上を基点とした台形ポリラインの px 座標= " +
                                 std::to_string(c.column) + "," + std::to_string(c.row));
  }
}

TEST(MapPolylineToPixelsTest, ThirteenLinesInOrderWithTheUsersSeparator) {
  platform::FixedLocale comma(',');
  platform::LocaleSeam::ScopedOverride locale(comma);
  // With a decimal comma the separator between x and y looks the same: -156,000,178,000 is the
  // pair -156.000 and 178.000.
  const std::vector<double> v = {-156, 178, 355.9, 178, 355.9, -77.9, -200, 190};
  RecordingLog log;
  const PixelMapping m = MapPolylineToPixels(v, {100, 50, 0}, 512, 256, 1024, log);
  const std::vector<std::string> expected = {
      "台形ポリラインの実座標= -156,000,178,000",
      "台形ポリラインの実座標= 355,900,178,000",
      "台形ポリラインの実座標= 355,900,-77,900",
      "台形ポリラインの実座標= -200,000,190,000",
      "左上を基点とした台形ポリラインのCAD 座標= 0,000,0,000",
      "左上を基点とした台形ポリラインのCAD 座標= 511,900,0,000",
      "左上を基点とした台形ポリラインのCAD 座標= 511,900,255,900",
      "左上を基点とした台形ポリラインのCAD 座標= -44,000,-12,000",
      "bmpsc:=0,25",
      "左上を基点とした台形ポリラインの px 座標= 0,0",
      "左上を基点とした台形ポリラインの px 座標= 2047,0",
      "左上を基点とした台形ポリラインの px 座標= 2047,1023",
      "左上を基点とした台形ポリラインの px 座標= -176,48",
  };
  EXPECT_EQ(log.lines, expected);
  EXPECT_EQ(m.quad, (engine::PixelQuad{{{0, 0}, {2047, 0}, {2047, 1023}, {-176, 48}}}));
}

TEST(MapPolylineToPixelsTest, ColumnsUseTheHeightScaleWhenTheImageIsStretched) {
  // 1000 x 100 pixels drawn 500 x 100 units wide: bmpsc = 1 from the height, so the right edge
  // lies at column 500, not 1000.
  const std::vector<double> v = {0, 100, 500, 100, 500, 0, 0, 0};
  RecordingLog log;
  // The upper-left corner is (250 - 250, 50 + 50) = (0, 100), so the vertex (500, 100) has offset
  // (500, 0), which scale 1 leaves as it is.
  const PixelMapping m = MapPolylineToPixels(v, {250, 50, 0}, 500, 100, 100, log);
  EXPECT_EQ(m.quad[1], (engine::PixelPoint{500, 0}));
  EXPECT_EQ(m.quad[2], (engine::PixelPoint{500, 100}));
}

TEST(MapPolylineToPixelsTest, PixelHeightZeroFailsAfterTheFirstEightLines) {
  const std::vector<double> v = {0, 1, 1, 1, 1, 0, 0, 0};
  RecordingLog log;
  // The scale would be 1 / 0. The vertex and offset lines do not need it and are already logged
  // when the error comes.
  EXPECT_THROW(MapPolylineToPixels(v, {0.5, 0.5, 0}, 1, 1, 0, log), engine::FloatError);
  EXPECT_EQ(log.lines.size(), 8u);
}

TEST(MapPolylineToPixelsTest, RefusesAnythingButFourVertices) {
  // Two numbers make a vertex, so these are three vertices; the count is checked before anything
  // is logged.
  const std::vector<double> six = {0, 0, 1, 0, 1, 1};
  RecordingLog log;
  EXPECT_THROW(MapPolylineToPixels(six, {0, 0, 0}, 1, 1, 1, log), WorkflowError);
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace rectiq::workflows
