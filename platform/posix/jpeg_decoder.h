#pragma once
// JPEG through libjpeg-turbo: decoding source pictures.

#include <string>

#include "engine/raster.h"

namespace rectiq::platform {

// Throws FileError when the file cannot be opened, CodecError when it cannot be decoded.
engine::Raster DecodeJpegFile(const std::string& path);

}  // namespace rectiq::platform
