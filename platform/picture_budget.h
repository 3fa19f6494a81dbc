#pragma once
// What a compressed picture file can hold at most: a header may declare any size, but the data
// after it bounds the picture it can really carry. Decoders check the header against the file's
// size before they allocate the raster, so a few lying bytes cannot make them allocate much.

#include <cstdint>
#include <string>

#include "platform/image_codec.h"

namespace rectiq::platform {

// Deflate expands at most about 1032:1 (a 258-byte match in a code of two bits or so).
inline constexpr std::uint64_t kMaxDeflateExpansion = 1032;

// The header fields of a PNG that fix the size of its image data.
struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bitDepth = 0;
  int colourType = 0;
};

// The frame of a JPEG: its size in 8 x 8 blocks over all components and its entropy coding.
struct JpegFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t blocks = 0;
  bool arithmetic = false;
};

// Throws CodecError when `fileBytes` bytes of deflate data cannot expand to the PNG's pixels.
void CheckPngDataSize(const PngHeader& header, std::uint64_t fileBytes);

// Throws CodecError when a Huffman-coded JPEG of `fileBytes` bytes cannot hold its blocks: each
// block needs at least one bit (its DC code). Arithmetic coding can go below a bit per block,
// so such frames pass; the raster size limit still bounds them.
void CheckJpegDataSize(const JpegFrame& frame, std::uint64_t fileBytes);

// Reads the header of the PNG or JPEG file at `path` and applies the check above; messages start
// with `path`. A file whose header cannot be found is left to the decoder to refuse; a bitmap
// passes (its reader checks its data itself). Throws FileError when the file cannot be read.
void CheckFileCanHoldPicture(const std::string& path, SourceFormat format);

}  // namespace rectiq::platform
