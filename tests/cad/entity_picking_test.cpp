#include "cad/entity_picking.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "cad/automation_error.h"
#include "platform/locale_format.h"
#include "simcad/application.h"

namespace rectiq::cad {
namespace {

using simcad::Pick;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr double kPi = std::numbers::pi;
constexpr const char* kPhoto = "C:\\photos\\board.jpg";

// The main window as a person would have seen it, with the journal's length at each moment the
// window came back, so a test can tell where in the conversation that happened.
class RecordingOutlets : public PickOutlets {
 public:
  explicit RecordingOutlets(const simcad::Journal& journal) : journal_(journal) {}

  void ShowSourcePath(const std::string& path) override { edit3 = path; }
  void ShowSourceSize(const std::string& size) override { edit1 = size; }
  void AppendLog(const std::string& line) override { log.push_back(line); }
  void ClearImageViews() override { viewsClearedAt.push_back(journal_.Entries().size()); }
  void RestoreMainWindow() override { restoredAt.push_back(journal_.Entries().size()); }
  void MinimizeMainWindow() override { ADD_FAILURE() << "the picking never minimises the window"; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }

  std::string edit3;
  std::string edit1 = "0 x 0";
  std::vector<std::string> log;
  std::vector<std::size_t> viewsClearedAt;
  std::vector<std::size_t> restoredAt;
  std::vector<std::string> messages;

 private:
  const simcad::Journal& journal_;
};

class EntityPickingTest : public ::testing::Test {
 protected:
  EntityPickingTest()
      : application_(simcad::Application::Create("BricscadApp.AcadApplication")),
        drawing_(application_->ActiveDocument()->GetDrawing()) {}

  // A 640 x 480 photo placed 400 x 300.25 units large at (120.5, 10): its box runs from
  // (120.5, 10) to (520.5, 310.25).
  std::shared_ptr<simcad::RasterImage> AddPhoto(double rotation = 0, double pixelWidth = 640,
                                                double pixelHeight = 480,
                                                std::string file = kPhoto) {
    return drawing_.AddRasterImage({.file = std::move(file),
                                    .origin = {120.5, 10, 0},
                                    .imageWidth = 400,
                                    .imageHeight = 300.25,
                                    .pixelWidth = pixelWidth,
                                    .pixelHeight = pixelHeight,
                                    .rotation = rotation});
  }
  std::shared_ptr<simcad::LightweightPolyline> AddTrapezoid() {
    return drawing_.AddLightweightPolyline({{150, 40}, {480, 60}, {470, 280}, {160, 300}}, true);
  }

  PickResult Pick(PickRoute route, WindowAfterSelection window = WindowAfterSelection::kRestore) {
    return PickImageAndPolyline(Variant(DispatchPtr(application_->ActiveDocument())), route,
                                outlets_, window);
  }
  simcad::Journal& Journal() { return application_->GetJournal(); }
  // Where in the journal the first call of "Object.Member" is.
  std::size_t IndexOf(const std::string& call) const {
    const std::vector<std::string> calls = application_->GetJournal().Calls();
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i] == call) return i;
    }
    ADD_FAILURE() << "no call of " << call;
    return calls.size();
  }
  std::vector<std::string> JournalLinesOf(const std::string& member) const {
    std::vector<std::string> lines;
    for (const simcad::JournalEntry& entry : application_->GetJournal().Entries()) {
      if (entry.member == member) lines.push_back(entry.ToString());
    }
    return lines;
  }

  std::shared_ptr<simcad::Application> application_;
  simcad::Drawing& drawing_;
  RecordingOutlets outlets_{application_->GetJournal()};
  platform::FixedLocale locale_{'.'};
  platform::LocaleSeam::ScopedOverride localeOverride_{locale_};
};

// The five lines a raster image writes, for the photo of AddPhoto() unturned.
const std::vector<std::string> kPhotoLines = {
    kPhoto,
    "元画像のサイズ：pxW=640, pxH=480",
    "CAD 上のサイズ：mmW=400.000, mmH=300.250",
    "CAD 上の回転角度：rotDeg=0.000",
    "CAD 上の左上原点：120.5,310.25",
};

