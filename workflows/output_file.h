#pragma once
// Where the corrected picture goes and how it is written.

#include <string>

#include "engine/raster.h"

namespace rectiq::workflows {

// The output folder beside the executable, with a trailing separator: "<folder>IMAGE\" on
// Windows. The system's own separator is used ('/' elsewhere), so the path is one the system
// opens.
std::string OutputFolder();

// OutputFolder() + the local date and time now (clock seam) as "YYMMDDHHmmSS" + ".png".
std::string MakeOutputPath();

// Writes `picture` (the picture the corrected view shows) as a PNG file at `path`, replacing a
// file of that name; a failed write leaves no partial file. Throws FileError or CodecError.
void SaveCorrectedPng(const std::string& path, const engine::Raster& picture);

}  // namespace rectiq::workflows
