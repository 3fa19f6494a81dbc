#include "simcad/scene.h"
#include "simcad/scene_json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/image_codec.h"
#include "platform/utf8_path.h"
#include "tests/simcad/failure_of.h"
#include "tests/support/jpeg_file.h"
#include "tests/support/temp_folder.h"

namespace simcad {
namespace {

namespace hresult = rectiq::cad::hresult;
using rectiq::cad::Argument;
using rectiq::cad::VarType;

// Every kind of thing a scene holds.
constexpr const char* kFullScene = R"({
  "progId": "GCAD.Application.23",
  "personality": {"product": "GstarCAD", "GetAcadState": "fails", "GetGcadState": "works",
                  "HWND": "absent", "language": "de"},
  "windowState": 2,
  "view": {"center": [128, 96], "size": 192, "screen": [1024, 768], "twist": 0.25},
  "ucs": {"origin": [3, 4], "angle": 0.5},
  "viewports": {"corners": [[0, 0, 0.5, 1], [0.5, 0, 1, 1]], "current": 1},
  "display": {"gpuDrawn": true, "dpiScale": 1.5},
  "entities": [
    {"type": "IMAGE", "file": "/photos/p.jpg", "insertion": [10.5, 20], "rotation": 0.25,
     "layer": "Photos",
     "imageWidth": 64.07, "imageHeight": 48.02, "width": 640.7, "height": 480.2},
    {"type": "LWPOLYLINE", "vertices": [[32, 160], [224, 160], [224, 32, 7], [32, 32]],
     "closed": true},
    {"type": "POLYLINE", "vertices": [[0, 0, 1], [5, 5, 1]], "layer": "Outline"}
  ],
  "lockedLayers": ["Outline", "Photos"],
  "picks": [{"entities": [0, 1, 2]}, {"outcome": "cancel"}, {"outcome": "empty"}, {}],
  "insertionPoints": [[10, 20], null, [1, 2, 3]],
  "imageSizeAnswers": [{"image": 0, "width": 200}, null],
  "busy": {"polls": 2, "attachPolls": 3, "imageSizePolls": 4},
  "faults": [{"member": "AcadState.IsQuiescent", "code": "0x80010001", "text": "Rejected",
              "times": 2},
             {"member": "ZoomWindow", "code": 2147942487}],
  "waitingCommand": "LINE",
  "FILEDIA": 0
})";

TEST(SceneTest, JsonRoundTrip) {
  const Scene scene = ParseScene(kFullScene);
  EXPECT_EQ(scene.progId, "GCAD.Application.23");
  ASSERT_TRUE(scene.personality);
  EXPECT_EQ(scene.personality->acadState, Availability::kFails);
  EXPECT_EQ(scene.personality->zcadState, Availability::kAbsent);  // the ProgID's
  EXPECT_EQ(scene.personality->hwnd, Availability::kAbsent);
  ASSERT_EQ(scene.entities.size(), 3u);
  EXPECT_EQ(scene.entities[0].pixelWidth, 640.7);
  EXPECT_EQ(scene.entities[1].vertices[2], (Point{224, 32, 0}));  // planar, as drawn
  EXPECT_EQ(scene.entities[2].vertices[1], (Point{5, 5, 1}));
  EXPECT_EQ(scene.entities[0].layer, "Photos");
  EXPECT_EQ(scene.entities[1].layer, "0");
  EXPECT_EQ(scene.lockedLayers, (std::vector<std::string>{"Outline", "Photos"}));
  EXPECT_EQ(scene.picks[1].outcome, Pick::Outcome::kCancelled);
  EXPECT_EQ(scene.picks[3].outcome, Pick::Outcome::kPicked);
  EXPECT_FALSE(scene.insertionPoints[1]);
  EXPECT_EQ(scene.faults.at("ZoomWindow").code, hresult::kInvalidArg);
  EXPECT_EQ(scene.faults.at("acadstate.isquiescent").times, 2);
  EXPECT_EQ(scene.personality->language, CommandLanguage::kGerman);
  EXPECT_EQ(scene.waitingCommand, "LINE");
  EXPECT_EQ(scene.fileDia, 0);
  EXPECT_EQ(scene.view.twist, 0.25);
  EXPECT_EQ(scene.ucs, (Ucs{{3, 4, 0}, 0.5}));
  EXPECT_EQ(scene.windowLayout, (WindowLayout{{{0, 0, 0.5, 1}, {0.5, 0, 1, 1}}, 1, false}));
  EXPECT_EQ(scene.display, (Display{true, 1.5}));

  const std::string json = SceneToJson(scene);
  EXPECT_EQ(ParseScene(json), scene);
  EXPECT_EQ(SceneToJson(ParseScene(json)), json);
}