TEST_F(EntityPickingTest, ImageAndPolylineAreReadInTheSelectionOrderAndTheSetIsDeleted) {
  const auto photo = AddPhoto();
  const auto trapezoid = AddTrapezoid();
  drawing_.ScriptPick(Pick::Of({photo, trapezoid}));

  const PickResult result = Pick(PickRoute::FileRoute);

  std::vector<std::string> expectedLog = {"AcDbRasterImage"};
  expectedLog.insert(expectedLog.end(), kPhotoLines.begin(), kPhotoLines.end());
  expectedLog.push_back("AcDbPolyline");
  EXPECT_THAT(outlets_.log, ElementsAreArray(expectedLog));
  EXPECT_EQ(outlets_.edit3, kPhoto);
  EXPECT_EQ(outlets_.edit1, "640 x 480");
  EXPECT_TRUE(outlets_.messages.empty());
  EXPECT_TRUE(outlets_.viewsClearedAt.empty());

  EXPECT_EQ(result.PolylineCount, 1);
  EXPECT_EQ(result.Polyline.AsDispatch(), DispatchPtr(trapezoid));
  EXPECT_TRUE(result.ImageFound);
  EXPECT_EQ(result.ImagePath, kPhoto);
  EXPECT_EQ(result.PixelWidth, 640);
  EXPECT_EQ(result.PixelHeight, 480);
  EXPECT_EQ(result.DrawingWidth, 400);
  EXPECT_EQ(result.DrawingHeight, 300.25);
  EXPECT_EQ(result.ImageRotation, 0);
  EXPECT_EQ(result.BoxMin, Variant::Point(120.5, 10, 0));
  EXPECT_EQ(result.BoxMax, Variant::Point(520.5, 310.25, 0));

  EXPECT_THAT(Journal().Calls(),
              ElementsAre("Document.SelectionSets", "SelectionSets.Count", "SelectionSets.Add",
                          "SelectionSet.Clear", "SelectionSet.SelectOnScreen", "SelectionSet.Count",
                          "SelectionSet.Item", "RasterImage.EntityName", "RasterImage.ImageFile",
                          "RasterImage.Width", "RasterImage.Height", "RasterImage.ImageWidth",
                          "RasterImage.ImageHeight", "RasterImage.Rotation", "RasterImage.Rotation",
                          "RasterImage.GetBoundingBox", "SelectionSet.Item",
                          "LWPolyline.EntityName", "SelectionSet.Clear", "SelectionSet.Delete"));
  EXPECT_THAT(JournalLinesOf("Add"), ElementsAre("SelectionSets.Add call(&BSTR(\"ssTemp\"))"));
  EXPECT_THAT(JournalLinesOf("SelectOnScreen"),
              ElementsAre("SelectionSet.SelectOnScreen call(&I2[](0), "
                          "&VARIANT[](BSTR(\"IMAGE,*POLYLINE\")))"));
  EXPECT_THAT(JournalLinesOf("Item"),
              ElementsAre("SelectionSet.Item get(I4(0))", "SelectionSet.Item get(I4(1))"));
  // The window comes back once, after the set is gone.
  EXPECT_THAT(outlets_.restoredAt, ElementsAre(Journal().Entries().size()));
  EXPECT_TRUE(application_->ActiveDocument()->GetSelectionSets().Sets().empty());
}

TEST_F(EntityPickingTest, PolylinePickedFirstIsLoggedFirst) {
  const auto photo = AddPhoto();
  const auto trapezoid = AddTrapezoid();
  drawing_.ScriptPick(Pick::Of({trapezoid, photo}));

  const PickResult result = Pick(PickRoute::FileRoute);

  std::vector<std::string> expectedLog = {"AcDbPolyline", "AcDbRasterImage"};
  expectedLog.insert(expectedLog.end(), kPhotoLines.begin(), kPhotoLines.end());
  EXPECT_THAT(outlets_.log, ElementsAreArray(expectedLog));
  EXPECT_EQ(result.PolylineCount, 1);
  EXPECT_TRUE(result.ImageFound);
  EXPECT_TRUE(outlets_.messages.empty());
}

