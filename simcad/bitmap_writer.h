#pragma once
// Windows bitmap files of the simulated CAD application's view export.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/raster.h"

namespace simcad {

// A picture that no bitmap file can hold: empty, or beyond the format's 4 GiB.
class BitmapError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A 24-bit uncompressed bitmap file (BITMAPINFOHEADER, rows bottom-up, padded to 4 bytes).
std::vector<std::uint8_t> EncodeBitmap(const rectiq::engine::Raster& raster);

// Writes the bitmap file to `path` (UTF-8), replacing a file of that name; readers see the old
// file or the whole new one. Throws platform::FileError.
void WriteBitmapFile(const rectiq::engine::Raster& raster, const std::string& path);

}  // namespace simcad
