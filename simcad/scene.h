#pragma once
// Scenes: a simulated CAD application's drawing, view, product and scripted user, as JSON files.
//
//   {
//     "progId": "BricscadApp.AcadApplication",
//     "personality": {"product": "BricsCAD", "GetAcadState": "works",
//                     "GetGcadState": "absent", "GetZcadState": "fails"},   (default: by ProgID)
//     "windowState": 1,
//     "view": {"center": [128, 96], "size": 192, "screen": [1024, 768]},
//     "entities": [
//       {"type": "IMAGE", "file": "photo.png", "insertion": [0, 0], "rotation": 0,
//        "imageWidth": 640, "imageHeight": 480, "width": 640, "height": 480},
//       {"type": "LWPOLYLINE", "vertices": [[1, 2], [3, 4]], "closed": true},
//       {"type": "POLYLINE", "vertices": [[1, 2, 0], [3, 4, 0]], "closed": false}],
//     "picks": [{"entities": [0, 1]}, {"outcome": "cancel"}, {"outcome": "empty"}],
//     "insertionPoints": [[10, 20], null],
//     "imageSizeAnswers": [{"image": 0, "width": 200}, null],
//     "busy": {"polls": 0, "attachPolls": 3, "imageSizePolls": 2},
//     "faults": [{"member": "GetAcadState", "code": "0x80010001", "text": "...", "times": -1}]
//   }
//
// Every key but "progId" may be left out. An image's "width" and "height" (its pixel size) come
// from its file when left out, and "imageWidth"/"imageHeight" then equal them (one drawing unit
// per pixel); a relative "file" is relative to the scene file's folder. Picks and imgSize answers
// name entities by their index in "entities"; null in "insertionPoints" and "imageSizeAnswers"
// is the user pressing Esc.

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

namespace simcad {

// A scene that cannot be read or built: not JSON, a wrong value, an index that names no entity,
// an image whose pixel size is neither given nor readable from its file.
class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SceneEntity {
  enum class Type { kImage, kLightweightPolyline, kHeavyPolyline };
  Type type = Type::kImage;
  // Raster image
  std::string file;
  Point insertion;
  std::optional<double> imageWidth, imageHeight;  // drawing units
  std::optional<double> pixelWidth, pixelHeight;
  double rotation = 0;  // radians
  // Polylines
  std::vector<Point> vertices;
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
  View view;
  std::vector<SceneEntity> entities;
  std::vector<ScenePick> picks;
  std::vector<std::optional<Point>> insertionPoints;
  std::vector<std::optional<SceneImageSizeAnswer>> imageSizeAnswers;
  int busyPolls = 0;  // IsQuiescent says busy this many times from the start
  int attachBusyPolls = 0;
  int imageSizeBusyPolls = 0;
  std::map<std::string, Fault, NoCaseLess> faults;  // by "Member" or "Object.Member"

  friend bool operator==(const Scene&, const Scene&) = default;
};

// Throws SceneError. Relative image files are taken relative to `folder` (UTF-8) when given.
Scene ParseScene(const std::string& json, const std::string& folder = "");
std::string SceneToJson(const Scene& scene);  // indented JSON text

// Reads or writes a scene file (UTF-8 path). Throws SceneError, or platform::FileError when the
// file cannot be read or written.
Scene LoadSceneFile(const std::string& path);
void SaveSceneFile(const Scene& scene, const std::string& path);

// The simulated CAD application the scene describes. Throws SceneError.
std::shared_ptr<Application> BuildApplication(const Scene& scene);
// Builds it and has it run under its ProgID in `registry`.
std::shared_ptr<Application> StartScene(const Scene& scene,
                                        rectiq::cad::InProcessRunningObjects& registry);
// The application as it is now, as a scene: its drawing, view, product, faults and the part of
// the scripts not used yet (picks of entities no longer in the drawing are left out).
Scene CaptureScene(Application& application);

}  // namespace simcad