TEST_F(EntityPickingTest, TheLatestPolylineAndImageAreKeptAndEveryImageIsLogged) {
  const auto first = AddPhoto(0, 640, 480, "C:\\photos\\first.jpg");
  const auto second = AddPhoto(0, 1024, 768, "C:\\photos\\second.png");
  const auto polylineA = AddTrapezoid();
  const auto polylineB = AddTrapezoid();
  drawing_.ScriptPick(Pick::Of({polylineA, first, polylineB, second}));

  const PickResult result = Pick(PickRoute::FileRoute);

  EXPECT_EQ(result.PolylineCount, 2);
  EXPECT_EQ(result.Polyline.AsDispatch(), DispatchPtr(polylineB));
  EXPECT_EQ(result.ImagePath, "C:\\photos\\second.png");
  EXPECT_EQ(result.PixelWidth, 1024);
  EXPECT_EQ(outlets_.edit3, "C:\\photos\\second.png");
  EXPECT_EQ(outlets_.edit1, "1024 x 768");
  ASSERT_EQ(outlets_.log.size(), 2u + 2u * 6u);
  EXPECT_EQ(outlets_.log[2], "C:\\photos\\first.jpg");
  EXPECT_EQ(outlets_.log[9], "C:\\photos\\second.png");
  EXPECT_EQ(outlets_.log[10], "元画像のサイズ：pxW=1024, pxH=768");
  EXPECT_TRUE(outlets_.messages.empty());
}

TEST_F(EntityPickingTest, HeavyPolylineIsOnlyLoggedAndCountsAsNoPolyline) {
  const auto heavy =
      drawing_.AddHeavyPolyline({{150, 40}, {480, 60}, {470, 280}, {160, 300}}, true);
  drawing_.ScriptPick(Pick::Of({heavy}));

  const PickResult result = Pick(PickRoute::FileRoute);

  EXPECT_THAT(outlets_.log, ElementsAre("AcDb2dPolyline"));
  EXPECT_EQ(result.PolylineCount, 0);
  EXPECT_TRUE(result.Polyline.IsEmpty());
  EXPECT_FALSE(result.ImageFound);
  EXPECT_THAT(outlets_.messages, ElementsAre("ポリラインが含まれていません。"));
}

TEST_F(EntityPickingTest, ImageOnlyFillsTheFieldsAndTellsThatThePolylineIsMissing) {
  drawing_.ScriptPick(Pick::Of({AddPhoto()}));

  const PickResult result = Pick(PickRoute::FileRoute);

  EXPECT_TRUE(result.ImageFound);
  EXPECT_EQ(outlets_.edit3, kPhoto);
  EXPECT_EQ(outlets_.edit1, "640 x 480");
  EXPECT_EQ(outlets_.log.size(), 6u);
  EXPECT_THAT(outlets_.messages, ElementsAre("ポリラインが含まれていません。"));
}