TEST(SceneTest, ApplicationBuiltFromASceneGivesTheSceneBack) {
  const Scene scene = ParseScene(kFullScene);
  const auto application = BuildApplication(scene);
  EXPECT_EQ(CaptureScene(*application), scene);
}

TEST(SceneTest, StartedSceneRunsUnderItsProgIDWithItsDrawingAndScripts) {
  Scene scene = ParseScene(kFullScene);
  scene.faults.clear();
  scene.busyPolls = 0;
  scene.ucs = {};  // the view variables as the plain view gives them
  scene.windowLayout = {};
  rectiq::cad::InProcessRunningObjects registry;
  const auto started = StartScene(scene, registry);
  const auto application = registry.GetActiveObject("gcad.application.23");
  EXPECT_EQ(application, started);

  EXPECT_EQ(application->Get("WindowState"), Variant(2));
  EXPECT_EQ(FailureOf([&] { application->Call("GetAcadState"); }), hresult::kException);
  const auto document = application->Get("ActiveDocument").AsDispatch();
  EXPECT_EQ(document->Call("GetVariable", {Variant("VIEWCTR")}), Variant::Point(128, 96, 0));
  EXPECT_EQ(document->Call("GetVariable", {Variant("SCREENSIZE")}), Variant::Doubles({1024, 768}));

  // The first on-screen selection picks the image, the polyline and the heavy polyline.
  Variant name("ssTemp");
  const auto set = document->Get("SelectionSets")
                       .AsDispatch()
                       ->Call("Add", {Argument::ByRef(name)})
                       .AsDispatch();
  Variant types = Variant::Int16s({0});
  Variant data = Variant::Array(VarType::kVariant, {Variant("IMAGE,*POLYLINE")});
  set->Call("SelectOnScreen", {Argument::ByRef(types), Argument::ByRef(data)});
  ASSERT_EQ(set->Get("Count"), Variant(3));
  const auto image = set->Get("Item", {Variant(0)}).AsDispatch();
  EXPECT_EQ(image->Get("Width"), Variant(640.7));
  EXPECT_EQ(image->Get("Rotation"), Variant(0.25));
  EXPECT_EQ(set->Get("Item", {Variant(1)}).AsDispatch()->Get("Coordinates"),
            Variant::Doubles({32, 160, 224, 160, 224, 32, 32, 32}));
  // The second one is cancelled.
  EXPECT_EQ(FailureOf([&] {
              set->Call("SelectOnScreen", {Argument::ByRef(types), Argument::ByRef(data)});
            }),
            hresult::kException);
}

TEST(SceneTest, SceneFilesFindImagesBesideThem) {
  rectiq::platform::TempFolder folder;
  rectiq::engine::Raster picture(12, 9);
  rectiq::platform::SaveCorrectedPng(picture, folder.File("photo.png"));
  const std::string path = folder.File("scene.json");
  rectiq::platform::WriteBytes(
      path, std::string(R"({"progId": "BricscadApp.AcadApplication", "entities": [)") +
                R"({"type": "IMAGE", "file": "photo.png", "insertion": [1, 2]}]})");

  const Scene scene = LoadSceneFile(path);
  ASSERT_EQ(scene.entities.size(), 1u);
  EXPECT_EQ(scene.entities[0].file, folder.File("photo.png"));
  // Without a pixel size the file gives it; without a size in drawing units, a unit per pixel.
  const auto application = BuildApplication(scene);
  const auto image = std::dynamic_pointer_cast<RasterImage>(
      application->ActiveDocument()->GetDrawing().Entities().at(0));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->PixelWidth(), 12);
  EXPECT_EQ(image->PixelHeight(), 9);
  EXPECT_EQ(image->ImageWidth(), 12);
  EXPECT_EQ(image->ImageHeight(), 9);

  const std::string saved = folder.File("saved.json");
  SaveSceneFile(CaptureScene(*application), saved);
  EXPECT_EQ(LoadSceneFile(saved), CaptureScene(*application));
}

