#include "simcad/scene.h"

#include <cstdint>
#include <exception>

namespace simcad {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw SceneError("scene: " + what);
}

}  // namespace

std::shared_ptr<Application> BuildApplication(const Scene& scene) {
  if (scene.progId.empty()) Fail("no progId");
  const auto application = scene.personality ? Application::Create(scene.progId, *scene.personality)
                                             : Application::Create(scene.progId);
  application->SetWindowState(scene.windowState);
  application->SetSupportPath(scene.supportPath);
  Document& document = *application->ActiveDocument();
  document.SetSavedAs(scene.drawingFolder, scene.drawingName);
  try {
    document.SetView(scene.view);
  } catch (const std::invalid_argument&) {
    Fail("the view needs a positive size and a screen of one pixel or more");
  }
  document.SetUcs(scene.ucs);
  try {
    document.SetWindowLayout(scene.windowLayout);
  } catch (const std::invalid_argument& error) {
    Fail(std::string("viewports: ") + error.what());
  }
  document.SetDisplay(scene.display);

  Drawing& drawing = document.GetDrawing();
  std::vector<std::shared_ptr<Entity>> entities;
  for (std::size_t i = 0; i < scene.entities.size(); ++i) {
    const SceneEntity& e = scene.entities[i];
    const std::string what = "entities[" + std::to_string(i) + "]";
    try {
      switch (e.type) {
        case SceneEntity::Type::kImage: {
          RasterImage::Placement placement;
          placement.file = e.file;
          placement.origin = e.insertion;
          placement.rotation = e.rotation;
          if (e.pixelWidth && e.pixelHeight) {
            placement.pixelWidth = *e.pixelWidth;
            placement.pixelHeight = *e.pixelHeight;
          } else {
            const auto picture = document.Renderer().Picture(e.file);
            if (!picture || picture->Empty()) {
              Fail(what + ": no pixel size given and none readable from " + e.file);
            }
            placement.pixelWidth = e.pixelWidth.value_or(picture->Width());
            placement.pixelHeight = e.pixelHeight.value_or(picture->Height());
          }
          placement.imageWidth = e.imageWidth.value_or(placement.pixelWidth);
          placement.imageHeight = e.imageHeight.value_or(placement.pixelHeight);
          const auto image = drawing.AddRasterImage(std::move(placement));
          image->SetSavedPath(e.savedPath);
          entities.push_back(image);
          break;
        }
        case SceneEntity::Type::kLightweightPolyline:
          entities.push_back(drawing.AddLightweightPolyline(e.vertices, e.closed));
          break;
        case SceneEntity::Type::kHeavyPolyline:
          entities.push_back(drawing.AddHeavyPolyline(e.vertices, e.closed));
          break;
      }
      entities.back()->SetLayer(e.layer);
    } catch (const rectiq::cad::AutomationError& error) {
      Fail(what + ": " + error.Text());
    }
  }
  for (const std::string& layer : scene.lockedLayers) application->LockLayer(layer);
  const auto entityAt = [&](int index) {
    if (index < 0 || std::size_t(index) >= entities.size()) {
      Fail("an index names no entity: " + std::to_string(index));
    }
    return entities[std::size_t(index)];
  };

  for (const ScenePick& scenePick : scene.picks) {
    Pick pick{scenePick.outcome, {}};
    for (const int index : scenePick.entities) pick.entities.push_back(entityAt(index));
    drawing.ScriptPick(std::move(pick));
  }
  CommandScript& script = document.GetCommandLine().Script();
  script.insertionPoints.assign(scene.insertionPoints.begin(), scene.insertionPoints.end());
  for (const auto& answer : scene.imageSizeAnswers) {
    if (!answer) {
      script.imageSizeAnswers.push_back(std::nullopt);
      continue;
    }
    auto image = std::dynamic_pointer_cast<RasterImage>(entityAt(answer->image));
    if (!image) Fail("an imgSize answer names no raster image");
    script.imageSizeAnswers.push_back(ImageSizeAnswer{std::move(image), answer->width});
  }
  script.attachBusyPolls = scene.attachBusyPolls;
  script.imageSizeBusyPolls = scene.imageSizeBusyPolls;
  application->Busy().BusyForPolls(scene.busyPolls);
  document.DefineVariable("FILEDIA", Variant(std::int16_t(scene.fileDia)));
  if (!scene.waitingCommand.empty()) {
    try {
      document.GetCommandLine().LeaveCommandWaiting(scene.waitingCommand);
    } catch (const std::invalid_argument& error) {
      Fail(error.what());
    }
  }
  for (const auto& [member, fault] : scene.faults) application->FailMember(member, fault);
  return application;
}

