#pragma once
// JPEG files for the tests, from the platform's own encoder (libjpeg on Linux, WIC on Windows):
// nothing in the tool writes JPEG.

#include <string>

#include "engine/raster.h"
#include "tests/support/temp_folder.h"

namespace rectiq::testing {

// The bytes of a baseline JPEG file of `picture` at `quality` (1 to 100). Throws
// std::runtime_error when the encoder refuses.
std::string JpegBytes(const engine::Raster& picture, int quality = 95);

inline void WriteJpeg(const engine::Raster& picture, const std::string& path, int quality = 95) {
  platform::WriteBytes(path, JpegBytes(picture, quality));
}

}  // namespace rectiq::testing
