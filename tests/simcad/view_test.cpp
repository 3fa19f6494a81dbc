// The view: zooming to a window, the view's system variables, rendering and the drawing
// window's pixels on the simulated screen.
#include "simcad/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/image_codec.h"
#include "simcad/application.h"
#include "simcad/simulated_screen.h"
#include "tests/simcad/failure_of.h"
#include "tests/support/temp_folder.h"

namespace simcad {
namespace {

namespace hresult = rectiq::cad::hresult;
using rectiq::cad::Argument;
using rectiq::engine::Raster;

// The window pixel that shows the drawing point (x, y), by the tool's own convention, written
// out here independently of the simulated application.
struct WindowPixel {
  int column, row;
};
WindowPixel PixelOf(double x, double y, double cx, double cy, double viewSize, int sw, int sh) {
  const double unitsPerPixel = viewSize / sh;
  return {int(std::floor(sw / 2 + (x - cx) / unitsPerPixel)),
          int(std::floor(sh / 2 - (y - cy) / unitsPerPixel))};
}

std::vector<std::uint8_t> PixelBytes(const Raster& raster, int x, int y) {
  if (x < 0 || y < 0 || x >= raster.Width() || y >= raster.Height()) {
    ADD_FAILURE() << "no pixel " << x << "," << y;
    return {};
  }
  const std::uint8_t* p = raster.Pixel(x, y);
  return {p[0], p[1], p[2]};
}

const std::vector<std::uint8_t> kBackground = {kModelSpaceBackground.b, kModelSpaceBackground.g,
                                               kModelSpaceBackground.r};

class ViewTest : public ::testing::Test {
 protected:
  std::shared_ptr<Application> app_ = Application::Create("BricscadApp.AcadApplication");
  std::shared_ptr<Document> document_ = app_->ActiveDocument();

  void ZoomWindow(Point a, Point b) {
    Variant first = PointVariant(a), second = PointVariant(b);
    app_->Call("ZoomWindow", {Argument::ByRef(first), Argument::ByRef(second)});
  }
  View ViewFromVariables() {
    const auto get = [&](const char* name) {
      return document_->Call("GetVariable", {Variant(name)});
    };
    const std::vector<double> centre = get("VIEWCTR").AsDoubles();
    const std::vector<double> screen = get("SCREENSIZE").AsDoubles();
    EXPECT_EQ(centre.size(), 3u);
    EXPECT_EQ(screen.size(), 2u);
    return {{centre[0], centre[1], 0}, get("VIEWSIZE").AsDouble(), int(screen[0]), int(screen[1])};
  }
};

TEST_F(ViewTest, ZoomWindowFitsTheBoxCentredAndWhole) {
  struct Case {
    Point upperLeft, lowerRight;
    int sw, sh;
    Point centre;
    double viewSize;
  };
  const Case cases[] = {
      // Wider than the window: the width fills it.
      {{32, 160}, {224, 32}, 1024, 768, {128, 96}, 144},
      {{24, 168}, {232, 24}, 1024, 768, {128, 96}, 156},
      // Taller than the window: the height fills it.
      {{0, 100}, {10, 0}, 1024, 768, {5, 50}, 100},
      {{-3, 2}, {5, -6}, 640, 1000, {1, -2}, 12.5},
      // A box without height still has a width to fit.
      {{0, 5}, {80, 5}, 800, 600, {40, 5}, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewSize);
    document_->SetView({{0, 0, 0}, 10, c.sw, c.sh});
    ZoomWindow(c.upperLeft, c.lowerRight);
    const View view = ViewFromVariables();
    EXPECT_EQ(view.screenWidth, c.sw);
    EXPECT_EQ(view.screenHeight, c.sh);
    EXPECT_DOUBLE_EQ(view.center.x, c.centre.x);
    EXPECT_DOUBLE_EQ(view.center.y, c.centre.y);
    EXPECT_DOUBLE_EQ(view.size, c.viewSize);

    // Every side of the box lies inside the window, as far from its edge as the opposite side.
    const double left = view.Column(c.upperLeft.x), right = view.Column(c.lowerRight.x);
    const double top = view.Row(c.upperLeft.y), bottom = view.Row(c.lowerRight.y);
    EXPECT_GE(left, -1e-9);
    EXPECT_LE(right, c.sw + 1e-9);
    EXPECT_GE(top, -1e-9);
    EXPECT_LE(bottom, c.sh + 1e-9);
    EXPECT_NEAR(left, c.sw - right, 1e-9);
    EXPECT_NEAR(top, c.sh - bottom, 1e-9);
    // ... and touches it on at least one pair of sides.
    EXPECT_TRUE(std::abs(left) < 1e-9 || std::abs(top) < 1e-9);
  }
}

TEST_F(ViewTest, ViewVariablesAreReadOnlyAndABoxWithoutExtentIsRefused) {
  document_->SetView({{128, 96, 0}, 192, 1024, 768});
  EXPECT_EQ(FailureOf([&] { ZoomWindow({5, 5, 0}, {5, 5, 0}); }), hresult::kInvalidArg);
  EXPECT_EQ(FailureOf([&] {
              app_->Call("ZoomWindow", {Variant(1.0), Variant(2.0)});
            }),
            hresult::kInvalidArg);
  for (const char* name : {"VIEWCTR", "VIEWSIZE", "SCREENSIZE"}) {
    EXPECT_EQ(FailureOf([&] {
                document_->Call("SetVariable", {Variant(name), Variant(1)});
              }),
              hresult::kInvalidArg)
        << name;
  }
  EXPECT_EQ(ViewFromVariables(), (View{{128, 96, 0}, 192, 1024, 768}));
}

class RenderTest : public ViewTest {
 protected:
  // A 4 x 3 picture whose every pixel differs.
  Raster MakePicture() {
    Raster picture(4, 3);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 4; ++x)
        picture.SetPixel(x, y, std::uint8_t(20 * x), 200, std::uint8_t(60 * y));
    }
    return picture;
  }
  std::string WritePicture() {
    const std::string path = folder_.File("photo.png");
    rectiq::platform::SaveCorrectedPng(picture_, path);
    return path;
  }

