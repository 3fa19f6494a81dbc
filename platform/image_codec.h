#pragma once
// Image files in and out: decode by extension to the 24-bit raster, encode PNG.

#include <stdexcept>
#include <string>

#include "engine/raster.h"
#include "platform/file_error.h"

namespace rectiq::platform {

// A file that is not a valid picture of the format its extension selects: corrupt, truncated,
// unsupported, or with a header that lies about the data.
class CodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The decoder that LoadSourceRaster uses for `path`: ".png" PNG, ".jpg" and ".jpeg" JPEG, any
// other extension (or none) Windows bitmap. The extension runs from the last dot of the file
// name (the part after the last "/" or "\\"); its ASCII letters are compared in lower case.
enum class SourceFormat { kPng, kJpeg, kBitmap };
SourceFormat SourceFormatOf(const std::string& path);

// Decodes the picture in `path` (UTF-8): ".png" as PNG, ".jpg" and ".jpeg" as JPEG (letter case
// ignored), any other extension as a Windows bitmap. Pixels as stored: alpha is dropped and
// EXIF orientation is not applied, since the CAD application reports the stored pixel size.
// Throws FileError when the file cannot be opened or read, CodecError when it cannot be decoded
// (corrupt, truncated, not of the format its extension selects, or larger than
// engine::CheckRasterSize allows).
engine::Raster LoadSourceRaster(const std::string& path);

// Writes `raster` as a 24-bit RGB PNG to `path` (UTF-8), replacing a file of that name. The data
// goes to a temporary file beside it that is renamed over the target, so a failed write leaves
// the old file whole and no partial or temporary file. Throws FileError when the file cannot be
// written, CodecError for an empty raster (a PNG has at least one pixel).
void SaveCorrectedPng(const engine::Raster& raster, const std::string& path);

}  // namespace rectiq::platform
