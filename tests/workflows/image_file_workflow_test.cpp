// The image-file route end to end: the tool headless, the simulated CAD application, a generated
// photograph.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "cad/entity_picking.h"
#include "engine/corner_matching.h"
#include "engine/keystone_warp.h"
#include "engine/outline.h"
#include "engine/outline_snap.h"
#include "engine/proportions.h"
#include "platform/exif_orientation.h"
#include "simcad/drawing.h"
#include "simcad/entity.h"
#include "tests/support/jpeg_file.h"
#include "tests/workflows/workflow_fixture.h"
#include "workflows/correction_text.h"
#include "workflows/image_file_workflow.h"
#include "workflows/image_location.h"
#include "workflows/outlets.h"
#include "workflows/request_steps.h"

namespace rectiq::workflows {
namespace {

// A 200 x 100 pixel photograph placed 100 x 50 drawing units large with its lower-left corner at
// (10, 20): half a unit per pixel, upper-left corner (10, 70). The trapezoid's vertices lie on
// half pixels, so that no rounding in the turns moves a truncated pixel.
constexpr simcad::Point kOrigin{10, 20, 0};
const std::vector<simcad::Point> kTrapezoid = {
    {30.25, 59.75, 0}, {90.25, 61.75, 0}, {100.25, 24.75, 0}, {20.25, 27.75, 0}};
const engine::PixelQuad kPixelQuad = {{{40, 20}, {160, 16}, {180, 90}, {20, 84}}};
// The mapping's last four lines for that quad.
const std::vector<std::string> kPixelQuadLines = {
    "左上を基点とした台形ポリラインの px 座標= 40,20",
    "左上を基点とした台形ポリラインの px 座標= 160,16",
    "左上を基点とした台形ポリラインの px 座標= 180,90",
    "左上を基点とした台形ポリラインの px 座標= 20,84"};

class ImageFileWorkflowTest : public WorkflowTest {
 public:
  ImageFileWorkflowTest() { form.CheckBox3.SetChecked(false); }

  // The photograph's picture in another file (a JPEG with Exif data, say), placed the same way.
  std::shared_ptr<simcad::RasterImage> AddPhotoFile(const std::string& file) {
    return Drawing().AddRasterImage({.file = file,
                                     .origin = kOrigin,
                                     .imageWidth = 100,
                                     .imageHeight = 50,
                                     .pixelWidth = 200,
                                     .pixelHeight = 100});
  }
  std::shared_ptr<simcad::RasterImage> AddPhoto(double rotation = 0, double pixelHeight = 100) {
    return Drawing().AddRasterImage({.file = photoPath,
                                     .origin = kOrigin,
                                     .imageWidth = 100,
                                     .imageHeight = 50,
                                     .pixelWidth = 200,
                                     .pixelHeight = pixelHeight,
                                     .rotation = rotation});
  }
  // The trapezoid drawn over the photograph as it lies when turned by `rotation`.
  std::shared_ptr<simcad::LightweightPolyline> AddTrapezoid(double rotation = 0) {
    std::vector<simcad::Point> vertices;
    for (const simcad::Point& v : kTrapezoid) {
      vertices.push_back(simcad::RotatePoint(v, kOrigin, rotation));
    }
    return Drawing().AddLightweightPolyline(vertices, true);
  }

  // What the engine makes of the photograph and the quad, as the tool should.
  struct Expected {
    engine::Raster source;
    engine::Raster corrected;
    std::vector<std::string> warpLog;
  };
  Expected ExpectedResult(const engine::PixelQuad& quad, bool outline) const {
    Expected e{photo, {}, {}};
    if (outline) engine::DrawQuadOutline(e.source, quad, engine::OutlinePenWidth(200));
    ExpectedWarp warp = WarpOutsideTheTool(quad, 0, 0, e.source);
    e.corrected = std::move(warp.corrected);
    e.warpLog = std::move(warp.log);
    return e;
  }