  rectiq::platform::TempFolder folder_;
  Raster picture_ = MakePicture();
  // Two drawing units per picture pixel, half a unit per window pixel.
  View view_{{14, 23, 0}, 24, 64, 48};
};

TEST_F(RenderTest, ImagePixelsShowWhereTheMappingPutsThem) {
  const std::string file = WritePicture();
  for (const double rotation : {0.0, std::numbers::pi / 2, 0.4, 2.5}) {
    SCOPED_TRACE(rotation);
    const auto app = Application::Create("BricscadApp.AcadApplication");
    const auto document = app->ActiveDocument();
    const Point origin{10, 20, 0};
    document->GetDrawing().AddRasterImage({file, origin, 8, 6, 4, 3, rotation});
    document->SetView(view_);
    const Raster window = document->RenderView();
    ASSERT_EQ(window.Width(), 64);
    ASSERT_EQ(window.Height(), 48);

    // The centre of picture pixel (i, j) lies at (2i + 1, 6 - 2j - 1) along the image's bottom
    // and left edges from the insertion point.
    const double c = std::cos(rotation), s = std::sin(rotation);
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 4; ++i) {
        const double u = 2 * i + 1, v = 6 - 2 * j - 1;
        const WindowPixel at = PixelOf(origin.x + u * c - v * s, origin.y + u * s + v * c,
                                       view_.center.x, view_.center.y, view_.size, 64, 48);
        EXPECT_EQ(PixelBytes(window, at.column, at.row), PixelBytes(picture_, i, j))
            << i << "," << j;
      }
    }
    // Just beyond the image's top-right corner there is the background.
    const WindowPixel outside = PixelOf(origin.x + 8.5 * c - 6.5 * s, origin.y + 8.5 * s + 6.5 * c,
                                        view_.center.x, view_.center.y, view_.size, 64, 48);
    EXPECT_EQ(PixelBytes(window, outside.column, outside.row), kBackground);
  }
}

TEST_F(RenderTest, UprightImageFillsExactlyItsWindowPixels) {
  document_->GetDrawing().AddRasterImage({WritePicture(), {10, 20, 0}, 8, 6, 4, 3, 0});
  document_->SetView(view_);
  const Raster window = document_->RenderView();
  // Left edge x = 10 at column 32 + (10 - 14) * 2 = 24, top edge y = 26 at row 24 - 6 = 18; each
  // picture pixel is 4 x 4 window pixels.
  for (int row = 0; row < 48; ++row) {
    for (int column = 0; column < 64; ++column) {
      const bool inside = column >= 24 && column < 40 && row >= 18 && row < 30;
      const auto expected =
          inside ? PixelBytes(picture_, (column - 24) / 4, (row - 18) / 4) : kBackground;
      ASSERT_EQ(PixelBytes(window, column, row), expected) << column << "," << row;
    }
  }
}

