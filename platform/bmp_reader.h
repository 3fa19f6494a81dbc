#pragma once
// Our own reader of Windows bitmap files (.bmp, .dib), the same on every system.

#include <cstdint>
#include <span>
#include <string>

#include "engine/raster.h"

namespace rectiq::platform {

// Decodes the bitmap file held in `file`. Throws CodecError when it is not a bitmap we read,
// or when its headers do not match its data.
engine::Raster DecodeBitmap(std::span<const std::uint8_t> file);

// Reads and decodes the bitmap file at `path` (UTF-8). Throws FileError when the file cannot be
// read, CodecError when it cannot be decoded.
engine::Raster ReadBitmapFile(const std::string& path);

}  // namespace rectiq::platform
