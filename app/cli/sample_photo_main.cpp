// rectiq-sample-photo [--camera] OUT.png: writes the synthetic sample photograph (with --camera,
// the sheet as a pinhole camera sees it) and prints the corners of the sheet in it, in the form
// rectiq-cli correct --quad takes.
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/sample_photo.h"
#include "platform/image_codec.h"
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
  const bool camera = args.size() == 3 && args[1] == "--camera";
  if (args.size() != 2 && !camera) {
    std::cerr << "usage: rectiq-sample-photo [--camera] OUT.png\n";
    return 2;
  }
  try {
    const auto sample =
        rectiq::app::MakeSamplePhoto(rectiq::app::MakeSamplePattern(),
                                     camera ? rectiq::app::kCameraQuad : rectiq::app::kSampleQuad);
    rectiq::platform::SaveCorrectedPng(sample.photo, args.back());
    const auto& q = sample.quad;
    std::cout << q[0].x << ',' << q[0].y << ',' << q[1].x << ',' << q[1].y << ',' << q[2].x << ','
              << q[2].y << ',' << q[3].x << ',' << q[3].y << '\n';
  } catch (const std::exception& e) {
    std::cerr << "rectiq-sample-photo: error: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