  const engine::Raster photo = MakePhoto(200, 100);
  const std::string photoPath = WritePhoto("photo.png", photo);
};

TEST_F(ImageFileWorkflowTest, CorrectsThePickedTrapezoidAndWritesThePng) {
  const auto image = AddPhoto();
  const auto polyline = AddTrapezoid();
  Drawing().ScriptPick(simcad::Pick::Of({image, polyline}));

  ClickSelect();

  const Expected expected = ExpectedResult(kPixelQuad, true);
  std::vector<std::string> log = {
      "AcDbRasterImage",
      photoPath,
      "元画像のサイズ：pxW=200, pxH=100",
      "CAD 上のサイズ：mmW=100.000, mmH=50.000",
      "CAD 上の回転角度：rotDeg=0.000",
      "CAD 上の左上原点：10,70",
      "AcDbPolyline",
      "台形ポリラインの実座標= 30.250,59.750",
      "台形ポリラインの実座標= 90.250,61.750",
      "台形ポリラインの実座標= 100.250,24.750",
      "台形ポリラインの実座標= 20.250,27.750",
      "左上を基点とした台形ポリラインのCAD 座標= 20.250,10.250",
      "左上を基点とした台形ポリラインのCAD 座標= 80.250,8.250",
      "左上を基点とした台形ポリラインのCAD 座標= 90.250,45.250",
      "左上を基点とした台形ポリラインのCAD 座標= 10.250,42.250",
      "bmpsc:=0.5",
      "左上を基点とした台形ポリラインの px 座標= 40,20",
      "左上を基点とした台形ポリラインの px 座標= 160,16",
      "左上を基点とした台形ポリラインの px 座標= 180,90",
      "左上を基点とした台形ポリラインの px 座標= 20,84",
  };
  log.insert(log.end(), expected.warpLog.begin(), expected.warpLog.end());
  EXPECT_EQ(form.Memo1.Lines(), log);
  EXPECT_EQ(expected.warpLog,
            (std::vector<std::string>{"0:40, 20", "1:160, 16", "2:180, 90", "3:20, 84"}));

  EXPECT_EQ(form.Edit1.Text(), "200 x 100");
  EXPECT_EQ(form.Edit2.Text(), std::to_string(expected.corrected.Width()) + " x " +
                                   std::to_string(expected.corrected.Height()));
  EXPECT_EQ(form.Edit3.Text(), photoPath);
  EXPECT_EQ(form.Edit4.Text(), ExpectedOutputPath());
  EXPECT_TRUE(form.Image1.Picture() == expected.source);
  EXPECT_TRUE(form.Image2.Picture() == expected.corrected);
  EXPECT_TRUE(platform::LoadSourceRaster(ExpectedOutputPath()) == expected.corrected);
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"240315142530.png"});

  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_TRUE(WasMinimized());
  EXPECT_EQ(LastWindowState(), ui::WindowState::kNormal);
  // The polyline turned into the image's frame, read there and turned back; nothing else moved.
  EXPECT_EQ(
      CallsOf("LWPolyline"),
      (std::vector<std::string>{"LWPolyline.EntityName", "LWPolyline.EntityName",
                                "LWPolyline.Rotate", "LWPolyline.Update", "LWPolyline.Coordinates",
                                "LWPolyline.Rotate", "LWPolyline.Update"}));
  EXPECT_EQ(polyline->Vertices(), kTrapezoid);
  // An absolute path is the file: neither the drawing's folder nor the support path is asked for.
  EXPECT_EQ(cad->GetJournal().Count("Document.Path"), 0);
  EXPECT_EQ(cad->GetJournal().Count("Application.Preferences"), 0);
}

// With "実際の縦横比で補正" on, one more log line before the warp's, and the warp runs with the
// camera model's proportions and about the default pixel count.
TEST_F(ImageFileWorkflowTest, RealProportionsAddOneLineAndSetTheExtent) {
  form.CheckBox4.SetChecked(true);
  Drawing().ScriptPick(simcad::Pick::Of({AddPhoto(), AddTrapezoid()}));

  ClickSelect();

  const engine::Proportions p = engine::EstimateProportions(kPixelQuad, 200, 100);
  const engine::OutputExtent extent = engine::ProportionalExtent(
      engine::MatchRasterCorners(kPixelQuad, 200, 100).corners, p.widthOverHeight);
  engine::Raster source = photo;
  engine::DrawQuadOutline(source, kPixelQuad, engine::OutlinePenWidth(200));
  const ExpectedWarp warp = WarpOutsideTheTool(kPixelQuad, extent.W, extent.H, source);

  const std::vector<std::string>& log = form.Memo1.Lines();
  ASSERT_EQ(log.size(), 25u);
  EXPECT_EQ(log[19], "左上を基点とした台形ポリラインの px 座標= 20,84");
  EXPECT_EQ(log[20], ProportionsLogLine(p));
  EXPECT_EQ(std::vector<std::string>(log.begin() + 21, log.end()), warp.log);
  EXPECT_TRUE(platform::LoadSourceRaster(ExpectedOutputPath()) == warp.corrected);
  EXPECT_EQ(form.Edit2.Text(), std::to_string(extent.W + 1) + " x " + std::to_string(extent.H + 1));
}

// With "輪郭を写真の縁に合わせる" on, the outline finds the edges of the plain photo (not the red
// line drawn on it), says per side how far it moved, and the snapped outline is drawn and warped.
TEST_F(ImageFileWorkflowTest, SnappedOutlineIsDrawnAndWarped) {
  // An object whose corners lie a pixel or two off the traced ones, between pixel centres.
  const engine::SubPixelQuad truth{{{41.3, 21.6}, {158.7, 17.2}, {178.4, 88.6}, {21.5, 82.7}}};
  engine::Raster object(200, 100);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      int inside = 0;
      for (int k = 0; k < 16; ++k) {
        const double px = x - 0.375 + 0.25 * (k % 4), py = y - 0.375 + 0.25 * (k / 4);
        bool in = true;
        for (int i = 0; i < 4; ++i) {
          const engine::SubPixelPoint a = truth[i], b = truth[(i + 1) % 4];
          in = in && (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x) >= 0;
        }
        inside += in;
      }
      const auto v = std::uint8_t(50 + 150 * inside / 16);
      object.SetPixel(x, y, v, v, std::uint8_t(v / 2));
    }
  }
  ASSERT_EQ(WritePhoto("photo.png", object), photoPath);
  form.CheckBox5.SetChecked(true);
  Drawing().ScriptPick(simcad::Pick::Of({AddPhoto(), AddTrapezoid()}));

  ClickSelect();

  const engine::SnappedOutline snapped = engine::SnapOutline(object, kPixelQuad);
  ASSERT_NE(snapped.quad, kPixelQuad);
  engine::Raster source = object;
  engine::DrawQuadOutline(source, snapped.quad, engine::OutlinePenWidth(200));
  const ExpectedWarp warp = WarpOutsideTheTool(snapped.quad, 0, 0, source);

  const std::vector<std::string>& log = form.Memo1.Lines();
  ASSERT_EQ(log.size(), 28u);
  EXPECT_EQ(log[19], "左上を基点とした台形ポリラインの px 座標= 20,84");
  for (int side = 0; side < 4; ++side) {
    EXPECT_EQ(snapped.sides[side].outcome, engine::SideSnap::kMoved);
    EXPECT_EQ(log[20 + side], "輪郭の辺 " + std::to_string(side) + "-" +
                                  std::to_string((side + 1) % 4) + ": 写真の縁に合わせて " +
                                  platform::FormatFixed3(snapped.sides[side].moved) + " px 移動");
  }
  EXPECT_EQ(std::vector<std::string>(log.begin() + 24, log.end()), warp.log);
  EXPECT_TRUE(form.Image1.Picture() == source);
  EXPECT_TRUE(platform::LoadSourceRaster(ExpectedOutputPath()) == warp.corrected);
}

