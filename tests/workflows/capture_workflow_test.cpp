// The screen-capture route end to end: the tool headless, the simulated CAD application with its
// rendered view as the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cad/cad_commands.h"
#include "cad/entity_picking.h"
#include "engine/keystone_warp.h"
#include "engine/outline.h"
#include "engine/proportions.h"
#include "platform/locale_format.h"
#include "platform/screen.h"
#include "simcad/bitmap_writer.h"
#include "simcad/command_line.h"
#include "simcad/drawing.h"
#include "simcad/entity.h"
#include "simcad/simulated_screen.h"
#include "tests/workflows/workflow_fixture.h"
#include "workflows/correction_text.h"
#include "workflows/outlets.h"
#include "workflows/view_placement.h"
#include "workflows/window_pixels.h"

namespace rectiq::workflows {
namespace {

// The screen, passing every request on to the simulated one and keeping what was asked of it.
class RecordingScreen : public platform::Screen {
 public:
  struct Copy {
    int destX, destY, width, height, srcX, srcY;
    std::uint32_t rop;
    friend bool operator==(const Copy&, const Copy&) = default;
  };

  explicit RecordingScreen(platform::Screen& screen) : screen_(screen) {}

  std::unique_ptr<platform::WindowCanvas> GetWindowCanvas(std::int64_t windowHandle) override {
    handles.push_back(windowHandle);
    auto canvas = std::make_unique<Canvas>(screen_.GetWindowCanvas(windowHandle), *this);
    ++taken;
    return canvas;
  }

  engine::Raster CopyScreenArea(const platform::PixelRect& area) override {
    screenCopies.push_back(area);
    return screen_.CopyScreenArea(area);
  }

  std::vector<std::int64_t> handles;  // every window asked for
  int taken = 0;                      // canvases handed out
  std::vector<Copy> copies;
  std::vector<platform::PixelRect> screenCopies;
  int released = 0;

 private:
  class Canvas : public platform::WindowCanvas {
   public:
    Canvas(std::unique_ptr<platform::WindowCanvas> canvas, RecordingScreen& owner)
        : canvas_(std::move(canvas)), owner_(owner) {}
    ~Canvas() override { ++owner_.released; }
    void CopyTo(engine::Raster& dest, int destX, int destY, int width, int height, int srcX,
                int srcY, std::uint32_t rop) override {
      owner_.copies.push_back({destX, destY, width, height, srcX, srcY, rop});
      canvas_->CopyTo(dest, destX, destY, width, height, srcX, srcY, rop);
    }
    platform::PixelRect ClientArea() override { return canvas_->ClientArea(); }
    platform::PixelRect ClientAreaOnScreen() override { return canvas_->ClientAreaOnScreen(); }

   private:
    std::unique_ptr<platform::WindowCanvas> canvas_;
    RecordingScreen& owner_;
  };

  platform::Screen& screen_;
};

// A photograph (one drawing unit per pixel) with a trapezoid drawn over it. The polyline's box,
// (20, 11)-(220, 189), is 178 units high: the first zoom shows 178 units in 768 rows, which
// makes the margin round(32 x 178 / 768) = 7 units; the second zoom to (13, 196)-(227, 4) shows
// 192 units, a quarter unit per pixel, centred on (120, 100). So the capture rectangle is
// left 512 - 107 x 4 = 84, top 0, right 512 + 107 x 4 = 940, bottom 768, the vertices lie at
// ((x - 13) x 4, (196 - y) x 4), and the output extent is 180 x 4 = 720 by
// round(200.2623 x 4) = 801.
const std::vector<simcad::Point> kTrapezoid = {
    {40, 189, 0}, {200, 189, 0}, {220, 11, 0}, {20, 11, 0}};
const engine::PixelQuad kCaptureQuad = {{{108, 28}, {748, 28}, {828, 740}, {28, 740}}};
constexpr int kLeft = 84, kTop = 0, kWidth = 856, kHeight = 768;
constexpr int kOutW = 720, kOutH = 801;

class CaptureWorkflowTest : public WorkflowTest {
 public:
  CaptureWorkflowTest() {
    form.CheckBox3.SetChecked(true);
    SetTargetWithScene("BricscadApp.AcadApplication");
  }

  // The target runs with the scene: the photograph, the trapezoid over it, a view of the origin;
  // its drawing window is on the screen unless said otherwise.
  void SetTargetWithScene(const std::string& progId, bool onScreen = true) {
    SetTarget(progId);
    if (onScreen) simulated.Show(cad->ActiveDocument());
    Document().SetView({{0, 0, 0}, 100, 1024, 768});
    image = Drawing().AddRasterImage({.file = photoPath,
                                      .origin = {0, 0, 0},
                                      .imageWidth = 240,
                                      .imageHeight = 200,
                                      .pixelWidth = 240,
                                      .pixelHeight = 200});
    polyline = Drawing().AddLightweightPolyline(kTrapezoid, true);
  }

