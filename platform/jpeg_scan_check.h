#pragma once
// A reader of a JPEG file's structure and Huffman-coded scans that writes no pixels: it tells a
// whole file from one that is cut short or whose coded data is damaged, for decoders that do not
// say so themselves (Windows' WIC fills in grey and reports success).

#include <cstdint>
#include <span>
#include <string>

namespace rectiq::platform {

// Throws CodecError (without a path) when the file ends before its end marker, when a marker
// interrupts the coded data of a scan, or when a sequential Huffman-coded scan holds a code no
// table has, runs a block past its 64 coefficients, or misses a restart marker. Progressive and
// arithmetic-coded scans are checked for their markers only. Stray bytes between segments, as
// some cameras write them, are skipped as libjpeg skips them. Headers that make no sense are
// left to the decoder, which refuses them with its own message.
void CheckJpegScans(std::span<const std::uint8_t> file);

// The same for the file at `path`, with messages that start with the path. A file beyond 1 GiB
// (more than the JPEG of any raster within the size limit) is refused unread. Throws FileError
// when it cannot be read.
void CheckJpegFileScans(const std::string& path);

}  // namespace rectiq::platform