// Values read from the raster image and the log lines and fields they give.
TEST_F(EntityPickingTest, RasterValuesAreTruncatedAndFormatted) {
  struct Case {
    const char* label;
    double rotation;
    double pixelWidth;
    double pixelHeight;
    char separator;
    std::int32_t pxW, pxH;
    const char* edit1;
    std::vector<std::string> lines;  // the four lines after the path
  };
  // clang-format off
  const Case cases[] = {
      {"pixel size truncated, not rounded", 0, 640.7, 480.2, '.', 640, 480, "640 x 480",
       {"元画像のサイズ：pxW=640, pxH=480", "CAD 上のサイズ：mmW=400.000, mmH=300.250",
        "CAD 上の回転角度：rotDeg=0.000", "CAD 上の左上原点：120.5,310.25"}},
      {"quarter turn: degrees, box of the turned image", kPi / 2, 640, 480, '.', 640, 480,
       "640 x 480",
       {"元画像のサイズ：pxW=640, pxH=480", "CAD 上のサイズ：mmW=400.000, mmH=300.250",
        "CAD 上の回転角度：rotDeg=90.000", "CAD 上の左上原点：-179.75,410"}},
      {"the user's decimal comma", 0, 640.5, 479.9, ',', 640, 479, "640 x 479",
       {"元画像のサイズ：pxW=640, pxH=479", "CAD 上のサイズ：mmW=400,000, mmH=300,250",
        "CAD 上の回転角度：rotDeg=0,000", "CAD 上の左上原点：120,5,310,25"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    platform::FixedLocale locale(c.separator);
    platform::LocaleSeam::ScopedOverride localeOverride(locale);
    outlets_.log.clear();
    const auto photo = AddPhoto(c.rotation, c.pixelWidth, c.pixelHeight);
    drawing_.ScriptPick(Pick::Of({photo, AddTrapezoid()}));

    const PickResult result = Pick(PickRoute::FileRoute);

    ASSERT_EQ(outlets_.log.size(), 7u);
    EXPECT_THAT(std::vector<std::string>(outlets_.log.begin() + 2, outlets_.log.end() - 1),
                ElementsAreArray(c.lines));
    EXPECT_EQ(outlets_.edit1, c.edit1);
    EXPECT_EQ(result.ImageRotation, c.rotation);
    EXPECT_EQ(result.PixelWidth, c.pxW);
    EXPECT_EQ(result.PixelHeight, c.pxH);
  }
}

TEST_F(EntityPickingTest, LeftoverSelectionSetIsClearedAndReused) {
  auto& sets = application_->ActiveDocument()->GetSelectionSets();
  sets.Add("other");
  sets.Add("ssTemp");
  drawing_.ScriptPick(Pick::Of({AddPhoto(), AddTrapezoid()}));

  const PickResult result = Pick(PickRoute::FileRoute);

  EXPECT_EQ(result.PolylineCount, 1);
  EXPECT_EQ(Journal().Count("SelectionSets.Add"), 0);
  EXPECT_THAT(JournalLinesOf("Item").front(), "SelectionSets.Item get(I4(0))");
  // Found by name, cleared, then cleared again before the selection, and after the walk.
  EXPECT_EQ(Journal().Count("SelectionSet.Clear"), 3);
  ASSERT_EQ(sets.Sets().size(), 1u);
  EXPECT_EQ(sets.Sets()[0]->Name(), "other");
}

// Ending the selection without a pick and cancelling it both tell that the polyline is missing
// and still delete the set; neither reaches the walk.
TEST_F(EntityPickingTest, EmptyOrCancelledSelectionEndsQuietlyAndDeletesTheSet) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "ended empty");
    drawing_.ScriptPick(cancel ? Pick::Cancel() : Pick::EndEmpty());
    RecordingOutlets outlets(Journal());
    Journal().Clear();

    const PickResult result = PickImageAndPolyline(
        Variant(DispatchPtr(application_->ActiveDocument())), PickRoute::FileRoute, outlets);

    EXPECT_EQ(result.PolylineCount, 0);
    EXPECT_FALSE(result.ImageFound);
    EXPECT_EQ(outlets.edit3, "");
    EXPECT_TRUE(outlets.log.empty());
    EXPECT_THAT(outlets.messages, ElementsAre("ポリラインが含まれていません。"));
    EXPECT_THAT(outlets.restoredAt, ElementsAre(Journal().Entries().size()));
    EXPECT_EQ(Journal().Count("SelectionSet.Item"), 0);
    EXPECT_EQ(Journal().Count("SelectionSet.Delete"), 1);
    EXPECT_EQ(Journal().Calls().back(), "SelectionSet.Delete");
    EXPECT_TRUE(application_->ActiveDocument()->GetSelectionSets().Sets().empty());
  }
}

// A call that fails during the walk ends it with what was gathered; a raster image read only in
// part leaves the result as the last image read whole described it.
TEST_F(EntityPickingTest, FailureDuringTheWalkKeepsWhatWasGatheredBefore) {
  const auto trapezoid = AddTrapezoid();
  const auto first = AddPhoto(0, 640, 480, "C:\\photos\\first.jpg");
  const auto broken = AddPhoto(0, 1e12, 480, "C:\\photos\\broken.jpg");  // no 32-bit width
  const auto later = AddTrapezoid();
  drawing_.ScriptPick(Pick::Of({trapezoid, first, broken, later}));

  const PickResult result = Pick(PickRoute::FileRoute);

  EXPECT_EQ(result.PolylineCount, 1);
  EXPECT_EQ(result.Polyline.AsDispatch(), DispatchPtr(trapezoid));
  EXPECT_TRUE(result.ImageFound);
  EXPECT_EQ(result.ImagePath, "C:\\photos\\first.jpg");
  EXPECT_EQ(result.PixelWidth, 640);
  EXPECT_EQ(result.BoxMax, Variant::Point(520.5, 310.25, 0));
  EXPECT_EQ(outlets_.edit3, "C:\\photos\\broken.jpg");  // shown as read
  EXPECT_EQ(outlets_.log.back(), "AcDbRasterImage");
  EXPECT_TRUE(outlets_.messages.empty());
  EXPECT_EQ(Journal().Count("SelectionSet.Delete"), 1);
  EXPECT_EQ(Journal().Count("LWPolyline.EntityName"), 1);  // the walk stopped at the failure
}