  // The capture rectangle of the view as it is now, the outline drawn on it, and the warp's
  // result, computed without the tool.
  struct Expected {
    engine::Raster source;
    engine::Raster corrected;
    std::vector<std::string> warpLog;
  };
  Expected ExpectedResult(bool outline) {
    const engine::Raster window = Document().RenderView();
    Expected e{engine::Raster(kWidth, kHeight), {}, {}};
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(e.source.Pixel(0, y), window.Pixel(kLeft, kTop + y), std::size_t(kWidth) * 3);
    }
    if (outline) engine::DrawQuadOutline(e.source, kCaptureQuad, 3);
    ExpectedWarp warp = WarpOutsideTheTool(kCaptureQuad, kOutW, kOutH, e.source);
    e.corrected = std::move(warp.corrected);
    e.warpLog = std::move(warp.log);
    return e;
  }

  // The calls from the polyline's last EntityName read on.
  std::vector<std::string> CallsAfterPicking() const {
    const std::vector<std::string> calls = cad->GetJournal().Calls();
    const auto last = std::find(calls.rbegin(), calls.rend(), "LWPolyline.EntityName");
    return {last.base() - 1, calls.end()};
  }

  const std::string photoPath = WritePhoto("photo.png", MakePhoto(240, 200));
  simcad::SimulatedScreen simulated;
  RecordingScreen screen{simulated};
  platform::ScreenSeam::ScopedOverride useScreen{screen};
  std::shared_ptr<simcad::RasterImage> image;
  std::shared_ptr<simcad::LightweightPolyline> polyline;
};

TEST_F(CaptureWorkflowTest, WindowCopyCorrectsTheTrapezoidAsItLiesOnScreen) {
  Drawing().ScriptPick(simcad::Pick::Of({polyline}));  // no raster image is needed

  ClickSelect();

  // Zoomed to the polyline, then to it with the margin; the view read after each zoom.
  EXPECT_EQ(CallsAfterPicking(),
            (std::vector<std::string>{
                "LWPolyline.EntityName", "LWPolyline.GetBoundingBox", "LWPolyline.Coordinates",
                "Application.ZoomWindow", "Document.GetVariable", "Document.GetVariable",
                "Document.GetVariable", "Application.ZoomWindow", "Document.GetVariable",
                "Document.GetVariable", "Document.GetVariable", "Document.GetVariable",
                "Document.GetVariable", "Document.GetVariable", "Document.HWND"}));
  // After the second view read: is it a layout, is the view twisted, is the UCS the world's.
  std::vector<std::string> variables;
  for (const simcad::JournalEntry& e : cad->GetJournal().Entries()) {
    if (e.member == "GetVariable") variables.push_back(e.args.at(0));
  }
  EXPECT_EQ(std::vector<std::string>(variables.end() - 3, variables.end()),
            (std::vector<std::string>{"BSTR(\"TILEMODE\")", "BSTR(\"VIEWTWIST\")",
                                      "BSTR(\"WORLDUCS\")"}));
  std::vector<std::string> zooms;
  for (const std::string& line : cad->GetJournal().Lines()) {
    if (line.rfind("Application.ZoomWindow", 0) == 0) zooms.push_back(line);
  }
  EXPECT_EQ(zooms, (std::vector<std::string>{
                       "Application.ZoomWindow call(&R8[](20, 189, 0), &R8[](220, 11, 0))",
                       "Application.ZoomWindow call(&R8[](13, 196, 0), &R8[](227, 4, 0))"}));
  EXPECT_EQ(Document().GetView().size, 192);

  // The drawing window's device context: the capture rectangle copied with CAPTUREBLT, and the
  // context given back.
  EXPECT_EQ(screen.handles, std::vector<std::int64_t>{Document().WindowHandle()});
  EXPECT_EQ(screen.copies,
            (std::vector<RecordingScreen::Copy>{{0, 0, kWidth, kHeight, kLeft, kTop, 0x40CC0020}}));
  EXPECT_EQ(screen.released, 1);

  const Expected expected = ExpectedResult(true);
  EXPECT_EQ(form.Edit1.Text(), "856 x 768");
  EXPECT_EQ(form.Edit2.Text(), "721 x 802");
  EXPECT_EQ(form.Edit3.Text(), "");
  EXPECT_EQ(form.Edit4.Text(), ExpectedOutputPath());
  EXPECT_TRUE(form.Image1.Picture() == expected.source);
  EXPECT_TRUE(form.Image2.Picture() == expected.corrected);
  EXPECT_TRUE(platform::LoadSourceRaster(ExpectedOutputPath()) == expected.corrected);

  std::vector<std::string> log = {"AcDbPolyline"};
  log.insert(log.end(), expected.warpLog.begin(), expected.warpLog.end());
  EXPECT_EQ(form.Memo1.Lines(), log);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(LastWindowState(), ui::WindowState::kNormal);
}

// The main window stays on top of all windows: lying over the drawing window, it would be
// copied with it. It is minimised for the picking, hidden for the zooms and the copy, and comes
// back once the copy is taken.
TEST_F(CaptureWorkflowTest, TheMainWindowOverTheDrawingIsNotCopied) {
  form.SetBounds(200, 150, form.Width(), form.Height());
  simulated.AddWindowOnTop("main window", [this]() -> std::optional<simcad::ScreenRect> {
    // Without a window manager a minimised window stays where it was; only hiding removes it.
    if (!form.Visible()) return std::nullopt;
    return simcad::ScreenRect{form.Left(), form.Top(), form.Width(), form.Height()};
  });
  Drawing().ScriptPick(simcad::Pick::Of({image, polyline}));

  ClickSelect();

  ASSERT_EQ(screen.copies.size(), 1u);
  EXPECT_EQ(simulated.CoveredCopies(), std::vector<std::vector<std::string>>{{}});
  EXPECT_TRUE(form.Image1.Picture() == ExpectedResult(true).source);
  EXPECT_TRUE(platform::LoadSourceRaster(ExpectedOutputPath()) == ExpectedResult(true).corrected);
  EXPECT_EQ(backend.WindowStates(form),
            (std::vector<ui::WindowState>{ui::WindowState::kMinimized, ui::WindowState::kNormal}));
  EXPECT_TRUE(form.Visible());
  // Where the window is back now, a copy would have caught it.
  const auto windowCanvas = simulated.GetWindowCanvas(Document().WindowHandle());
  engine::Raster again(kWidth, kHeight);
  windowCanvas->CopyTo(again, 0, 0, kWidth, kHeight, kLeft, kTop, platform::kSrcCopy);
  EXPECT_EQ(simulated.CoveredCopies().back(), std::vector<std::string>{"main window"});
}

TEST_F(CaptureWorkflowTest, WithAnImageInTheSelectionItsPathShowsAndTheOutlineCanBeLeftOff) {
  form.CheckBox1.SetChecked(false);
  Drawing().ScriptPick(simcad::Pick::Of({image, polyline}));

  ClickSelect();

  EXPECT_EQ(form.Edit3.Text(), photoPath);
  EXPECT_EQ(form.Edit1.Text(), "856 x 768");  // the capture's size, not the image's
  const Expected expected = ExpectedResult(false);
  EXPECT_TRUE(form.Image1.Picture() == expected.source);
  EXPECT_TRUE(platform::LoadSourceRaster(ExpectedOutputPath()) == expected.corrected);
}

// The real proportions: the camera model of the outline in the image's own pixels (here
// (40, 11), (200, 11), (220, 189), (20, 189) of the 240 x 200 photo: the top and bottom are
// parallel, so the typical focal length serves), the capture's quad warped to them.
TEST_F(CaptureWorkflowTest, RealProportionsComeFromTheImagesOwnPixels) {
  form.CheckBox4.SetChecked(true);
  Drawing().ScriptPick(simcad::Pick::Of({image, polyline}));

  ClickSelect();

  const engine::PixelQuad imageQuad = {{{40, 11}, {200, 11}, {220, 189}, {20, 189}}};
  const engine::Proportions p = engine::EstimateProportions(imageQuad, 240, 200);
  EXPECT_EQ(p.basis, engine::ProportionsBasis::kOnePairParallel);
  const std::vector<std::string>& log = form.Memo1.Lines();
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[log.size() - 5], ProportionsLogLine(p));
  EXPECT_EQ(log[log.size() - 5],
            "実際の縦横比= " + platform::FormatFixed3(p.widthOverHeight) +
                " (代替: 標準の焦点距離= 240.000 px, 一組の辺が平行で焦点距離が決まらない)");
  const engine::Raster out = platform::LoadSourceRaster(ExpectedOutputPath());
  EXPECT_NEAR(double(out.Width() - 1) / (out.Height() - 1), p.widthOverHeight,
              0.5 / (out.Width() - 1));
  EXPECT_NEAR(double(out.Width()) * out.Height() / ((kOutW + 1) * (kOutH + 1)), 1, 0.05);