TEST_F(RenderTest, PolylinesAndImagesWithoutTheirFile) {
  Drawing& drawing = document_->GetDrawing();
  drawing.AddLightweightPolyline({{6, 30}, {22, 30}});
  drawing.AddHeavyPolyline({{14, 14, 0}, {14, 28, 0}});
  // Far off and huge: clipped, not walked pixel by pixel.
  drawing.AddLightweightPolyline({{-1e12, -1e12 + 0.3}, {1e12, 1e12 + 0.3}});
  drawing.AddRasterImage({folder_.File("missing.png"), {1, 30, 0}, 4, 4, 4, 4, 0});
  document_->SetView(view_);
  const Raster window = document_->RenderView();

  const std::vector<std::uint8_t> yellow = {0, 255, 255}, green = {0, 255, 0};
  // The horizontal line runs along row 10 from column 16 to 48.
  EXPECT_EQ(PixelBytes(window, 16, 10), yellow);
  EXPECT_EQ(PixelBytes(window, 48, 10), yellow);
  EXPECT_EQ(PixelBytes(window, 15, 10), kBackground);
  EXPECT_EQ(PixelBytes(window, 49, 10), kBackground);
  // The heavy polyline runs down column 32 from row 14 to 42.
  EXPECT_EQ(PixelBytes(window, 32, 14), green);
  EXPECT_EQ(PixelBytes(window, 32, 30), green);
  EXPECT_EQ(PixelBytes(window, 32, 13), kBackground);
  EXPECT_EQ(PixelBytes(window, 33, 30), kBackground);
  // The long diagonal shows where it crosses the window: (16.25, 16.55) is at column 36.5,
  // row 36.9.
  EXPECT_EQ(PixelBytes(window, 36, 36), yellow);
  // The image whose file is missing shows its frame: the left edge x = 1 in column 6.
  EXPECT_EQ(
      PixelBytes(window, 6, 6),
      (std::vector<std::uint8_t>{kImageFrameColour.b, kImageFrameColour.g, kImageFrameColour.r}));
  EXPECT_EQ(PixelBytes(window, 7, 6), kBackground);
}

TEST_F(RenderTest, ScreenCopiesTheDrawingWindowByItsHandle) {
  document_->GetDrawing().AddRasterImage({WritePicture(), {10, 20, 0}, 8, 6, 4, 3, 0});
  document_->SetView(view_);
  const Raster expected = document_->RenderView();
  InstalledScreen screen;
  screen.Show(document_);
  const std::int64_t handle = document_->Get("HWND").AsInt64();
  {
    const auto canvas = rectiq::platform::CurrentScreen().GetWindowCanvas(handle);
    EXPECT_EQ(screen.OpenCanvases(), 1);
    // A rectangle reaching beyond the window's right and bottom edges.
    Raster copy(20, 10);
    canvas->CopyTo(copy, 0, 0, 20, 10, 50, 40,
                   rectiq::platform::kSrcCopy | rectiq::platform::kCaptureBlt);
    const std::vector<std::uint8_t> black = {0, 0, 0};
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 20; ++x) {
        const bool inWindow = 50 + x < 64 && 40 + y < 48;
        EXPECT_EQ(PixelBytes(copy, x, y), inWindow ? PixelBytes(expected, 50 + x, 40 + y) : black);
      }
    }
    Raster whole(64, 48);
    canvas->CopyTo(whole, 0, 0, 64, 48, 0, 0, rectiq::platform::kSrcCopy);
    EXPECT_EQ(whole, expected);
  }
  EXPECT_EQ(screen.OpenCanvases(), 0);
  // Only the low 32 bits of a window handle count.
  EXPECT_NO_THROW(screen.GetWindowCanvas(handle | (std::int64_t{7} << 32)));
  EXPECT_THROW(screen.GetWindowCanvas(app_->WindowHandle()), rectiq::platform::ScreenError);
}

// A moved and turned UCS: the view centre reads in it, the UCS's variables and
// TranslateCoordinates agree with it; entities and zooms stay in world coordinates.
TEST_F(ViewTest, ViewCentreReadsInTheCurrentUcs) {
  document_->SetView({{100, 50, 0}, 40, 400, 300});
  document_->SetUcs({{10, 20, 0}, std::numbers::pi / 2});
  // (100, 50) is 90 along the UCS's y axis (the world's x) and 30 against its x axis.
  const auto variable = [&](const char* name) {
    return document_->Call("GetVariable", {Variant(name)});
  };
  EXPECT_EQ(variable("WORLDUCS").AsInt(), 0);
  const std::vector<double> centre = variable("VIEWCTR").AsDoubles();
  ASSERT_EQ(centre.size(), 3u);
  EXPECT_NEAR(centre[0], 30, 1e-12);
  EXPECT_NEAR(centre[1], -90, 1e-12);
  EXPECT_EQ(variable("UCSORG").AsDoubles(), (std::vector<double>{10, 20, 0}));
  EXPECT_NEAR(variable("UCSXDIR").AsDoubles()[1], 1, 1e-12);
  EXPECT_NEAR(variable("UCSYDIR").AsDoubles()[0], -1, 1e-12);

  const DispatchPtr utility = document_->Get("Utility").AsDispatch();
  const std::vector<double> world =
      utility
          ->Call("TranslateCoordinates", {Variant::Point(30, -90, 0), Variant(std::int32_t{1}),
                                          Variant(std::int32_t{0}), Variant(std::int32_t{0})})
          .AsDoubles();
  EXPECT_NEAR(world[0], 100, 1e-12);
  EXPECT_NEAR(world[1], 50, 1e-12);
  EXPECT_EQ(FailureOf([&] {
              utility->Call("TranslateCoordinates",
                            {Variant::Point(0, 0, 0), Variant(std::int32_t{2}),
                             Variant(std::int32_t{0}), Variant(std::int32_t{0})});
            }),
            hresult::kInvalidArg);

  ZoomWindow({90, 40, 0}, {110, 60, 0});
  EXPECT_EQ(document_->GetView().center, (Point{100, 50, 0}));
  document_->SetUcs({});
  EXPECT_EQ(variable("WORLDUCS").AsInt(), 1);
  EXPECT_EQ(variable("VIEWCTR").AsDoubles(), (std::vector<double>{100, 50, 0}));
}

