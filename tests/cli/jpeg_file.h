#pragma once
// JPEG files for the tests, written by the platform's own encoder (libjpeg on Linux, WIC on
// Windows): nothing in the tool writes JPEG.

#include <string>

#include "engine/raster.h"

namespace rectiq::testing {

void WriteJpeg(const engine::Raster& picture, const std::string& path, int quality);

}  // namespace rectiq::testing