  // Without an image in the selection there is no picture to model: the capture's own size,
  // and a line that says so.
  Drawing().ScriptPick(simcad::Pick::Of({polyline}));
  clock.Advance(1000);
  ClickSelect();
  EXPECT_EQ(form.Memo1.Lines()[form.Memo1.Lines().size() - 5], kNoImageForProportions);
  EXPECT_EQ(form.Edit2.Text(), std::to_string(kOutW + 1) + " x " + std::to_string(kOutH + 1));
}

// The snap on the capture route reads the captured pixels, before the outline is drawn; with the
// real proportions its corners are carried into the image's own pixels (unmoved sides there:
// the proportions of the traced outline).
TEST_F(CaptureWorkflowTest, SnapLogsEverySideBeforeTheProportions) {
  form.CheckBox4.SetChecked(true);
  form.CheckBox5.SetChecked(true);
  Drawing().ScriptPick(simcad::Pick::Of({image, polyline}));

  ClickSelect();

  const std::vector<std::string>& log = form.Memo1.Lines();
  ASSERT_GE(log.size(), 9u);
  for (int side = 0; side < 4; ++side) {
    EXPECT_EQ(log[log.size() - 9 + side].rfind("輪郭の辺 " + std::to_string(side) + "-", 0), 0u)
        << log[log.size() - 9 + side];
  }
  EXPECT_EQ(log[log.size() - 5].rfind("実際の縦横比= ", 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(ExpectedOutputPath()));
}

// An image on a locked layer cannot be turned to 0 for the reading of its box: the box is worked
// out instead, the proportions and the picture come out as for an unlocked image, and the image
// stays as the user placed it.
TEST_F(CaptureWorkflowTest, RealProportionsOfAnImageOnALockedLayer) {
  form.CheckBox4.SetChecked(true);
  image->SetRotation(0.5);
  image->SetOrigin({10, -60, 0});
  Drawing().ScriptPick(simcad::Pick::Of({image, polyline}));
  ClickSelect();
  const std::vector<std::string> unlockedLog = form.Memo1.Lines();
  const engine::Raster unlocked = platform::LoadSourceRaster(ExpectedOutputPath());

  image->SetLayer("Photos");
  cad->LockLayer("Photos");
  const simcad::Bounds box = image->BoundingBox();
  Drawing().ScriptPick(simcad::Pick::Of({image, polyline}));
  clock.Advance(1000);
  ClickSelect();

  std::vector<std::string> expectedLog = unlockedLog;
  expectedLog.insert(
      expectedLog.begin() + 6,
      "CAD が画像の回転を拒否しました (ロックされた画層?): 回転 0 の範囲を計算で求めました");
  EXPECT_EQ(form.Memo1.Lines(), expectedLog);
  const std::vector<std::string> files = OutputFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(platform::LoadSourceRaster(File("IMAGE/" + files[1])) == unlocked);
  EXPECT_EQ(image->BoundingBox(), box);
  EXPECT_EQ(image->Rotation(), 0.5);
  EXPECT_TRUE(MessageTexts().empty());
}

// The route by product: the export route for ProgIDs that begin with AUTOCAD, PCAD or DRAFTSIGHT
// in any letter case, the window copy otherwise; the zoom by ZoomWindow (twice for "Gcad") or,
// for a ProgID containing "PCAD", by the command line. Every form captures the same pixels. The
// user's decimal separator is a comma: the typed zoom line must still read as points.
struct RouteCase {
  const char* progId;
  bool exportRoute;
  int zoomWindowCalls;
  int zoomCommands;
  std::int64_t pausesMs;  // activation, zooms, export
  friend void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.progId; }
};