TEST_F(EntityPickingTest, FailingSelectionSetLookupLeavesThePicking) {
  application_->FailMember("SelectionSets.Count");
  EXPECT_THROW(Pick(PickRoute::FileRoute), AutomationError);
  EXPECT_TRUE(outlets_.restoredAt.empty());
  EXPECT_TRUE(outlets_.messages.empty());
}

// --- The capture route ---

TEST_F(EntityPickingTest, CaptureRouteReadsTheBoxOfTheUnturnedImageAndTurnsItBack) {
  const auto photo = AddPhoto(kPi / 2);
  const auto trapezoid = AddTrapezoid();
  drawing_.ScriptPick(Pick::Of({photo, trapezoid}));

  const PickResult result = Pick(PickRoute::CaptureRoute, WindowAfterSelection::kKeepAway);

  EXPECT_THAT(
      outlets_.log,
      ElementsAre("AcDbRasterImage", kPhoto, "元画像のサイズ：pxW=640, pxH=480",
                  "CAD 上のサイズ：mmW=400.000, mmH=300.250", "CAD 上の回転角度：rotDeg=90.000",
                  "CAD 上の左上原点：120.5,310.25", "AcDbPolyline"));
  EXPECT_EQ(outlets_.edit3, kPhoto);
  EXPECT_EQ(outlets_.edit1, "0 x 0");  // untouched on this route
  EXPECT_TRUE(outlets_.messages.empty());

  // The image is kept with the box of the unturned image, whose corner is the insertion point
  // (for the real proportions, which need the image's own pixel frame); the polyline is kept.
  EXPECT_TRUE(result.ImageFound);
  EXPECT_EQ(result.ImagePath, kPhoto);
  EXPECT_EQ(result.PixelWidth, 640);
  EXPECT_EQ(result.PixelHeight, 480);
  EXPECT_EQ(result.ImageRotation, kPi / 2);
  EXPECT_EQ(result.BoxMin.AsDoubles(), (std::vector<double>{120.5, 10, 0}));
  EXPECT_EQ(result.BoxMax.AsDoubles(), (std::vector<double>{520.5, 310.25, 0}));
  EXPECT_EQ(result.PolylineCount, 1);
  EXPECT_EQ(result.Polyline.AsDispatch(), DispatchPtr(trapezoid));

  EXPECT_EQ(photo->Rotation(), kPi / 2);
  const std::vector<std::string> calls = Journal().Calls();
  const std::size_t second = IndexOf("RasterImage.Rotation") + 1;
  ASSERT_LT(second + 4, calls.size());
  EXPECT_EQ(calls[second], "RasterImage.Rotation");
  EXPECT_EQ(Journal().Lines()[second + 1], "RasterImage.Rotation put(R8(0))");
  EXPECT_EQ(calls[second + 2], "RasterImage.Update");
  EXPECT_EQ(calls[second + 3], "RasterImage.GetBoundingBox");
  EXPECT_EQ(Journal().Lines()[second + 4],
            "RasterImage.Rotation put(" + Variant(kPi / 2).Describe() + ")");
  EXPECT_EQ(calls[second + 5], "SelectionSet.Item");  // no Update after the turn back

  // The window is left minimised for the window's copy; the views are emptied before the walk.
  EXPECT_TRUE(outlets_.restoredAt.empty());
  EXPECT_THAT(outlets_.viewsClearedAt, ElementsAre(IndexOf("SelectionSet.Count") + 1));
}

