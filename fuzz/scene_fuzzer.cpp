// Scene files of the simulated CAD application (JSON): parsed, written back and parsed again to
// the same scene, then built into an application when that needs no image file.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/scratch_folder.h"
#include "simcad/scene.h"
#include "simcad/scene_json.h"

using rectiq::fuzz::Broken;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  simcad::Scene scene;
  try {
    scene = simcad::ParseScene(std::string(rectiq::fuzz::AsText(data, size)));
  } catch (const simcad::SceneError&) {
    return 0;
  }
  simcad::Scene again;
  try {
    again = simcad::ParseScene(simcad::SceneToJson(scene));
  } catch (const simcad::SceneError&) {
    Broken("a scene written back does not parse");
  }
  if (!(again == scene)) Broken("a scene written back parses to another scene");

  // Building reads an image file only for a pixel size left out; the fuzzer names no files.
  for (const simcad::SceneEntity& entity : scene.entities) {
    if (entity.type == simcad::SceneEntity::Type::kImage &&
        (!entity.pixelWidth || !entity.pixelHeight)) {
      return 0;
    }
  }
  try {
    simcad::BuildApplication(scene);
  } catch (const simcad::SceneError&) {
  }
  return 0;
}