class CaptureRouteTest : public CaptureWorkflowTest,
                         public ::testing::WithParamInterface<RouteCase> {};

TEST_P(CaptureRouteTest, EveryRouteCapturesTheSamePixels) {
  platform::FixedLocale comma(',');
  platform::LocaleSeam::ScopedOverride useComma(comma);
  SetTargetWithScene(GetParam().progId);
  Drawing().ScriptPick(simcad::Pick::Of({polyline}));

  ClickSelect();

  const simcad::Journal& journal = cad->GetJournal();
  EXPECT_EQ(journal.Count("Application.ZoomWindow"), GetParam().zoomWindowCalls);
  std::vector<std::string> commands;
  for (const simcad::JournalEntry& e : journal.Entries()) {
    if (e.member == "SendCommand" || e.member == "SetVariable") {
      commands.push_back(e.member + " " + e.args.at(0) +
                         (e.args.size() > 1 ? " " + e.args[1] : ""));
    }
  }
  std::vector<std::string> expectedCommands;
  for (const char* box : {"20.000,189.000\r220.000,11.000", "13.000,196.000\r227.000,4.000"}) {
    if (GetParam().zoomCommands > 0) {
      expectedCommands.push_back(std::string("SendCommand BSTR(\"\x1B\x1B_.ZOOM _W\r") + box +
                                 "\r\")");
    }
  }
  if (GetParam().exportRoute) {
    expectedCommands.push_back("SetVariable BSTR(\"FILEDIA\") I4(0)");
    expectedCommands.push_back("SendCommand BSTR(\"\x1B\x1B_.BMPOUT\r\"" + File("rectiq.bmp") +
                               "\"\r\r\")");
    expectedCommands.push_back("SetVariable BSTR(\"FILEDIA\") I4(1)");
  }
  EXPECT_EQ(commands, expectedCommands);
  EXPECT_EQ(screen.copies.size(), GetParam().exportRoute ? 0u : 1u);
  EXPECT_EQ(screen.released, screen.taken);
  EXPECT_EQ(screen.taken, 1);  // the context is taken on both routes
  EXPECT_EQ(clock.TotalSleptMs(), GetParam().pausesMs);

  const Expected expected = ExpectedResult(true);
  EXPECT_EQ(form.Edit1.Text(), "856 x 768");
  EXPECT_EQ(form.Edit2.Text(), "721 x 802");
  ASSERT_EQ(OutputFiles().size(), 1u);
  EXPECT_EQ(form.Edit4.Text(), platform::Utf8FromPath(folder / "IMAGE" / OutputFiles()[0]));
  EXPECT_TRUE(form.Image1.Picture() == expected.source);
  EXPECT_TRUE(platform::LoadSourceRaster(form.Edit4.Text()) == expected.corrected);
  EXPECT_EQ(LastWindowState(), ui::WindowState::kNormal);
}