// Right after the selection the window is back, unless its pixels are still to be copied; either
// way it is back before the message that no polyline was picked, so the message shows over it.
TEST_F(EntityPickingTest, CaptureRouteWindowComesBackAfterTheSelectionOrBeforeTheMessage) {
  struct Case {
    const char* name;
    simcad::Pick pick;
    WindowAfterSelection window;
    bool restoredAfterSelection;
  };
  const auto photo = AddPhoto(0);
  const auto trapezoid = AddTrapezoid();
  const Case cases[] = {
      {"export, picked", Pick::Of({photo, trapezoid}), WindowAfterSelection::kRestore, true},
      {"export, ended empty", Pick::EndEmpty(), WindowAfterSelection::kRestore, true},
      {"export, cancelled", Pick::Cancel(), WindowAfterSelection::kRestore, false},
      {"copy, picked", Pick::Of({photo, trapezoid}), WindowAfterSelection::kKeepAway, false},
      {"copy, ended empty", Pick::EndEmpty(), WindowAfterSelection::kKeepAway, false},
      {"copy, cancelled", Pick::Cancel(), WindowAfterSelection::kKeepAway, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drawing_.ScriptPick(c.pick);
    RecordingOutlets outlets(Journal());
    Journal().Clear();

    const PickResult result =
        PickImageAndPolyline(Variant(DispatchPtr(application_->ActiveDocument())),
                             PickRoute::CaptureRoute, outlets, c.window);

    std::vector<std::size_t> expected;
    if (c.restoredAfterSelection) expected.push_back(IndexOf("SelectionSet.SelectOnScreen") + 1);
    if (result.PolylineCount < 1) {
      EXPECT_THAT(outlets.messages, ElementsAre("ポリラインが含まれていません。"));
      if (expected.empty()) expected.push_back(Journal().Entries().size());
    } else {
      EXPECT_TRUE(outlets.messages.empty());
    }
    EXPECT_EQ(outlets.restoredAt, expected);
    EXPECT_TRUE(outlets.viewsClearedAt.empty() == (result.PolylineCount < 1));
    EXPECT_EQ(Journal().Count("SelectionSet.Delete"), 1);
  }
}

// An image on a locked layer cannot be turned to 0 for the reading: its unturned box is worked out
// from the box it has as it lies, and the drawing is not touched.
TEST_F(EntityPickingTest, CaptureRouteWorksOutTheBoxOfAnImageOnALockedLayer) {
  for (const double rotation : {0.0, kPi / 2, 2.5, 4.0, 5.9}) {
    SCOPED_TRACE(rotation);
    const auto photo = AddPhoto(rotation);
    photo->SetLayer("Photos");
    application_->LockLayer("Photos");
    const simcad::Bounds turned = photo->BoundingBox();
    drawing_.ScriptPick(Pick::Of({photo, AddTrapezoid()}));
    outlets_.log.clear();

    const PickResult result = Pick(PickRoute::CaptureRoute);

    ASSERT_TRUE(result.ImageFound);
    const std::vector<double> boxMin = result.BoxMin.AsDoubles();
    const std::vector<double> boxMax = result.BoxMax.AsDoubles();
    EXPECT_NEAR(boxMin[0], 120.5, 1e-9);
    EXPECT_NEAR(boxMin[1], 10, 1e-9);
    EXPECT_NEAR(boxMax[0], 520.5, 1e-9);
    EXPECT_NEAR(boxMax[1], 310.25, 1e-9);
    EXPECT_EQ(photo->Rotation(), simcad::NormalizeAngle(rotation));
    EXPECT_EQ(photo->BoundingBox(), turned);
    ASSERT_EQ(outlets_.log.size(), 8u);
    EXPECT_EQ(
        outlets_.log[6],
        "CAD が画像の回転を拒否しました (ロックされた画層?): 回転 0 の範囲を計算で求めました");
    EXPECT_EQ(Journal().Count("RasterImage.Update"), 0);
    application_->LockLayer("Photos", false);
  }
}

// The user's image must not stay turned to 0 when reading its box fails.
TEST_F(EntityPickingTest, CaptureRouteTurnsTheImageBackWhenReadingTheBoxFails) {
  for (const char* failing : {"RasterImage.GetBoundingBox", "RasterImage.Update"}) {
    SCOPED_TRACE(failing);
    const auto photo = AddPhoto(kPi / 6);
    drawing_.ScriptPick(Pick::Of({AddTrapezoid(), photo}));
    application_->FailMember(failing);
    outlets_.log.clear();

    const PickResult result = Pick(PickRoute::CaptureRoute);

    application_->ClearFault(failing);
    EXPECT_DOUBLE_EQ(photo->Rotation(), kPi / 6);
    EXPECT_EQ(result.PolylineCount, 1);
    EXPECT_EQ(outlets_.log.back(), "AcDbRasterImage");
    EXPECT_TRUE(application_->ActiveDocument()->GetSelectionSets().Sets().empty());
  }
}

}  // namespace
}  // namespace rectiq::cad