// Tiled viewports: SCREENSIZE is the current viewport's, the window shows each viewport where
// its corners put it, and ActiveViewport tells those corners; a layout says TILEMODE 0.
TEST_F(ViewTest, ViewportsSplitTheWindow) {
  document_->SetView({{0, 0, 0}, 30, 400, 300});
  document_->SetWindowLayout({{{0, 0, 0.25, 1}, {0.25, 0.5, 1, 1}}, 1, false});
  EXPECT_EQ(document_->Call("GetVariable", {Variant("SCREENSIZE")}).AsDoubles(),
            (std::vector<double>{300, 150}));
  EXPECT_EQ(document_->Call("GetVariable", {Variant("CVPORT")}).AsInt(), 3);
  EXPECT_EQ(document_->Call("GetVariable", {Variant("TILEMODE")}).AsInt(), 1);
  EXPECT_EQ(document_->GetView().UnitsPerPixel(), 0.1);  // the scale stays
  const DispatchPtr viewport = document_->Get("ActiveViewport").AsDispatch();
  EXPECT_EQ(viewport->Get("LowerLeftCorner").AsDoubles(), (std::vector<double>{0.25, 0.5}));
  EXPECT_EQ(viewport->Get("UpperRightCorner").AsDoubles(), (std::vector<double>{1, 1}));

  const Raster window = document_->RenderView();
  ASSERT_EQ(window.Width(), 400);
  ASSERT_EQ(window.Height(), 300);
  // The current viewport (columns 100 to 399, rows 0 to 149) shows its view; below it is the gap
  // between viewports, and the left viewport shows the drawing too.
  EXPECT_EQ(PixelBytes(window, 250, 75), kBackground);
  EXPECT_EQ(PixelBytes(window, 250, 200),
            (std::vector<std::uint8_t>{kViewportGapColour.b, kViewportGapColour.g,
                                       kViewportGapColour.r}));
  EXPECT_EQ(PixelBytes(window, 50, 200), kBackground);

  document_->SetWindowLayout({{{0.1, 0.1, 0.9, 0.9}}, 0, true});
  EXPECT_EQ(document_->Call("GetVariable", {Variant("TILEMODE")}).AsInt(), 0);
}

// A view the GPU draws on a window the system scales: the window's device context copies black,
// the screen shows the view at 1.5 times its size, each screen pixel the window pixel under its
// centre.
TEST_F(RenderTest, GpuDrawnViewIsOnTheScreenOnly) {
  document_->GetDrawing().AddRasterImage({WritePicture(), {10, 20, 0}, 8, 6, 4, 3, 0});
  document_->SetView(view_);
  document_->SetDisplay({.gpuDrawn = true, .dpiScale = 1.5});
  const Raster expected = document_->RenderView();
  InstalledScreen screen;
  screen.Show(document_);
  const auto canvas = screen.GetWindowCanvas(document_->WindowHandle());
  Raster copy(64, 48);
  canvas->CopyTo(copy, 0, 0, 64, 48, 0, 0, rectiq::platform::kSrcCopy);
  EXPECT_EQ(copy, Raster(64, 48));
  EXPECT_EQ(canvas->ClientArea(), (rectiq::platform::PixelRect{0, 0, 64, 48}));
  EXPECT_EQ(canvas->ClientAreaOnScreen(), (rectiq::platform::PixelRect{0, 0, 96, 72}));

  const Raster shown = screen.CopyScreenArea({0, 0, 100, 72});
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {95, 71}}) {
    // Screen pixel x shows window pixel floor((x + 0.5) / 1.5).
    EXPECT_EQ(PixelBytes(shown, x, y),
              PixelBytes(expected, int((x + 0.5) / 1.5), int((y + 0.5) / 1.5)));
  }
  EXPECT_EQ(PixelBytes(shown, 97, 10), (std::vector<std::uint8_t>{0, 0, 0}));  // the desktop
}

}  // namespace
}  // namespace simcad