INSTANTIATE_TEST_SUITE_P(
    Products, CaptureRouteTest,
    ::testing::Values(RouteCase{"AutoCAD.Application.24", true, 2, 0, 100 + 2 * 100 + 500},
                      RouteCase{"DraftSight.Application", true, 2, 0, 100 + 2 * 100 + 500},
                      // ZoomWindow, export
                      RouteCase{"Pcad.Application", true, 2, 0, 100 + 2 * 100 + 500},
                      RouteCase{"ZWCAD.Application", false, 2, 0, 100 + 2 * 100},
                      RouteCase{"Gcad.Application", false, 4, 0, 100 + 2 * 100},
                      RouteCase{"GCAD.Application", false, 2, 0, 100 + 2 * 100},
                      // typed zoom, window copy
                      RouteCase{"XPCAD.Application", false, 0, 2, 100 + 2 * 500}),
    [](const auto& info) {
      std::string name = info.param.progId;
      name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
      return name;
    });

// Views as real drawings have them. The polyline and the zooms are those of the plain view; the
// expected capture rectangle is worked out here from simcad's own rule for each view, and the
// source the tool shows must be exactly those window pixels (the outline left off).
//   One viewport, any UCS, any way of drawing: the rectangle of the plain view, (84, 0) 856 x 768.
//   Two tiled viewports side by side, the right one current (512 x 768 at column 512): the first
//   zoom shows 300 units in 768 rows, the margin is round(32 x 0.390625) = 12, the second zoom to
//   (8, 201)-(232, -1) shows 336 units, 0.4375 a pixel, centred on (120, 100): left 512 +
//   256 - 256 = 512, right 512 + 256 + 256 = 1024, top 384 - trunc(101 / 0.4375) = 154, bottom
//   384 + 230 = 614.
struct ViewCase {
  const char* name;
  std::function<void(CaptureWorkflowTest&)> arrange;
  std::optional<simcad::ScreenRect> crop;  // none: the request is refused with `message`
  const char* message;
  std::size_t screenCopies;  // copies of the screen taken for want of the window's pixels
  friend void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }
};

void SetTwoViewports(CaptureWorkflowTest& t) {
  t.Document().SetWindowLayout({{{0, 0, 0.5, 1}, {0.5, 0, 1, 1}}, 1, false});
}

const simcad::ScreenRect kPlainCrop{kLeft, kTop, kWidth, kHeight};

