#include "workflows/view_to_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/errors.h"
#include "platform/locale_format.h"

namespace rectiq::workflows {
namespace {

TEST(ViewToScreenTest, RectangleExample) {
  // Bounding box (32, 32)-(224, 160); the view read twice gives centre (128, 96), VIEWSIZE 192,
  // SCREENSIZE 1024 x 768.
  const std::vector<double> v = {32, 160, 224, 160, 224, 32, 32, 32};
  const QuadSize size = EstimateQuadSize(v);
  EXPECT_EQ(size.estW, 192);
  EXPECT_EQ(size.estH, 128);

  const ZoomBox box = ZoomBoxFromBounds({32, 32, 0}, {224, 160, 0});
  EXPECT_EQ(box, (ZoomBox{{32, 160, 0}, {224, 32, 0}}));

  ViewGeometry view{128, 96, 192, 1024, 768};
  ComputeViewScale(view);
  EXPECT_EQ(view.ViewWidth, 256);
  EXPECT_EQ(view.UnitsPerPixel, 0.25);

  EXPECT_EQ(MarginUnits(view.UnitsPerPixel), 8);
  const ZoomBox expanded = ExpandZoomBox(box, 8);
  EXPECT_EQ(expanded, (ZoomBox{{24, 168, 0}, {232, 24, 0}}));

  const CaptureLayout layout = ComputeCaptureLayout(expanded, view, v, size);
  EXPECT_EQ(layout.left, 96);
  EXPECT_EQ(layout.top, 96);
  EXPECT_EQ(layout.right, 928);
  EXPECT_EQ(layout.bottom, 672);
  EXPECT_EQ(layout.width(), 832);
  EXPECT_EQ(layout.height(), 576);
  EXPECT_EQ(layout.quad, (engine::PixelQuad{{{32, 32}, {800, 32}, {800, 544}, {32, 544}}}));
  EXPECT_EQ(layout.outW, 768);
  EXPECT_EQ(layout.outH, 512);
}

TEST(ViewToScreenTest, TrapezoidSizeEstimate) {
  // L01 = 100, L23 = 60, L03 = L12 = sqrt(2900): r2 = 1, r1 = sqrt(100 / 60).
  const std::vector<double> v = {0, 0, 100, 0, 80, 50, 20, 50};
  const QuadSize size = EstimateQuadSize(v);
  EXPECT_DOUBLE_EQ(size.estW, 80);
  EXPECT_DOUBLE_EQ(size.estH, std::sqrt(2900.0) * std::sqrt(100.0 / 60.0));
  EXPECT_NEAR(size.estH, 69.5222, 1e-4);

  const ViewGeometry view{40, 25, 192, 1024, 768, 256, 0.25};
  const CaptureLayout layout = ComputeCaptureLayout({{0, 50, 0}, {100, 0, 0}}, view, v, size);
  EXPECT_EQ(layout.outW, 320);
  EXPECT_EQ(layout.outH, 278);
}

TEST(ViewToScreenTest, ZeroSideOrScreenSizeFails) {
  const std::vector<double> coincident = {0, 0, 0, 0, 80, 50, 20, 50};
  EXPECT_THROW(EstimateQuadSize(coincident), engine::FloatError);

  for (auto [sw, sh] : {std::pair{0, 768}, std::pair{1024, 0}}) {
    ViewGeometry view{0, 0, 192, sw, sh};
    EXPECT_THROW(ComputeViewScale(view), engine::FloatError) << sw << " x " << sh;
  }
}

TEST(ViewToScreenTest, MarginRounding) {
  struct Case {
    double unitsPerPixel, margin;
  };
  const Case cases[] = {
      {0.01, 0},      // 0.32
      {1.0 / 64, 0},  // exactly 0.5: to the even 0
      {0.078125, 2},  // 2.5: to the even 2
      {0.109375, 4},  // 3.5: to the even 4
      {0.25, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MarginUnits(c.unitsPerPixel), c.margin) << c.unitsPerPixel;
  }
  // No margin: the second zoom uses the unexpanded box.
  const ZoomBox box{{1, 2, 3}, {4, 5, 6}};
  EXPECT_EQ(ExpandZoomBox(box, MarginUnits(0.01)), box);
}

TEST(ViewToScreenTest, PixelQuadIsTruncatedFromTheBoxCornerNotFromTheWindow) {
  // u = 0.3: the box corner sits a fraction of a pixel off the window's grid, so left is
  // trunc(-100 / 0.3) + 512 = 179 while a vertex at x = 0.5 maps to column trunc(1.666) = 1.
  const ViewGeometry view{100, 100, 0.3 * 768, 1024, 768, 0.3 * 1024, 0.3};
  const ZoomBox box{{0, 110, 0}, {200, 90, 0}};
  const std::vector<double> v = {0.5, 109.5, 199.4, 109.5, 199.4, 90.6, 0.5, 90.6};
  const CaptureLayout layout = ComputeCaptureLayout(box, view, v, EstimateQuadSize(v));
  EXPECT_EQ(layout.left, 179);
  EXPECT_EQ(layout.top, 384 - 33);
  EXPECT_EQ(layout.quad[0], (engine::PixelPoint{1, 1}));
  EXPECT_EQ(layout.quad[2], (engine::PixelPoint{664, 64}));  // 664.67, 64.67
}

TEST(ViewToScreenTest, ZoomCommandUsesADecimalPointWhateverTheLocale) {
  platform::FixedLocale comma(',');
  platform::LocaleSeam::ScopedOverride locale(comma);
  const ZoomBox box{{24, 168, 0}, {232.5, 24, 0}};
  EXPECT_EQ(ZoomWindowCommand(box), "_.ZOOM _W\r24.000,168.000\r232.500,24.000\r");
}

}  // namespace
}  // namespace rectiq::workflows