// A JPEG photo that records its camera's focal length: the real proportions weigh it, and a
// second line says what became of it.
TEST_F(ImageFileWorkflowTest, RealProportionsSayWhatBecameOfTheRecordedFocalLength) {
  form.CheckBox4.SetChecked(true);
  const std::string jpeg = File("photo.jpg");
  platform::WriteBytes(jpeg,
                       testing::WithSegmentsAfterStart(testing::JpegBytes(photo),
                                                       testing::ExifFocalLengthSegment(28, 0, 0)));
  const auto image = AddPhotoFile(jpeg);
  Drawing().ScriptPick(simcad::Pick::Of({image, AddTrapezoid()}));

  ClickSelect();

  const platform::ExifFocalLength recorded{28 * std::hypot(200.0, 100.0) / std::hypot(36.0, 24.0),
                                           28, platform::ExifFocalLength::Source::k35mmEquivalent};
  const engine::Proportions p = engine::EstimateProportions(kPixelQuad, 200, 100, recorded.pixels);
  const std::vector<std::string>& log = form.Memo1.Lines();
  ASSERT_EQ(log.size(), 26u);
  EXPECT_EQ(log[20], ProportionsLogLine(p));
  EXPECT_EQ(log[21], RecordedFocalLogLine(p, recorded));
  EXPECT_EQ(log[21].rfind("EXIF の焦点距離: 35 mm 換算 28.000 mm = ", 0), 0u) << log[21];
}

TEST_F(ImageFileWorkflowTest, WithoutTheOutlineTheWarpReadsThePlainPhoto) {
  form.CheckBox1.SetChecked(false);
  Drawing().ScriptPick(simcad::Pick::Of({AddTrapezoid(), AddPhoto()}));

  ClickSelect();

  const Expected expected = ExpectedResult(kPixelQuad, false);
  EXPECT_TRUE(form.Image1.Picture() == photo);
  EXPECT_TRUE(platform::LoadSourceRaster(ExpectedOutputPath()) == expected.corrected);
  // The picking met the polyline first.
  EXPECT_EQ(form.Memo1.Lines().front(), "AcDbPolyline");
}

TEST_F(ImageFileWorkflowTest, ARotatedImageGivesTheSamePixelQuad) {
  const double rotation = std::numbers::pi / 6;  // 30°
  const auto image = AddPhoto(rotation);
  const auto polyline = AddTrapezoid(rotation);
  const std::vector<simcad::Point> drawn = polyline->Vertices();
  Drawing().ScriptPick(simcad::Pick::Of({image, polyline}));

  ClickSelect();

  const std::vector<std::string>& log = form.Memo1.Lines();
  ASSERT_GE(log.size(), 20u);
  EXPECT_EQ(log[4], "CAD 上の回転角度：rotDeg=30.000");
  EXPECT_EQ(std::vector<std::string>(log.begin() + 16, log.begin() + 20), kPixelQuadLines);
  EXPECT_TRUE(platform::LoadSourceRaster(ExpectedOutputPath()) ==
              ExpectedResult(kPixelQuad, true).corrected);
  // Turned by -30° and back by +30° about the box centre: back where it was.
  std::vector<std::string> rotates;
  for (const simcad::JournalEntry& e : cad->GetJournal().Entries()) {
    if (e.object == "LWPolyline" && e.member == "Rotate") rotates.push_back(e.args.at(1));
  }
  ASSERT_EQ(rotates.size(), 2u);
  EXPECT_EQ(rotates[0], cad::Variant(-rotation).Describe());
  EXPECT_EQ(rotates[1], cad::Variant(rotation).Describe());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_NEAR(polyline->Vertices()[i].x, drawn[i].x, 1e-9);
    EXPECT_NEAR(polyline->Vertices()[i].y, drawn[i].y, 1e-9);
  }
}

