#pragma once
// Scenes: a simulated CAD application's drawing, view, product and scripted user (read from and
// written to JSON by scene_json.h), built into an application and captured back from one.

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cad/running_objects.h"
#include "simcad/application.h"
#include "simcad/drawing.h"
#include "simcad/view.h"
#include "simcad/view_frame.h"

namespace simcad {

// A scene that cannot be read or built: not JSON, a wrong value, an index that names no entity,
// an image whose pixel size is neither given nor readable from its file.
class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every member has an initializer, so that tests may name only the ones they need
// ({.file = ...}) without -Wmissing-field-initializers.
struct SceneEntity {
  enum class Type { kImage, kLightweightPolyline, kHeavyPolyline };
  Type type = Type::kImage;
  // Raster image
  std::string file = {};       // where the file is
  std::string savedPath = {};  // the path saved in the drawing, if it differs from `file`
  Point insertion = {};
  std::optional<double> imageWidth = {}, imageHeight = {};  // drawing units
  std::optional<double> pixelWidth = {}, pixelHeight = {};
  double rotation = 0;  // radians
  std::string layer = "0";
  // Polylines
  std::vector<Point> vertices = {};
  bool closed = false;

  friend bool operator==(const SceneEntity&, const SceneEntity&) = default;
};

struct ScenePick {
  Pick::Outcome outcome = Pick::Outcome::kPicked;
  std::vector<int> entities;  // indices into Scene::entities, in the order picked

  friend bool operator==(const ScenePick&, const ScenePick&) = default;
};

struct SceneImageSizeAnswer {
  int image = 0;  // index into Scene::entities
  double width = 0;

  friend bool operator==(const SceneImageSizeAnswer&, const SceneImageSizeAnswer&) = default;
};

struct Scene {
  std::string progId;
  std::optional<Personality> personality;  // none: the ProgID's
  std::int32_t windowState = kWindowNormal;
  // Where the drawing is saved (the document's Path and Name); no folder: not saved yet.
  std::string drawingFolder;
  std::string drawingName;
  std::string supportPath;  // ";"-separated folders, as Preferences.Files.SupportPath gives them
  View view;                // its screen is the drawing window's client area
  Ucs ucs;
  WindowLayout windowLayout;  // the view is the current viewport's
  Display display;
  std::vector<SceneEntity> entities;
  std::vector<std::string> lockedLayers;  // their entities refuse every change
  std::vector<ScenePick> picks;
  std::vector<std::optional<Point>> insertionPoints;
  std::vector<std::optional<SceneImageSizeAnswer>> imageSizeAnswers;
  int busyPolls = 0;  // IsQuiescent says busy this many times from the start
  int attachBusyPolls = 0;
  int imageSizeBusyPolls = 0;
  std::map<std::string, Fault, NoCaseLess> faults;  // by "Member" or "Object.Member"
  // A command the user started and left waiting for input ("LINE"); empty: none.
  std::string waitingCommand;
  int fileDia = 1;  // FILEDIA: 1 the file commands open dialogs, 0 they read names typed

  friend bool operator==(const Scene&, const Scene&) = default;
};

// The simulated CAD application the scene describes. Throws SceneError.
std::shared_ptr<Application> BuildApplication(const Scene& scene);
// Builds it and has it run under its ProgID in `registry`.
std::shared_ptr<Application> StartScene(const Scene& scene,
                                        rectiq::cad::InProcessRunningObjects& registry);
// The application as it is now, as a scene: its drawing, view, product, faults and the part of
// the scripts not used yet (picks of entities no longer in the drawing are left out).
Scene CaptureScene(Application& application);

}  // namespace simcad