const ViewCase kViewCases[] = {
    {"World", [](CaptureWorkflowTest&) {}, kPlainCrop, nullptr, 0},
    {"MovedUcs",
     [](CaptureWorkflowTest& t) {
       t.Document().SetUcs({{500, -300, 0}, 0});
     },
     kPlainCrop, nullptr, 0},
    {"TurnedUcs",
     [](CaptureWorkflowTest& t) {
       t.Document().SetUcs({{40, 20, 0}, 0.7});
     },
     kPlainCrop, nullptr, 0},
    {"TurnedUcsWithoutTranslateCoordinates",
     [](CaptureWorkflowTest& t) {
       t.Document().SetUcs({{-75, 130, 0}, 2.5});
       t.cad->FailMember("Utility.TranslateCoordinates");
     },
     kPlainCrop, nullptr, 0},
    {"TwistedView",
     [](CaptureWorkflowTest& t) {
       simcad::View view = t.Document().GetView();
       view.twist = 0.3;
       t.Document().SetView(view);
     },
     std::nullopt, kTwistedViewMessage, 0},
    {"TwoViewports", SetTwoViewports, simcad::ScreenRect{512, 154, 512, 460}, nullptr, 0},
    {"ViewportNotTold",
     [](CaptureWorkflowTest& t) {
       SetTwoViewports(t);
       t.cad->FailMember("Document.ActiveViewport");
     },
     std::nullopt, kViewportUnknownMessage, 0},
    {"Layout",
     [](CaptureWorkflowTest& t) {
       t.Document().SetWindowLayout({{{0.1, 0.1, 0.9, 0.9}}, 0, true});
     },
     std::nullopt, kLayoutMessage, 0},
    {"GpuDrawn", [](CaptureWorkflowTest& t) { t.Document().SetDisplay({.gpuDrawn = true}); },
     kPlainCrop, nullptr, 1},
    {"GpuDrawnOnAScaledDisplay",
     [](CaptureWorkflowTest& t) { t.Document().SetDisplay({.gpuDrawn = true, .dpiScale = 1.5}); },
     kPlainCrop, nullptr, 1},
    {"GpuDrawnUnderAnotherWindow",
     [](CaptureWorkflowTest& t) {
       t.Document().SetDisplay({.gpuDrawn = true});
       t.simulated.AddWindowOnTop("screen saver", [] {
         return std::optional<simcad::ScreenRect>({0, 0, 4000, 3000});
       });
     },
     std::nullopt, kNothingDrawnMessage, 1},
};

class CaptureViewTest : public CaptureWorkflowTest,
                        public ::testing::WithParamInterface<ViewCase> {};