// Every way the request ends early: the window comes back, no file is written, the earlier
// output path stays, and the user sees exactly these messages.
struct FailureCase {
  const char* name;
  std::function<void(ImageFileWorkflowTest&)> arrange;
  std::vector<std::string> messages;
  bool pastPicking;  // the request got past the picking: the result view is empty
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

void PickPhotoAnd(ImageFileWorkflowTest& t, std::vector<simcad::Point> vertices) {
  auto polyline = t.Drawing().AddLightweightPolyline(std::move(vertices), true);
  t.Drawing().ScriptPick(simcad::Pick::Of({t.AddPhoto(), polyline}));
}

const FailureCase kFailureCases[] = {
    {"NothingPicked",
     [](ImageFileWorkflowTest& t) { t.Drawing().ScriptPick(simcad::Pick::EndEmpty()); },
     {cad::kNoPolylineMessage},
     false},
    {"ImageOnly",
     [](ImageFileWorkflowTest& t) { t.Drawing().ScriptPick(simcad::Pick::Of({t.AddPhoto()})); },
     {cad::kNoPolylineMessage},
     false},
    {"HeavyPolylineOnly",
     [](ImageFileWorkflowTest& t) {
       auto heavy = t.Drawing().AddHeavyPolyline(kTrapezoid, true);
       t.Drawing().ScriptPick(simcad::Pick::Of({t.AddPhoto(), heavy}));
     },
     {cad::kNoPolylineMessage},
     false},
    {"PolylineWithoutImage",
     [](ImageFileWorkflowTest& t) { t.Drawing().ScriptPick(simcad::Pick::Of({t.AddTrapezoid()})); },
     {},
     false},
    {"ThreeVertices",
     [](ImageFileWorkflowTest& t) {
       PickPhotoAnd(t, {{30, 60, 0}, {90, 62, 0}, {100, 25, 0}});
     },
     {kVertexCountMessage},
     true},
    {"FiveVerticesTheLastOnTheFirst",
     [](ImageFileWorkflowTest& t) {
       std::vector<simcad::Point> v = kTrapezoid;
       v.push_back(v.front());
       PickPhotoAnd(t, v);
     },
     {kVertexCountMessage},
     true},
    {"PixelHeightZero",
     [](ImageFileWorkflowTest& t) {
       t.Drawing().ScriptPick(simcad::Pick::Of({t.AddPhoto(0, 0), t.AddTrapezoid()}));
     },
     {},
     true},
    {"TrapezoidCollapsedToALine",
     [](ImageFileWorkflowTest& t) {
       PickPhotoAnd(t, {{20, 30, 0}, {40, 40, 0}, {60, 50, 0}, {80, 60, 0}});
     },
     {},
     true},
};

class ImageFileFailureTest : public ImageFileWorkflowTest,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ImageFileFailureTest, EndsWithTheWindowBackNoFileAndOnlyTheseMessages) {
  GetParam().arrange(*this);

  ClickSelect();