// A drawing saved in a folder reports that folder and its images' paths as saved, while the
// picture shown comes from where the file is; the support path is the application's. Without
// these the drawing is unsaved: no folder, the default name.
TEST(SceneTest, SavedDrawingKeepsItsFolderAndTheImagePathsAsSaved) {
  rectiq::platform::TempFolder folder;
  std::filesystem::create_directories(folder.Path() / "photos");
  rectiq::platform::SaveCorrectedPng(rectiq::engine::Raster(12, 9), folder.File("photos/p.png"));
  const std::string path = folder.File("plan.json");
  rectiq::platform::WriteBytes(path, R"({"progId": "AutoCAD.Application",
    "drawing": {"path": ".", "name": "plan.dwg"}, "supportPath": "C:\\lib;D:\\img",
    "entities": [{"type": "IMAGE", "file": "photos/p.png", "savedPath": ".\\photos\\p.png"}]})");

  const Scene scene = LoadSceneFile(path);
  EXPECT_EQ(scene.drawingFolder, rectiq::platform::Utf8FromPath(folder.Path()));
  const auto application = BuildApplication(scene);
  const auto document = application->Get("ActiveDocument").AsDispatch();
  EXPECT_EQ(document->Get("Path"), Variant(scene.drawingFolder));
  EXPECT_EQ(document->Get("Name"), Variant("plan.dwg"));
  EXPECT_EQ(document->Get("FullName"), Variant(scene.drawingFolder + "\\plan.dwg"));
  const auto image = application->ActiveDocument()->GetDrawing().Entities().at(0);
  EXPECT_EQ(image->Get("ImageFile"), Variant(".\\photos\\p.png"));
  EXPECT_EQ(image->Get("Width"), Variant(12.0));  // read from where the file is
  EXPECT_EQ(
      application->Get("Preferences").AsDispatch()->Get("Files").AsDispatch()->Get("SupportPath"),
      Variant("C:\\lib;D:\\img"));
  EXPECT_EQ(ParseScene(SceneToJson(scene)), scene);
  const Scene captured = CaptureScene(*application);
  EXPECT_EQ(captured.drawingFolder, scene.drawingFolder);
  EXPECT_EQ(captured.drawingName, "plan.dwg");
  EXPECT_EQ(captured.supportPath, scene.supportPath);
  EXPECT_EQ(captured.entities.at(0).savedPath, ".\\photos\\p.png");
  EXPECT_EQ(captured.entities.at(0).file, scene.entities.at(0).file);

  const auto unsaved = BuildApplication(ParseScene(R"({"progId": "AutoCAD.Application"})"));
  const auto unsavedDocument = unsaved->Get("ActiveDocument").AsDispatch();
  EXPECT_EQ(unsavedDocument->Get("Path"), Variant(""));
  EXPECT_EQ(unsavedDocument->Get("Name"), Variant("Drawing1.dwg"));
  EXPECT_EQ(unsavedDocument->Get("FullName"), Variant(""));
  EXPECT_EQ(SceneToJson(CaptureScene(*unsaved)).find("drawing"), std::string::npos);

  // A product without Preferences.
  const auto without = BuildApplication(
      ParseScene(R"({"progId": "AutoCAD.Application", "personality": {"Preferences": "absent"}})"));
  EXPECT_EQ(FailureOf([&] { without->Get("Preferences"); }), hresult::kUnknownName);
  EXPECT_EQ(CaptureScene(*without).personality->preferences, Availability::kAbsent);
}

