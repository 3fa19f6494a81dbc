#pragma once
// Image files in and out: decode by extension to the 24-bit raster, encode PNG.

#include <memory>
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

// A source picture on its way in, for work that can begin on its upper rows while the lower
// ones are still being decoded (the warp of a photograph: decoding a 12-megapixel JPEG takes
// about as long as warping it).
class SourceLoading {
 public:
  virtual ~SourceLoading() = default;  // stops and waits for the decoder if it still runs

  // The picture at its full size; rows beyond those awaited may still be changing.
  virtual engine::Raster& Picture() = 0;
  // Returns once the first `rows` rows are final (all of them for a larger count); throws the
  // decoder's error if it failed before that.
  virtual void AwaitRows(int rows) = 0;
  // Returns once the whole picture is final; throws what LoadSourceRaster would have thrown.
  virtual void Finish() = 0;
};

// LoadSourceRaster begun: JPEG files decode on a thread of their own, top row first, where the
// system's decoder allows (Linux); other pictures are decoded before it returns. A file that
// cannot be opened, or whose header is refused, throws here as in LoadSourceRaster.
std::unique_ptr<SourceLoading> StartLoadingSourceRaster(const std::string& path);

// A SourceLoading of a picture already decoded.
std::unique_ptr<SourceLoading> LoadedSource(engine::Raster picture);

// Writes `raster` as a 24-bit RGB PNG to `path` (UTF-8), replacing a file of that name. The data
// goes to a temporary file beside it that is renamed over the target, so a failed write leaves
// the old file whole and no partial or temporary file. Throws FileError when the file cannot be
// written, CodecError for an empty raster (a PNG has at least one pixel).
void SaveCorrectedPng(const engine::Raster& raster, const std::string& path);

}  // namespace rectiq::platform
