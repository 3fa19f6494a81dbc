// rectiq-sample-scene FOLDER PROGID: writes the sample drawing for trying the tool against
// simcad-server.exe: FOLDER/sample-photo.png and FOLDER/sample-scene.json, whose application runs
// under PROGID.
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/sample_scene.h"
#include "platform/console.h"
#include "platform/image_codec.h"
#include "platform/utf8_path.h"
#include "simcad/scene_json.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = rectiq::platform::ProgramArguments(argc, argv);
  if (args.size() != 3) {
    std::cerr << "usage: rectiq-sample-scene FOLDER PROGID\n";
    return 2;
  }
  try {
    const auto folder = rectiq::platform::PathFromUtf8(args[1]);
    const auto sample = rectiq::app::MakeSamplePhoto(rectiq::app::MakeSamplePattern());
    rectiq::platform::SaveCorrectedPng(sample.photo,
                                       rectiq::platform::Utf8FromPath(folder / "sample-photo.png"));
    // A window that leaves room for rectiq.exe's beside it on a small screen.
    simcad::Scene scene =
        rectiq::app::MakeSampleScene(sample, "sample-photo.png", args[2], 600, 450);
    scene.personality = simcad::Personality::ForProgID(args[2]);
    scene.personality->product = "simulated CAD";
    // Saved in the try folder, as a drawing that names its photo beside it: the application
    // reports the photo's path relative to it, wherever rectiq.exe is started from.
    scene.drawingFolder = ".";
    simcad::SaveSceneFile(scene, rectiq::platform::Utf8FromPath(folder / "sample-scene.json"));
  } catch (const std::exception& e) {
    std::cerr << "rectiq-sample-scene: error: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