std::shared_ptr<Application> StartScene(const Scene& scene,
                                        rectiq::cad::InProcessRunningObjects& registry) {
  auto application = BuildApplication(scene);
  application->RegisterIn(registry);
  return application;
}

Scene CaptureScene(Application& application) {
  Scene scene;
  scene.progId = application.ProgID();
  if (!(application.GetPersonality() == Personality::ForProgID(scene.progId))) {
    scene.personality = application.GetPersonality();
  }
  scene.windowState = application.WindowState();
  scene.supportPath = application.SupportPath();
  Document& document = *application.ActiveDocument();
  scene.drawingFolder = document.Folder();
  if (document.Name() != kUnsavedDrawingName) scene.drawingName = document.Name();
  scene.view = document.GetView();
  scene.ucs = document.GetUcs();
  scene.windowLayout = document.GetWindowLayout();
  scene.display = document.GetDisplay();
  if (!scene.windowLayout.viewports.empty()) {
    // The scene's view is the window's: the current viewport's centre and scale over the client
    // area.
    scene.view.size = scene.view.UnitsPerPixel() * document.ClientHeight();
    scene.view.screenWidth = document.ClientWidth();
    scene.view.screenHeight = document.ClientHeight();
  }

  const Drawing& drawing = document.GetDrawing();
  for (const auto& entity : drawing.Entities()) {
    SceneEntity e;
    if (const auto* image = dynamic_cast<const RasterImage*>(entity.get())) {
      e.type = SceneEntity::Type::kImage;
      e.file = image->File();
      if (image->SavedPath() != image->File()) e.savedPath = image->SavedPath();
      e.insertion = image->Origin();
      e.imageWidth = image->ImageWidth();
      e.imageHeight = image->ImageHeight();
      e.pixelWidth = image->PixelWidth();
      e.pixelHeight = image->PixelHeight();
      e.rotation = image->Rotation();
    } else if (const auto* polyline = dynamic_cast<const PolylineEntity*>(entity.get())) {
      e.type = polyline->CoordinateDimension() == 2 ? SceneEntity::Type::kLightweightPolyline
                                                    : SceneEntity::Type::kHeavyPolyline;
      e.vertices = polyline->Vertices();
      e.closed = polyline->Closed();
    }
    e.layer = entity->Layer();
    scene.entities.push_back(std::move(e));
  }
  scene.lockedLayers = application.LockedLayers();
  for (const Pick& pick : document.GetDrawing().ScriptedPicks()) {
    ScenePick scenePick{pick.outcome, {}};
    for (const auto& entity : pick.entities) {
      const int index = entity ? drawing.IndexOf(*entity) : -1;
      if (index >= 0) scenePick.entities.push_back(index);
    }
    scene.picks.push_back(std::move(scenePick));
  }
  CommandScript& script = document.GetCommandLine().Script();
  scene.insertionPoints.assign(script.insertionPoints.begin(), script.insertionPoints.end());
  for (const auto& answer : script.imageSizeAnswers) {
    if (!answer) {
      scene.imageSizeAnswers.push_back(std::nullopt);
      continue;
    }
    const int index = answer->image ? drawing.IndexOf(*answer->image) : -1;
    if (index >= 0) scene.imageSizeAnswers.push_back(SceneImageSizeAnswer{index, answer->width});
  }
  scene.busyPolls = application.Busy().PollsLeft();
  scene.attachBusyPolls = script.attachBusyPolls;
  scene.imageSizeBusyPolls = script.imageSizeBusyPolls;
  scene.faults = application.Faults();
  scene.waitingCommand = document.GetCommandLine().WaitingCommand();
  try {
    scene.fileDia = document.Variable("FILEDIA").AsInt();
  } catch (const std::exception&) {
    // A broken setting (a test's) is no scene's: the default stays.
  }
  return scene;
}

}  // namespace simcad