  EXPECT_EQ(MessageTexts(), GetParam().messages);
  EXPECT_TRUE(WasMinimized());
  EXPECT_EQ(LastWindowState(), ui::WindowState::kNormal);
  EXPECT_TRUE(OutputFiles().empty());
  EXPECT_EQ(form.Edit4.Text(), kEarlierOutput);
  if (GetParam().pastPicking) {
    EXPECT_TRUE(form.Image2.Picture().Empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ImageFileFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A bitmap file header and info header (40 bytes, no palette): `width` x `height` pixels of
// `bits` bits, compressed as `compression` says, the pixel data right after the headers.
std::string BitmapHeaders(std::int32_t width, std::int32_t height, int bits, int compression,
                          std::uint32_t dataBytes) {
  std::string file(54, '\0');
  auto put = [&file](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + std::size_t(i)] = char(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, 54 + dataBytes, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, std::uint32_t(width), 4);
  put(22, std::uint32_t(height), 4);
  put(26, 1, 2);
  put(28, std::uint32_t(bits), 2);
  put(30, std::uint32_t(compression), 4);
  return file;
}

// A picture file that cannot be read: the request ends with one message box that says so and
// names the file, shown once the main window is back, and nothing else changes.
struct UnreadableSourceCase {
  const char* name;
  const char* file;  // in the executable's folder
  std::string bytes;
  bool exists = true;
  friend void PrintTo(const UnreadableSourceCase& c, std::ostream* os) { *os << c.name; }
};

const UnreadableSourceCase kUnreadableSources[] = {
    {"Missing", "gone.png", "", false},
    // The start of a JPEG file (SOI, APP0 "JFIF") where a PNG file is expected.
    {"JpegNamedPng", "photo.png",
     std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20)},
    // 200 x 100 pixels of 24 bits declared, 60 kB of pixel data missing.
    {"BitmapCutShort", "cut.bmp", BitmapHeaders(200, 100, 24, 0, 60000) + std::string(100, '\x40')},
    // 8 million pixels declared over two bytes of RLE data: refused before the raster exists.
    {"BitmapLyingAboutItsSize", "lying.bmp",
     BitmapHeaders(4096, 2048, 8, 1, 2) + std::string("\x00\x01", 2)},
};

class UnreadableSourceTest : public ImageFileWorkflowTest,
                             public ::testing::WithParamInterface<UnreadableSourceCase> {};

TEST_P(UnreadableSourceTest, IsShownInOneMessageBoxWithTheWindowBackAndNothingWritten) {
  const UnreadableSourceCase& c = GetParam();
  const std::string path = File(c.file);
  std::filesystem::remove(platform::PathFromUtf8(path));
  if (c.exists) {
    std::ofstream(platform::PathFromUtf8(path), std::ios::binary | std::ios::trunc) << c.bytes;
  }
  const auto image = AddPhotoFile(path);
  const auto polyline = AddTrapezoid();
  const std::vector<simcad::Point> drawn = polyline->Vertices();
  Drawing().ScriptPick(simcad::Pick::Of({image, polyline}));

  ClickSelect();

  const std::vector<std::string> messages = MessageTexts();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind(kSourceUnreadableMessage.c_str(), 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find(path), std::string::npos) << messages[0];
  EXPECT_EQ(messages[0].find('\n'), std::string::npos) << messages[0];
  // The window is back to normal before the box is shown, and stays so.
  std::string stateAtTheBox;
  for (const auto& event : backend.Journal()) {
    if (event.kind == ui::HeadlessBackend::EventKind::kWindowState) stateAtTheBox = event.text;
    if (event.kind == ui::HeadlessBackend::EventKind::kMessageBox) break;
  }
  EXPECT_EQ(stateAtTheBox, "normal");
  EXPECT_EQ(LastWindowState(), ui::WindowState::kNormal);
  EXPECT_TRUE(OutputFiles().empty());
  EXPECT_EQ(form.Edit4.Text(), kEarlierOutput);
  EXPECT_TRUE(form.Image1.Picture().Empty());
  EXPECT_TRUE(form.Image2.Picture().Empty());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_NEAR(polyline->Vertices()[i].x, drawn[i].x, 1e-9);
    EXPECT_NEAR(polyline->Vertices()[i].y, drawn[i].y, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableSourceTest, ::testing::ValuesIn(kUnreadableSources),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageFileWorkflowTest, AFailingImageFileLeavesBothViewsEmptyAndTheSizeAtZero) {
  std::filesystem::remove(platform::PathFromUtf8(photoPath));
  form.Image1.SetPicture(MakePhoto(4, 4));
  form.Image2.SetPicture(MakePhoto(4, 4));
  Drawing().ScriptPick(simcad::Pick::Of({AddPhoto(), AddTrapezoid()}));

  ClickSelect();

  EXPECT_TRUE(form.Image1.Picture().Empty());
  EXPECT_TRUE(form.Image2.Picture().Empty());
  EXPECT_EQ(form.Edit2.Text(), "0 x 0");
  // The picking's seven lines and the mapping's thirteen, nothing of the warp.
  EXPECT_EQ(form.Memo1.Lines().size(), 20u);
}

TEST_F(ImageFileWorkflowTest, PixelHeightZeroStopsTheMappingAfterItsFirstEightLines) {
  Drawing().ScriptPick(simcad::Pick::Of({AddPhoto(0, 0), AddTrapezoid()}));

  ClickSelect();

  EXPECT_EQ(form.Memo1.Lines().size(), 7u + 8u);
  EXPECT_EQ(form.Memo1.Lines().back(), "左上を基点とした台形ポリラインのCAD 座標= 10.250,42.250");
  EXPECT_TRUE(form.Image1.Picture().Empty());
}

TEST_F(ImageFileWorkflowTest, WrongVertexCountTurnsThePolylineBackBeforeTheMessage) {
  const std::vector<simcad::Point> five = {
      {30, 60, 0}, {90, 62, 0}, {100, 25, 0}, {20, 28, 0}, {30, 60, 0}};
  const auto polyline = Drawing().AddLightweightPolyline(five, false);
  Drawing().ScriptPick(simcad::Pick::Of({AddPhoto(0.5), polyline}));

  ClickSelect();

  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kVertexCountMessage});
  EXPECT_EQ(cad->GetJournal().Count("LWPolyline.Rotate"), 2);
  for (std::size_t i = 0; i < five.size(); ++i) {
    EXPECT_NEAR(polyline->Vertices()[i].x, five[i].x, 1e-9);
    EXPECT_NEAR(polyline->Vertices()[i].y, five[i].y, 1e-9);
  }
  EXPECT_EQ(form.Edit2.Text(), "0 x 0");
}

class TurnFailureTest : public ImageFileWorkflowTest,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(TurnFailureTest, AFailingCallBetweenTheTwoTurnsStillTurnsThePolylineBack) {
  const auto polyline = AddTrapezoid(0.5);
  const std::vector<simcad::Point> drawn = polyline->Vertices();
  Drawing().ScriptPick(simcad::Pick::Of({AddPhoto(0.5), polyline}));
  cad->FailMember(GetParam(), {.times = 1});

  ClickSelect();

  EXPECT_EQ(cad->GetJournal().Count("LWPolyline.Rotate"), 2);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_NEAR(polyline->Vertices()[i].x, drawn[i].x, 1e-9);
    EXPECT_NEAR(polyline->Vertices()[i].y, drawn[i].y, 1e-9);
  }
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(LastWindowState(), ui::WindowState::kNormal);
  EXPECT_TRUE(OutputFiles().empty());
}

// The Update right after the first turn, and the read of the vertices in the image's frame.
INSTANTIATE_TEST_SUITE_P(Calls, TurnFailureTest,
                         ::testing::Values("LWPolyline.Update", "LWPolyline.Coordinates"),
                         [](const auto& info) {
                           return std::string(info.param).substr(std::string("LWPolyline.").size());
                         });

