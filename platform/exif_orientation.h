#pragma once
// The EXIF orientation of a photograph: how the camera says its stored pixels are to be turned
// for viewing, and that turn applied to a raster.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/raster.h"

namespace rectiq::platform {

// EXIF orientation values (tag 0x0112): 1 as stored; 2 mirrored left to right; 3 turned half
// way; 4 mirrored top to bottom; 5 transposed; 6 turned a quarter clockwise for viewing;
// 7 transverse; 8 turned a quarter anticlockwise for viewing.
inline constexpr int kOrientationAsStored = 1;

// Whether viewing the picture in `orientation` swaps its width and height (5 to 8).
inline bool OrientationTransposes(int orientation) {
  return orientation >= 5 && orientation <= 8;
}

// The orientation in the APP1 "Exif" segment of a JPEG file's bytes (either TIFF byte order), 1
// when there is none, or when the bytes are no JPEG, are cut short or hold a value outside 1 to
// 8. Never reads outside `file`.
int JpegExifOrientation(std::span<const std::uint8_t> file);

// The same for the JPEG file at `path`, read as far as its segments before the picture data can
// reach. Throws FileError when it cannot be read.
int JpegFileExifOrientation(const std::string& path);

// The focal length the camera recorded, in pixels of the picture it is asked for.
struct ExifFocalLength {
  enum class Source {
    k35mmEquivalent,  // FocalLengthIn35mmFilm, scaled by the picture's diagonal
    kFocalPlane,      // FocalLength times FocalPlaneXResolution (full-size pictures only)
  };
  double pixels = 0;
  double millimetres = 0;  // as recorded: the 35 mm equivalent, or the lens's own
  Source source = Source::k35mmEquivalent;
};

// The focal length in the Exif block of a JPEG file's bytes, for a picture of width x height
// pixels; nothing when the file records none (or only a value that cannot be one). Never reads
// outside `file`.
std::optional<ExifFocalLength> JpegExifFocalLength(std::span<const std::uint8_t> file, int width,
                                                   int height);
// The same for the JPEG file at `path`. Throws FileError when it cannot be read.
std::optional<ExifFocalLength> JpegFileExifFocalLength(const std::string& path, int width,
                                                       int height);

// `stored` as it is viewed in `orientation`; a copy of it for 1 or a value outside 1 to 8.
engine::Raster OrientedRaster(const engine::Raster& stored, int orientation);

}  // namespace rectiq::platform
