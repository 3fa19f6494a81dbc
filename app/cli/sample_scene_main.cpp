// rectiq-sample-scene FOLDER PROGID: writes the sample drawing for trying the tool against
// simcad-server.exe: FOLDER/sample-photo.png and FOLDER/sample-scene.json, whose application runs
// under PROGID.
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/sample_scene.h"
#include "platform/image_codec.h"
#include "platform/utf8_path.h"
#include "simcad/scene_json.h"
#ifdef _WIN32
#include "platform/win32/command_line.h"
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  // argv is in the ANSI code page, which cannot hold every file name.
  (void)argc, (void)argv;
  const std::vector<std::string> args = rectiq::platform::win32::CommandLineArguments();
#else
  const std::vector<std::string> args(argv, argv + argc);
#endif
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
    simcad::SaveSceneFile(scene, rectiq::platform::Utf8FromPath(folder / "sample-scene.json"));
  } catch (const std::exception& e) {
    std::cerr << "rectiq-sample-scene: error: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