TEST_F(ImageFileWorkflowTest, AFailedPngWriteKeepsTheEarlierOutputPath) {
  // The output folder is gone and a file holds its name: the PNG cannot be written.
  std::filesystem::remove_all(folder / "IMAGE");
  std::ofstream(folder / "IMAGE") << "not a folder";
  Drawing().ScriptPick(simcad::Pick::Of({AddPhoto(), AddTrapezoid()}));

  ClickSelect();

  EXPECT_EQ(form.Edit4.Text(), kEarlierOutput);
  // The views show the source and the result all the same.
  EXPECT_TRUE(form.Image2.Picture() == ExpectedResult(kPixelQuad, true).corrected);
  EXPECT_FALSE(form.Image1.Picture().Empty());
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(LastWindowState(), ui::WindowState::kNormal);
}

// A CAD application that cannot be reached is named in the log list with the reason; a setup
// that cannot work is said in a message box too, one that is merely not running is not.
struct Unreachable {
  const char* name;
  std::function<void(WorkflowTest&)> arrange;
  const char* reason;
  bool message;
  bool minimized;  // the reason shows only once the application has been reached
};

class UnreachableCadTest : public ImageFileWorkflowTest,
                           public ::testing::WithParamInterface<Unreachable> {};

TEST_P(UnreachableCadTest, IsNamedInTheLogWithTheReason) {
  GetParam().arrange(*this);
  form.Edit3.SetText("old.png");
  form.Memo1.AddLine("old line");

  ClickSelect();

  const std::string line =
      std::string(GetParam().reason) + ": BricsCAD (" + form.CurrentTarget().ProgID() + ")";
  EXPECT_EQ(form.Edit3.Text(), "");
  EXPECT_EQ(form.Memo1.Lines(), std::vector<std::string>{line});
  EXPECT_EQ(WasMinimized(), GetParam().minimized);
  EXPECT_EQ(LastWindowState(), ui::WindowState::kNormal);
  EXPECT_EQ(MessageTexts(),
            GetParam().message ? std::vector<std::string>{line} : std::vector<std::string>{});
  EXPECT_TRUE(OutputFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, UnreachableCadTest,
    ::testing::Values(Unreachable{"NotRunning",
                                  [](WorkflowTest& t) { t.registry.Revoke(t.cad->ProgID()); },
                                  "CAD アプリケーションが起動していません", false, false},
                      Unreachable{"NotRegistered",
                                  [](WorkflowTest& t) {
                                    t.form.SetTarget(
                                        cad::Target("Nothing.Application", "BricsCAD"));
                                  },
                                  "CAD アプリケーションが登録されていません", true, false},
                      Unreachable{"NoWindowState",
                                  [](WorkflowTest& t) {
                                    t.cad->FailMember("Application.WindowState",
                                                      {.code = cad::hresult::kUnknownName});
                                  },
                                  "AutoCAD 互換のオートメーションに応答しません", true, false},
                      Unreachable{"NoDocuments",
                                  [](WorkflowTest& t) {
                                    t.cad->FailMember("Application.ActiveDocument",
                                                      {.code = cad::hresult::kUnknownName});
                                  },
                                  "AutoCAD 互換のオートメーションに応答しません", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A polyline on a locked layer cannot be turned: its vertices are turned here the same way, the
// drawing stays as it was, and the result is that of an unlocked polyline.
TEST_F(ImageFileWorkflowTest, APolylineOnALockedLayerIsTurnedHereWithTheSameResult) {
  const double rotation = std::numbers::pi / 6;
  const auto image = AddPhoto(rotation);
  const auto polyline = AddTrapezoid(rotation);
  image->SetLayer("Photo");
  polyline->SetLayer("Outline");
  cad->LockLayer("photo");  // layer names compare without letter case
  cad->LockLayer("OUTLINE");
  const std::vector<simcad::Point> drawn = polyline->Vertices();
  Drawing().ScriptPick(simcad::Pick::Of({image, polyline}));

  ClickSelect();

  const std::vector<std::string>& log = form.Memo1.Lines();
  ASSERT_GE(log.size(), 21u);
  EXPECT_EQ(
      log[7],  // after the picking's lines
      "CAD がポリラインの回転を拒否しました (ロックされた画層?): 頂点をこちらで回転して読みました");
  EXPECT_EQ(std::vector<std::string>(log.begin() + 17, log.begin() + 21), kPixelQuadLines);
  EXPECT_TRUE(platform::LoadSourceRaster(ExpectedOutputPath()) ==
              ExpectedResult(kPixelQuad, true).corrected);
  EXPECT_EQ(polyline->Vertices(), drawn);  // not even turned and back
  EXPECT_EQ(cad->GetJournal().Count("LWPolyline.Update"), 0);
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(ImageFileWorkflowTest, AFailingActiveDocumentIsShownAndTheWindowComesBack) {
  cad->FailMember("Application.ActiveDocument",
                  {.code = cad::hresult::kException, .text = "No document is open"});

  ClickSelect();

  const std::vector<std::string> messages = MessageTexts();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("No document is open"), std::string::npos) << messages[0];
  // The window that was minimised for the request does not stay hidden.
  EXPECT_TRUE(WasMinimized());
  EXPECT_EQ(LastWindowState(), ui::WindowState::kNormal);
}

TEST_F(ImageFileWorkflowTest, AClickDuringTheWarpStartsNoSecondRequest) {
  Drawing().ScriptPick(simcad::Pick::Of({AddPhoto(), AddTrapezoid()}));
  int clicks = 0;
  backend.onProcessMessages = [&] {
    if (clicks++ == 0) ClickSelect();  // the user clicks once more while the warp runs
  };

  ClickSelect();

  EXPECT_GT(clicks, 0);
  EXPECT_EQ(cad->GetJournal().Count("SelectionSet.SelectOnScreen"), 1);
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"240315142530.png"});
}

// ImageFile as the drawing saved it, relative or a bare name: the file is found through the
// drawing's folder and then the application's support folders, as the CAD application finds it,
// whatever folder the tool runs in. Folders are under the test's folder.
struct SavedPathCase {
  const char* name;
  const char* saved;                 // ImageFile
  const char* drawingFolder;         // nullptr: the drawing is not saved
  std::vector<const char*> support;  // Preferences.Files.SupportPath
  const char* file;                  // where the photo is
  const char* decoy = nullptr;       // another picture of that name, which must not be read
  bool preferences = true;           // the application answers Preferences
  bool found = true;
  std::vector<const char*> tried = {};  // the folders the message names when not found
  friend void PrintTo(const SavedPathCase& c, std::ostream* os) { *os << c.name; }
};

const SavedPathCase kSavedPathCases[] = {
    {"DotRelative", ".\\photo.png", "dwg", {"lib"}, "dwg/photo.png", "lib/photo.png"},
    {"ParentRelativeBeforeTheBareName",
     "..\\photos\\photo.png",
     "dwg/site",
     {},
     "dwg/photos/photo.png",
     "dwg/site/photo.png"},
    {"ForwardSlashes", "./sub/photo.png", "dwg", {}, "dwg/sub/photo.png"},
    {"BareNameInTheDrawingFolderFirst",
     "photo.png",
     "dwg",
     {"lib"},
     "dwg/photo.png",
     "lib/photo.png"},
    {"StaleFolderFallsBackToTheBareName", "..\\old\\photo.png", "dwg", {}, "dwg/photo.png"},
    {"SupportFolderOfAnUnsavedDrawing", "photo.png", nullptr, {"lib1", "lib2"}, "lib2/photo.png"},
    {"SupportFolderByTheBareName", ".\\img\\photo.png", "dwg", {"lib"}, "lib/photo.png"},
    {"Nowhere",
     "photo.png",
     "dwg",
     {"lib1", "lib2"},
     "elsewhere/photo.png",
     nullptr,
     true,
     false,
     {"dwg", "lib1", "lib2"}},
    {"NoPreferences", "photo.png", "dwg", {"lib"}, "lib/photo.png", nullptr, false, false, {"dwg"}},
    {"UnsavedWithoutSupport", ".\\photo.png", nullptr, {}, "photo.png", nullptr, true, false, {}},
};

class SavedImagePathTest : public ImageFileWorkflowTest,
                           public ::testing::WithParamInterface<SavedPathCase> {
 public:
  std::string Under(const char* relative) const {
    return platform::Utf8FromPath((folder / platform::PathFromUtf8(relative)).lexically_normal());
  }
  void Put(const char* relative, const engine::Raster& picture) const {
    std::filesystem::create_directories(platform::PathFromUtf8(Under(relative)).parent_path());
    platform::SaveCorrectedPng(picture, Under(relative));
  }
};

TEST_P(SavedImagePathTest, ReadsTheFileTheApplicationFinds) {
  const SavedPathCase& c = GetParam();
  Put(c.file, photo);
  if (c.decoy) Put(c.decoy, engine::Raster(200, 100));
  if (c.drawingFolder) Document().SetSavedAs(Under(c.drawingFolder), "plan.dwg");
  std::string supportPath;
  for (const char* s : c.support) supportPath += (supportPath.empty() ? "" : " ; ") + Under(s);
  cad->SetSupportPath(supportPath);
  if (!c.preferences) cad->GetPersonality().preferences = simcad::Availability::kAbsent;
  const auto image = Drawing().AddRasterImage({.file = Under(c.file),
                                               .origin = kOrigin,
                                               .imageWidth = 100,
                                               .imageHeight = 50,
                                               .pixelWidth = 200,
                                               .pixelHeight = 100});
  image->SetSavedPath(c.saved);
  Drawing().ScriptPick(simcad::Pick::Of({image, AddTrapezoid()}));

  ClickSelect();

  // The text as the application reports it stays in the path field and the picking's line.
  EXPECT_EQ(form.Edit3.Text(), c.saved);
  const std::vector<std::string>& log = form.Memo1.Lines();
  ASSERT_GE(log.size(), 20u);
  EXPECT_EQ(log[1], c.saved);
  EXPECT_EQ(cad->GetJournal().Count("Document.Path"), 1);
  if (c.found) {
    EXPECT_TRUE(MessageTexts().empty());
    ASSERT_EQ(log.size(), 25u);
    EXPECT_EQ(log[20], kImageFileReadLog + Under(c.file));
    EXPECT_TRUE(form.Image1.Picture() == ExpectedResult(kPixelQuad, true).source);
    EXPECT_TRUE(platform::LoadSourceRaster(ExpectedOutputPath()) ==
                ExpectedResult(kPixelQuad, true).corrected);
    // The support path is asked for only when the drawing's folder does not hold the file.
    bool inSupport = false;
    for (const char* s : c.support)
      inSupport |= std::string(c.file).starts_with(s + std::string("/"));
    EXPECT_EQ(cad->GetJournal().Count("Application.Preferences"), inSupport ? 1 : 0);
  } else {
    std::string tried;
    for (const char* f : c.tried) tried += (tried.empty() ? "" : "; ") + Under(f);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                  kImageNotFoundMessage + std::string(c.saved) +
                                  " (探したフォルダ: " + (tried.empty() ? "なし" : tried) + ")"});
    EXPECT_EQ(log.size(), 20u);
    EXPECT_TRUE(OutputFiles().empty());
    EXPECT_EQ(form.Edit4.Text(), kEarlierOutput);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedImagePathTest, ::testing::ValuesIn(kSavedPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The picture in the file must be the one the CAD application shows, whose reported pixel size
// the mapping went by. A photograph stored turned, whose EXIF orientation the application applied
// (it reports the turned size), is turned so before the outline and the warp; any other size
// stops the request with a message naming both sizes, and nothing is written.
struct PictureSizeCase {
  const char* name;
  const char* file;  // in the executable's folder
  int storedWidth, storedHeight;
  int orientation;  // of the JPEG file; 0: none written
  bool turned;      // read turned by its orientation; otherwise as stored when the size agrees
  friend void PrintTo(const PictureSizeCase& c, std::ostream* os) { *os << c.name; }
};

// The orientation that undoes each one (5 and 7 undo themselves).
int Inverse(int orientation) {
  return orientation == 6 ? 8 : orientation == 8 ? 6 : orientation;
}

const PictureSizeCase kPictureSizeCases[] = {
    {"TurnedAQuarterClockwise", "turned.jpg", 100, 200, 6, true},
    {"TurnedAQuarterAnticlockwise", "turned.jpg", 100, 200, 8, true},
    {"Transposed", "turned.jpg", 100, 200, 5, true},
    {"Transverse", "turned.jpg", 100, 200, 7, true},
    {"SameSizeWithAnOrientationIsReadAsStored", "same.jpg", 200, 100, 6, false},
    {"TransposedWithoutOrientation", "turned.png", 100, 200, 0, false},
    {"TransposedButTheOrientationDoesNotTurn", "turned.jpg", 100, 200, 3, false},
    {"AnotherSize", "replaced.png", 300, 150, 0, false},
};

class PictureSizeTest : public ImageFileWorkflowTest,
                        public ::testing::WithParamInterface<PictureSizeCase> {};

TEST_P(PictureSizeTest, TheFileIsReadAsTheApplicationShowsItOrRefused) {
  const PictureSizeCase& c = GetParam();
  const std::string path = File(c.file);
  // The photograph as the drawing shows it, stored turned the other way.
  const engine::Raster stored = c.turned ? platform::OrientedRaster(photo, Inverse(c.orientation))
                                         : MakePhoto(c.storedWidth, c.storedHeight);
  ASSERT_EQ(stored.Width(), c.storedWidth);
  if (c.orientation == 0) {
    platform::SaveCorrectedPng(stored, path);
  } else {
    platform::WriteBytes(
        path, testing::WithSegmentsAfterStart(testing::JpegBytes(stored),
                                              testing::ExifOrientationSegment(c.orientation)));
  }
  const auto image = AddPhotoFile(path);
  Drawing().ScriptPick(simcad::Pick::Of({image, AddTrapezoid()}));

  ClickSelect();

  const std::vector<std::string>& log = form.Memo1.Lines();
  const bool sizeAgrees = c.storedWidth == 200 && c.storedHeight == 100;
  if (c.turned || sizeAgrees) {
    EXPECT_TRUE(MessageTexts().empty());
    const engine::Raster decoded = platform::LoadSourceRaster(path);
    engine::Raster expected = c.turned ? platform::OrientedRaster(decoded, c.orientation) : decoded;
    ASSERT_EQ(expected.Width(), 200);
    engine::DrawQuadOutline(expected, kPixelQuad, engine::OutlinePenWidth(200));
    EXPECT_TRUE(form.Image1.Picture() == expected);
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"240315142530.png"});
    ASSERT_GE(log.size(), 21u);
    EXPECT_EQ(log[20] == kExifOrientationLog + std::to_string(c.orientation), c.turned);
    EXPECT_EQ(log.size(), c.turned ? 25u : 24u);
  } else {
    EXPECT_EQ(
        MessageTexts(),
        std::vector<std::string>{kSizeMismatchMessage + std::string("CAD 上 200 x 100, ファイル ") +
                                 std::to_string(c.storedWidth) + " x " +
                                 std::to_string(c.storedHeight) + " (" + path + ")"});
    EXPECT_EQ(log.size(), 20u);  // the picking's and the mapping's lines
    EXPECT_TRUE(OutputFiles().empty());
    EXPECT_EQ(form.Edit4.Text(), kEarlierOutput);
    EXPECT_TRUE(form.Image1.Picture().Empty());
    EXPECT_EQ(LastWindowState(), ui::WindowState::kNormal);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureSizeTest, ::testing::ValuesIn(kPictureSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rectiq::workflows