// A product that applies a photograph's EXIF orientation reports the turned size and shows the
// picture turned; others the pixels as stored.
TEST(SceneTest, ExifOrientationIsAppliedOnlyByAProductThatDoesSo) {
  rectiq::platform::TempFolder folder;
  rectiq::engine::Raster stored(4, 2);
  stored.SetPixel(0, 1, 250, 250, 250);  // bottom left: top left once turned a quarter clockwise
  rectiq::platform::WriteBytes(
      folder.File("p.jpg"),
      rectiq::testing::WithSegmentsAfterStart(rectiq::testing::JpegBytes(stored, 100),
                                              rectiq::testing::ExifOrientationSegment(6)));
  for (const bool applies : {true, false}) {
    SCOPED_TRACE(applies);
    Scene scene;
    scene.progId = "AutoCAD.Application";
    scene.personality = Personality::ForProgID(scene.progId);
    scene.personality->appliesExifOrientation = applies;
    scene.entities.push_back({.file = folder.File("p.jpg")});
    const auto application = BuildApplication(ParseScene(SceneToJson(scene)));
    const auto image = application->ActiveDocument()->GetDrawing().Entities().at(0);
    EXPECT_EQ(image->Get("Width"), Variant(applies ? 2.0 : 4.0));
    EXPECT_EQ(image->Get("Height"), Variant(applies ? 4.0 : 2.0));
    const auto shown = application->ActiveDocument()->Renderer().Picture(folder.File("p.jpg"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->Width(), applies ? 2 : 4);
    EXPECT_EQ(shown->Pixel(0, 0)[0] > 128, applies);
  }
}

TEST(SceneTest, BrokenScenesAreRefusedWithSceneError) {
  const std::string cases[] = {
      "not json",
      "[]",
      R"({"entities": []})",
      R"({"progId": "X", "entities": [{"type": "CIRCLE"}]})",
      R"({"progId": "X", "entities": [{"type": "LWPOLYLINE", "vertices": [[0, 0]]}]})",
      R"({"progId": "X", "picks": [{"entities": [0]}]})",
      R"({"progId": "X", "entities": [{"type": "LWPOLYLINE", "vertices": [[0, 0], [1, 1]]}],
          "imageSizeAnswers": [{"image": 0, "width": 5}]})",
      R"({"progId": "X", "view": {"size": 0}})",
      R"({"progId": "X", "view": {"screen": [1024]}})",
      R"({"progId": "X", "faults": [{"member": "Rotate", "code": "0xZZ"}]})",
      R"({"progId": "X", "busy": {"polls": -1}})",
      R"({"progId": "X", "personality": {"language": "German"}})",
      R"({"progId": "X", "FILEDIA": 2})",
      R"({"progId": "X", "viewports": {"corners": [[0, 0, 1.5, 1]]}})",
      R"({"progId": "X", "viewports": {"corners": [[0, 0, 1, 1]], "current": 1}})",
      R"({"progId": "X", "display": {"dpiScale": 0.5}})",
      // Beyond 64 signed bits: kept unsigned by the parser, and not to be read as -1.
      R"({"progId": "X", "faults": [{"member": "Rotate", "code": 18446744073709551615}]})",
  };
  for (const std::string& json : cases) {
    EXPECT_THROW(ParseScene(json), SceneError) << json;
  }
  // -1 itself is the HRESULT 0xFFFFFFFF.
  EXPECT_NO_THROW(ParseScene(R"({"progId": "X", "faults": [{"member": "Rotate", "code": -1}]})"));
  // An image whose pixel size is neither given nor readable is refused when built.
  const Scene scene = ParseScene(
      R"({"progId": "X", "entities": [{"type": "IMAGE", "file": "/no/such/photo.png"}]})");
  EXPECT_THROW(BuildApplication(scene), SceneError);
  // So is a command left waiting that the simulated application cannot leave waiting.
  EXPECT_THROW(BuildApplication(ParseScene(R"({"progId": "X", "waitingCommand": "MOVE"})")),
               SceneError);
}

}  // namespace
}  // namespace simcad
