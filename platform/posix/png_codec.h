#pragma once
// PNG through libpng: decoding source pictures; its encoder, with the settings given, for the
// benchmarks that compare it with png_encoder.h.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/raster.h"

namespace rectiq::platform {

// zlib and filter settings of libpng's encoder (zlib level 0..9, PNG_FILTER_* bits, Z_*
// strategy). SaveCorrectedPng does not use it (see png_encoder.h); the benchmarks compare with it.
struct PngEncoding {
  int zlibLevel = 6;
  int filters = 0;
  int strategy = 0;
};

// Throws FileError when the file cannot be opened, CodecError when it cannot be decoded.
engine::Raster DecodePngFile(const std::string& path);

// The PNG file's bytes: 8-bit RGB, not interlaced. Throws CodecError for an empty raster.
std::vector<std::uint8_t> EncodePng(const engine::Raster& raster, const PngEncoding& encoding);

}  // namespace rectiq::platform