TEST_P(CaptureViewTest, CropsWhereTheViewLiesOrSaysWhyNot) {
  form.CheckBox1.SetChecked(false);
  GetParam().arrange(*this);
  Drawing().ScriptPick(simcad::Pick::Of({polyline}));

  ClickSelect();

  EXPECT_EQ(screen.screenCopies.size(), GetParam().screenCopies);
  EXPECT_EQ(screen.released, screen.taken);
  EXPECT_EQ(LastWindowState(), ui::WindowState::kNormal);
  if (!GetParam().crop) {
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{GetParam().message});
    EXPECT_TRUE(OutputFiles().empty());
    EXPECT_EQ(form.Edit4.Text(), kEarlierOutput);
    return;
  }
  const simcad::ScreenRect crop = *GetParam().crop;
  const engine::Raster window = Document().RenderView();
  engine::Raster expected(crop.width, crop.height);
  for (int y = 0; y < crop.height; ++y) {
    std::memcpy(expected.Pixel(0, y), window.Pixel(crop.left, crop.top + y),
                std::size_t(crop.width) * 3);
  }
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(form.Edit1.Text(), std::to_string(crop.width) + " x " + std::to_string(crop.height));
  EXPECT_TRUE(form.Image1.Picture() == expected);
  EXPECT_EQ(OutputFiles().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Views, CaptureViewTest, ::testing::ValuesIn(kViewCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An export bitmap left from an earlier request is deleted before the export is asked for; when
// no new one comes (here the CAD application's command line still waits in a command of the
// user's, so the export line only queues), the request ends instead of reusing the old picture.
TEST_F(CaptureWorkflowTest, AStaleExportIsDeletedAndAMissingExportEndsTheRequest) {
  SetTargetWithScene("AutoCAD.Application.24");
  const std::string exportPath = File("rectiq.bmp");
  simcad::WriteBitmapFile(MakePhoto(1024, 768), exportPath);  // a whole view, as exported before
  simcad::CommandLine& commandLine = Document().GetCommandLine();
  commandLine.Script().insertionPoints.push_back(simcad::Point{0, 0, 0});
  commandLine.Script().attachBusyPolls = 1000;
  commandLine.Send(*cad::AttachLine(photoPath, form.CurrentTarget().Rules()));
  ASSERT_TRUE(commandLine.Busy());
  Drawing().ScriptPick(simcad::Pick::Of({polyline}));

  ClickSelect();

  EXPECT_FALSE(std::filesystem::exists(platform::PathFromUtf8(exportPath)));
  EXPECT_EQ(Document().Variable("FILEDIA").AsInt(), 1);
  EXPECT_TRUE(OutputFiles().empty());
  EXPECT_EQ(form.Edit1.Text(), "0 x 0");
  EXPECT_TRUE(form.Image1.Picture().Empty());
  EXPECT_EQ(form.Edit4.Text(), kEarlierOutput);
  EXPECT_EQ(screen.taken, 1);
  EXPECT_EQ(screen.released, 1);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(LastWindowState(), ui::WindowState::kNormal);
}

// FILEDIA is the user's setting: a refused export command does not leave the CAD application's
// file dialogs switched off.
TEST_F(CaptureWorkflowTest, ARefusedExportCommandStillTurnsTheFileDialogsBackOn) {
  SetTargetWithScene("AutoCAD.Application.24");
  Drawing().ScriptPick(simcad::Pick::Of({polyline}));
  cad->FailMember("Document.SendCommand");

  ClickSelect();

  std::vector<std::string> calls;
  for (const std::string& line : cad->GetJournal().Lines()) {
    if (line.find("FILEDIA") != std::string::npos ||
        line.find("SendCommand") != std::string::npos) {
      calls.push_back(line.substr(0, line.find(" call(")) +
                      (line.find(" -> ") != std::string::npos ? " failed" : ""));
    }
  }
  EXPECT_EQ(calls,
            (std::vector<std::string>{"Document.GetVariable", "Document.SetVariable",
                                      "Document.SendCommand failed", "Document.SetVariable"}));
  EXPECT_EQ(Document().Variable("FILEDIA").AsInt(), 1);
  EXPECT_TRUE(OutputFiles().empty());
  EXPECT_EQ(screen.released, screen.taken);
  EXPECT_EQ(LastWindowState(), ui::WindowState::kNormal);
}

// FILEDIA is the user's setting: switched off for the export and put back as found; found off,
// it is left alone.
TEST_F(CaptureWorkflowTest, TheExportPutsFileDiaBackAsItFoundIt) {
  for (const int found : {1, 0}) {
    SCOPED_TRACE(found);
    SetTargetWithScene("AutoCAD.Application.24");
    Document().DefineVariable("FILEDIA", simcad::Variant(std::int16_t(found)));
    Drawing().ScriptPick(simcad::Pick::Of({polyline}));

    ClickSelect();

    std::vector<std::string> settings;
    for (const simcad::JournalEntry& e : cad->GetJournal().Entries()) {
      if (e.member == "SetVariable") settings.push_back(e.args.at(1));
    }
    const std::vector<std::string> switched = {"I4(0)", "I4(1)"};
    EXPECT_EQ(settings, found ? switched : std::vector<std::string>());
    EXPECT_EQ(Document().Variable("FILEDIA").AsInt(), found);
    ASSERT_EQ(OutputFiles().size(), 1u);
    std::filesystem::remove(folder / "IMAGE" / OutputFiles()[0]);
  }
}

// The user left a command waiting for input: each typed line (here the zoom and the export)
// cancels it first, so the capture runs as usual.
TEST_F(CaptureWorkflowTest, ACommandLeftWaitingIsCancelledBeforeTheTypedLines) {
  SetTargetWithScene("PCAD.Application");
  simcad::CommandLine& commandLine = Document().GetCommandLine();
  commandLine.LeaveCommandWaiting("LINE");
  Drawing().ScriptPick(simcad::Pick::Of({polyline}));

  ClickSelect();

  EXPECT_EQ(commandLine.History()[0].status, simcad::CommandStatus::kCancelled);
  ASSERT_EQ(commandLine.History().size(), 4u);  // LINE, two zooms, the export
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(commandLine.History()[i].status, simcad::CommandStatus::kDone)
        << commandLine.History()[i].message;
  }
  EXPECT_EQ(OutputFiles().size(), 1u);
  EXPECT_EQ(Document().Variable("FILEDIA").AsInt(), 1);
}

struct CaptureFailureCase {
  const char* name;
  std::function<void(CaptureWorkflowTest&)> arrange;
  std::vector<std::string> messages;
  bool zoomed;  // the view was zoomed before the request ended
  friend void PrintTo(const CaptureFailureCase& c, std::ostream* os) { *os << c.name; }
};

void PickVertices(CaptureWorkflowTest& t, std::vector<simcad::Point> vertices) {
  t.Drawing().ScriptPick(
      simcad::Pick::Of({t.Drawing().AddLightweightPolyline(std::move(vertices), true)}));
}

const CaptureFailureCase kCaptureFailures[] = {
    {"NothingPicked",
     [](CaptureWorkflowTest& t) { t.Drawing().ScriptPick(simcad::Pick::EndEmpty()); },
     {cad::kNoPolylineMessage},
     false},
    {"HeavyPolylineOnly",
     [](CaptureWorkflowTest& t) {
       t.Drawing().ScriptPick(
           simcad::Pick::Of({t.image, t.Drawing().AddHeavyPolyline(kTrapezoid, true)}));
     },
     {cad::kNoPolylineMessage},
     false},
    {"ThreeVertices",
     [](CaptureWorkflowTest& t) {
       PickVertices(t, {{40, 189, 0}, {200, 189, 0}, {220, 11, 0}});
     },
     {kVertexCountMessage},
     false},
    {"FiveVertices",
     [](CaptureWorkflowTest& t) {
       std::vector<simcad::Point> v = kTrapezoid;
       v.push_back({30, 100, 0});
       PickVertices(t, v);
     },
     {kVertexCountMessage},
     false},
    {"TwoCoincidentVertices",
     [](CaptureWorkflowTest& t) {
       PickVertices(t, {{40, 189, 0}, {40, 189, 0}, {220, 11, 0}, {20, 11, 0}});
     },
     {},
     false},
    {"NoDrawingWindowOnScreen",
     [](CaptureWorkflowTest& t) {
       t.SetTargetWithScene("BricscadApp.AcadApplication", false);
       t.Drawing().ScriptPick(simcad::Pick::Of({t.polyline}));
     },
     {},
     true},
    {"ZoomRefused",
     [](CaptureWorkflowTest& t) {
       t.cad->FailMember("Application.ZoomWindow");
       t.Drawing().ScriptPick(simcad::Pick::Of({t.polyline}));
     },
     {},
     false},
};

class CaptureFailureTest : public CaptureWorkflowTest,
                           public ::testing::WithParamInterface<CaptureFailureCase> {};

TEST_P(CaptureFailureTest, EndsWithTheWindowBackNoFileAndOnlyTheseMessages) {
  const simcad::View before = Document().GetView();
  GetParam().arrange(*this);

  ClickSelect();

  EXPECT_EQ(MessageTexts(), GetParam().messages);
  // Each message shows over the main window, not in its place while it is out of sight.
  std::string state = "normal";
  bool shown = true;
  for (const ui::HeadlessBackend::Event& e : backend.Journal()) {
    using Kind = ui::HeadlessBackend::EventKind;
    if (e.kind == Kind::kWindowState && e.component == form.Name()) state = e.text;
    if (e.kind == Kind::kShown && e.component == form.Name()) shown = true;
    if (e.kind == Kind::kHidden && e.component == form.Name()) shown = false;
    if (e.kind == Kind::kMessageBox) {
      EXPECT_EQ(state, "normal") << e.text;
      EXPECT_TRUE(shown) << e.text;
    }
  }
  EXPECT_TRUE(WasMinimized());
  EXPECT_EQ(LastWindowState(), ui::WindowState::kNormal);
  EXPECT_TRUE(OutputFiles().empty());
  EXPECT_EQ(form.Edit4.Text(), kEarlierOutput);
  EXPECT_EQ(Document().GetView() != before, GetParam().zoomed);
  EXPECT_EQ(screen.released, screen.taken);  // every context taken is given back
  EXPECT_TRUE(screen.copies.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, CaptureFailureTest, ::testing::ValuesIn(kCaptureFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureWorkflowTest, AFailedPngWriteKeepsTheEarlierOutputPathAndGivesTheContextBack) {
  std::filesystem::remove_all(folder / "IMAGE");
  std::ofstream(folder / "IMAGE") << "not a folder";
  Drawing().ScriptPick(simcad::Pick::Of({polyline}));

  ClickSelect();

  EXPECT_EQ(form.Edit4.Text(), kEarlierOutput);
  EXPECT_TRUE(form.Image2.Picture() == ExpectedResult(true).corrected);
  EXPECT_EQ(screen.released, 1);
  EXPECT_EQ(simulated.OpenCanvases(), 0);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(LastWindowState(), ui::WindowState::kNormal);
}

TEST_F(CaptureWorkflowTest, AFailingActiveDocumentIsShownAndTheWindowComesBack) {
  cad->FailMember("Application.ActiveDocument",
                  {.code = cad::hresult::kException, .text = "No document is open"});

  ClickSelect();

  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_NE(MessageTexts()[0].find("No document is open"), std::string::npos);
  EXPECT_TRUE(WasMinimized());
  EXPECT_EQ(LastWindowState(), ui::WindowState::kNormal);
}

}  // namespace
}  // namespace rectiq::workflows
