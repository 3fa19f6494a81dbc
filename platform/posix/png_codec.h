#pragma once
// PNG through libpng: decoding source pictures, encoding corrected ones.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/raster.h"

namespace rectiq::platform {

// zlib and filter settings of the encoder (zlib level 0..9, PNG_FILTER_* bits, Z_* strategy).
struct PngEncoding {
  int zlibLevel = 6;
  int filters = 0;
  int strategy = 0;
};

// What SaveCorrectedPng writes with; docs/performance.md gives the figures behind the choice.
PngEncoding CorrectedPngEncoding();

// Throws FileError when the file cannot be opened, CodecError when it cannot be decoded.
engine::Raster DecodePngFile(const std::string& path);

// The PNG file's bytes: 8-bit RGB, not interlaced. Throws CodecError for an empty raster.
std::vector<std::uint8_t> EncodePng(const engine::Raster& raster, const PngEncoding& encoding);

}  // namespace rectiq::platform
